// The command line: modes, values that reach the options, and refusals with
// exit code 2 for every value out of its range.
#include <gtest/gtest.h>

#include <ostream>

#include <climits>
#include <string>
#include <vector>

#include "app/CommandLine.h"

namespace {
// Builds the argument array a program gets from its caller: the program's name goes in front, so
// the first argument of a test lands at index 1.
CommandLine Parse(std::vector<std::string> args) {
    args.insert(args.begin(), "swaystack");
    // Filled only after the insert above, which may move the strings and leave earlier pointers
    // dangling. The pointers refer into args, which lives until the parse has returned.
    std::vector<const char*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    return ParseCommandLine(static_cast<int>(argv.size()), argv.data());
}
}  // namespace

TEST(CommandLine, NoArgumentsOpensTheWindowWithDefaults) {
    CommandLine cl = Parse({});
    EXPECT_EQ(cl.mode, CommandLine::Mode::Window);
    // Level 0 means that none was given. It cannot be mistaken for a typed value, since --level 0
    // is refused.
    EXPECT_EQ(cl.windowed.level, 0);
    EXPECT_EQ(cl.windowed.seed, 0u);  // from the clock
    EXPECT_EQ(cl.headless.seed, 1u);  // headless runs repeat unless told otherwise
    EXPECT_TRUE(cl.windowed.screenshotPath.empty());
}

TEST(CommandLine, HeadlessTakesEveryValue) {
    // Both numbers are the largest accepted: 2147483647 is 2^31 - 1 and 18446744073709551615 is
    // 2^64 - 1. One more of either is among the refusals below.
    CommandLine cl = Parse({"--headless", "--autopilot", "--level", "2147483647", "--seed", "18446744073709551615",
                            "--data-dir", "/tmp/d", "--scene", "s.json"});
    // Stops here on a refusal and prints its message, because the option fields say nothing useful
    // once parsing has failed.
    ASSERT_EQ(cl.mode, CommandLine::Mode::Headless) << cl.err;
    EXPECT_TRUE(cl.headless.autopilot);
    EXPECT_EQ(cl.headless.level, 2147483647);
    EXPECT_EQ(cl.headless.seed, 18446744073709551615ull);
    EXPECT_EQ(cl.headless.dataDirectory, "/tmp/d");
    EXPECT_EQ(cl.headless.scenePath, "s.json");
}

// The two seeds are 2^63 and 2^63 + 1. The second has no exact double and would round to the
// first, so this also rules out a parse that goes through floating point.
TEST(CommandLine, SeedsAboveTwoToTheSixtyThreeStayDistinct) {
    // A signed parse used to clamp every one of these to the same seed.
    EXPECT_EQ(Parse({"--headless", "--seed", "9223372036854775808"}).headless.seed, 9223372036854775808ull);
    EXPECT_EQ(Parse({"--headless", "--seed", "9223372036854775809"}).headless.seed, 9223372036854775809ull);
}

TEST(CommandLine, ScreenshotTakesItsFileAndFrames) {
    // --frames belongs to --screenshot: either one without the other is refused further down.
    CommandLine cl = Parse({"--screenshot", "a.png", "--frames", "300", "--level", "7"});
    ASSERT_EQ(cl.mode, CommandLine::Mode::Window) << cl.err;
    EXPECT_EQ(cl.windowed.screenshotPath, "a.png");
    EXPECT_EQ(cl.windowed.frames, 300);
    EXPECT_EQ(cl.windowed.level, 7);
    EXPECT_FALSE(cl.windowed.panel);
    EXPECT_TRUE(Parse({"--screenshot", "a.png", "--frames", "3", "--panel"}).windowed.panel);
}

// One --autopilot spelling and the pilot it must select; name becomes the test's suffix.
struct PilotCase {
    const char* name;
    std::vector<std::string> args;
    PilotKind pilot;
};
// Printed by name, so a test's listing says which case it is.
void PrintTo(const PilotCase& c, std::ostream* os) { *os << c.name; }

class CommandLinePilot : public ::testing::TestWithParam<PilotCase> {};

// The options for both modes are filled whichever mode is chosen, so each case checks the two sets
// from a single parse.
TEST_P(CommandLinePilot, ReachesBothModes) {
    CommandLine cl = Parse(GetParam().args);
    // Only a refusal is ruled out here, since some cases run headless and others in the window.
    ASSERT_NE(cl.mode, CommandLine::Mode::Exit) << cl.err;
    EXPECT_EQ(cl.headless.pilot, GetParam().pilot);
    EXPECT_EQ(cl.windowed.pilot, GetParam().pilot);
    // The flag is narrower than the pilot kind: with the random pilot it stays false although a
    // pilot is playing.
    EXPECT_EQ(cl.headless.autopilot, GetParam().pilot == PilotKind::Autopilot);
    EXPECT_EQ(cl.windowed.autopilot, GetParam().pilot == PilotKind::Autopilot);
}

// The last argument turns each case's name into the test's suffix. GoogleTest requires these to be
// unique and made of letters, digits and underscores, hence names without spaces or dashes.
INSTANTIATE_TEST_SUITE_P(
    Values, CommandLinePilot,
    ::testing::Values(PilotCase{"Nobody", {"--headless"}, PilotKind::None},
                      PilotCase{"AutopilotAlone", {"--headless", "--autopilot"}, PilotKind::Autopilot},
                      // An option after a bare --autopilot is not taken as its value.
                      PilotCase{"AutopilotBeforeAnOption", {"--autopilot", "--headless"}, PilotKind::Autopilot},
                      PilotCase{"AutopilotGood", {"--headless", "--autopilot", "good"}, PilotKind::Autopilot},
                      PilotCase{"AutopilotRandom", {"--headless", "--autopilot", "random", "--level", "3"},
                                PilotKind::Random},
                      PilotCase{"RandomInTheWindow", {"--autopilot", "random"}, PilotKind::Random}),
    [](const ::testing::TestParamInfo<PilotCase>& info) { return std::string(info.param.name); });

// The headless and the windowed run are parsed separately, as each takes the path from its own
// options.
TEST(CommandLine, RecordReachesEveryMode) {
    CommandLine h = Parse({"--headless", "--record", "r.swayreplay", "--seed", "5"});
    ASSERT_EQ(h.mode, CommandLine::Mode::Headless) << h.err;
    EXPECT_EQ(h.headless.recordPath, "r.swayreplay");
    CommandLine w = Parse({"--screenshot", "a.png", "--frames", "9", "--record", "w.swayreplay"});
    ASSERT_EQ(w.mode, CommandLine::Mode::Window) << w.err;
    EXPECT_EQ(w.windowed.recordPath, "w.swayreplay");
    // Recording must not set a replay path as well, since the two exclude each other.
    EXPECT_TRUE(w.headless.replayPath.empty());
}

TEST(CommandLine, ReplayReachesHeadlessAndTheWindow) {
    CommandLine h = Parse({"--headless", "--replay", "r.swayreplay"});
    ASSERT_EQ(h.mode, CommandLine::Mode::Headless) << h.err;
    EXPECT_EQ(h.headless.replayPath, "r.swayreplay");
    EXPECT_TRUE(h.headless.recordPath.empty());
    // A scene file may go with a replay, while a seed, level, pilot or data directory may not.
    CommandLine w = Parse({"--replay", "r.swayreplay", "--scene", "s.json"});
    ASSERT_EQ(w.mode, CommandLine::Mode::Window) << w.err;
    EXPECT_EQ(w.windowed.replayPath, "r.swayreplay");
    EXPECT_EQ(w.windowed.scenePath, "s.json");
}

TEST(CommandLine, AlsoAtTakesACommaSeparatedListOfFrames) {
    CommandLine cl = Parse({"--screenshot", "a.png", "--frames", "300", "--also-at", "60,120,240"});
    ASSERT_EQ(cl.mode, CommandLine::Mode::Window) << cl.err;
    // Comparing the whole vector checks the count and order of the frames as well as their values.
    EXPECT_EQ(cl.windowed.alsoAtFrames, (std::vector<int>{60, 120, 240}));
}

// Arguments that all open the window, and whether that run must be silent.
struct MuteCase {
    const char* name;
    std::vector<std::string> args;
    bool muted;
};
// Printed by name, so a test's listing says which case it is.
void PrintTo(const MuteCase& c, std::ostream* os) { *os << c.name; }

class CommandLineMute : public ::testing::TestWithParam<MuteCase> {};

// The cases without --mute matter as much as those with it: a screenshot run is expected to keep
// its sound unless told otherwise.
TEST_P(CommandLineMute, SilencesOnlyTheRunThatAsks) {
    CommandLine cl = Parse(GetParam().args);
    ASSERT_EQ(cl.mode, CommandLine::Mode::Window) << cl.err;
    EXPECT_EQ(cl.windowed.mute, GetParam().muted);
}

INSTANTIATE_TEST_SUITE_P(
    Values, CommandLineMute,
    ::testing::Values(MuteCase{"SoundByDefault", {}, false},
                      MuteCase{"MutedWindow", {"--mute"}, true},
                      MuteCase{"MutedScreenshotRun", {"--screenshot", "a.png", "--frames", "9", "--mute"}, true},
                      MuteCase{"MutedReplay", {"--replay", "r.swayreplay", "--mute"}, true},
                      MuteCase{"ScreenshotRunWithSound", {"--screenshot", "a.png", "--frames", "9"}, false}),
    [](const ::testing::TestParamInfo<MuteCase>& info) { return std::string(info.param.name); });

TEST(CommandLine, WindowTakesItsSize) {
    // The size is the default turned on its side, 1280x720 against 720x1280, so swapped or ignored
    // numbers cannot pass.
    CommandLine cl = Parse({"--window", "1280x720", "--screenshot", "a.png", "--frames", "3"});
    ASSERT_EQ(cl.mode, CommandLine::Mode::Window) << cl.err;
    EXPECT_EQ(cl.windowed.width, 1280);
    EXPECT_EQ(cl.windowed.height, 720);
    EXPECT_EQ(Parse({}).windowed.width, 720);
    EXPECT_EQ(Parse({}).windowed.height, 1280);
}

TEST(CommandLine, CheckSceneNamesItsFile) {
    CommandLine cl = Parse({"--check-scene", "scenes/x.json"});
    EXPECT_EQ(cl.mode, CommandLine::Mode::CheckScene);
    EXPECT_EQ(cl.checkScenePath, "scenes/x.json");
}

// Help and refusals share the Exit mode. What tells them apart is the exit code, 0 against 2, and
// the stream: help fills out and leaves err empty.
TEST(CommandLine, HelpGoesToStdoutAndExitsZero) {
    CommandLine cl = Parse({"--help"});
    EXPECT_EQ(cl.mode, CommandLine::Mode::Exit);
    EXPECT_EQ(cl.exitCode, 0);
    EXPECT_NE(cl.out.find("--headless"), std::string::npos);
    EXPECT_TRUE(cl.err.empty());
}

// Arguments that must be refused, with a piece of the message specific enough to show that the
// intended rule caught them.
struct Refusal {
    const char* name;
    std::vector<std::string> args;
    const char* says;  // a piece of the message
};
// Printed by name, so a test's listing says which case it is.
void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }

class CommandLineRefusal : public ::testing::TestWithParam<Refusal> {};

// Besides its own reason, every refusal here has to mention --help, so the user is told where to
// look next.
TEST_P(CommandLineRefusal, ExitsTwoAndSaysWhy) {
    CommandLine cl = Parse(GetParam().args);
    EXPECT_EQ(cl.mode, CommandLine::Mode::Exit);
    EXPECT_EQ(cl.exitCode, 2);
    EXPECT_NE(cl.err.find(GetParam().says), std::string::npos) << cl.err;
    EXPECT_NE(cl.err.find("--help"), std::string::npos) << cl.err;
}

// Several values would look valid after being cut to 32 bits: 4294967297 is 2^32 + 1 and would
// become level 1, and 2147483648 would turn negative. The range must therefore be checked on the
// wide number. A negative level is a whole number out of range, while a negative seed is refused
// as not a whole number, which is why the expected texts differ. Options that need a partner are
// tested without it, and options that exclude each other are tested together.
INSTANTIATE_TEST_SUITE_P(
    Values, CommandLineRefusal,
    ::testing::Values(
        Refusal{"LevelPastTwoToThe32", {"--headless", "--level", "4294967297"}, "between 1 and 2147483647"},
        Refusal{"LevelPastIntMax", {"--headless", "--level", "2147483648"}, "between 1 and 2147483647"},
        Refusal{"LevelZero", {"--headless", "--level", "0"}, "between 1 and 2147483647"},
        Refusal{"LevelNegative", {"--headless", "--level", "-5"}, "between 1 and 2147483647"},
        Refusal{"LevelNotANumber", {"--headless", "--level", "ten"}, "whole number"},
        Refusal{"LevelTrailingText", {"--headless", "--level", "3x"}, "whole number"},
        Refusal{"LevelHex", {"--headless", "--level", "0x10"}, "whole number"},
        Refusal{"FramesPastTwoToThe32", {"--screenshot", "a.png", "--frames", "4294967296"}, "between 1 and"},
        Refusal{"FramesZero", {"--screenshot", "a.png", "--frames", "0"}, "between 1 and"},
        Refusal{"SeedPastTwoToThe64", {"--headless", "--seed", "18446744073709551616"}, "between 0 and"},
        Refusal{"SeedNegative", {"--headless", "--seed", "-1"}, "whole number"},
        Refusal{"LevelWithoutValue", {"--headless", "--level"}, "--level"},
        Refusal{"UnknownOption", {"--fly"}, "--fly"},
        Refusal{"ScreenshotWithoutFrames", {"--screenshot", "a.png"}, "--frames"},
        Refusal{"WindowWithoutHeight", {"--window", "1280"}, "WIDTHxHEIGHT"},
        Refusal{"WindowTooSmall", {"--window", "10x10"}, "WIDTHxHEIGHT"},
        Refusal{"WindowWithTrailingText", {"--window", "480x1280px"}, "WIDTHxHEIGHT"},
        Refusal{"AlsoAtFrameZero", {"--screenshot", "a.png", "--frames", "9", "--also-at", "3,0"}, "--also-at"},
        Refusal{"AlsoAtNotANumber", {"--screenshot", "a.png", "--frames", "9", "--also-at", "3,x"}, "--also-at"},
        Refusal{"AlsoAtWithoutScreenshot", {"--also-at", "3"}, "--screenshot"},
        Refusal{"FramesWithoutScreenshot", {"--frames", "10"}, "--screenshot"},
        Refusal{"HeadlessScreenshot", {"--headless", "--screenshot", "a.png", "--frames", "3"}, "excludes"},
        Refusal{"CheckSceneWhilePlaying", {"--check-scene", "a.json", "--headless"}, "excludes"},
        Refusal{"AutopilotOfAnUnknownKind", {"--headless", "--autopilot", "fast"}, "fast"},
        Refusal{"RecordWithoutFile", {"--headless", "--record"}, "--record"},
        Refusal{"RecordWhileReplaying", {"--headless", "--replay", "a", "--record", "b"}, "excludes"},
        // A replay brings its own start and input; a seed, level, pilot or store of its own would be ignored.
        Refusal{"ReplayWithASeed", {"--headless", "--replay", "a", "--seed", "4"}, "excludes"},
        Refusal{"ReplayWithALevel", {"--replay", "a", "--level", "4"}, "excludes"},
        Refusal{"ReplayWithTheAutopilot", {"--headless", "--replay", "a", "--autopilot"}, "excludes"},
        Refusal{"ReplayWithADataDir", {"--headless", "--replay", "a", "--data-dir", "d"}, "excludes"},
        Refusal{"CheckSceneWhileReplaying", {"--check-scene", "a.json", "--replay", "b"}, "excludes"},
        Refusal{"PanelHeadless", {"--headless", "--panel"}, "excludes"},
        // The board picks the seed, and a run on it is the board's own.
        Refusal{"ServerWithoutPlayer", {"--headless", "--server", "http://127.0.0.1:8080"}, "requires"},
        Refusal{"PlayerWithoutServer", {"--headless", "--player", "ann"}, "requires"},
        Refusal{"ServerWithASeed", {"--headless", "--server", "http://x", "--player", "a", "--seed", "4"}, "excludes"},
        Refusal{"ServerWithAReplay", {"--headless", "--server", "http://x", "--player", "a", "--replay", "r"},
                "excludes"},
        Refusal{"ServerWithAScreenshot",
                {"--server", "http://x", "--player", "a", "--screenshot", "s.png", "--frames", "2"}, "excludes"}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

// Days are counted from 1970-01-01. The 57 years to 2027-01-01 hold 57 * 365 + 14 leap days =
// 20819 days, and three more reach 2027-01-04 at 20822. The next date must give exactly one more.
TEST(CommandLine, DailyTakesADateOrToday) {
    CommandLine dated = Parse({"--headless", "--daily", "2027-01-04", "--autopilot"});
    ASSERT_EQ(dated.mode, CommandLine::Mode::Headless) << dated.err;
    EXPECT_EQ(dated.headless.dailyDay, 20822);
    // An option after a bare --daily is not taken as its date; headless mode must still be seen.
    CommandLine today = Parse({"--daily", "--headless"});
    ASSERT_EQ(today.mode, CommandLine::Mode::Headless) << today.err;
    // Today's number changes, so only a lower bound is tested: day 20000 was 2024-10-04.
    EXPECT_GT(today.headless.dailyDay, 20000);
    CommandLine window = Parse({"--daily", "2027-01-05"});
    ASSERT_EQ(window.mode, CommandLine::Mode::Window) << window.err;
    EXPECT_EQ(window.windowed.dailyDay, 20823);
    // 0 stands for a run that is not a daily one.
    EXPECT_EQ(Parse({"--headless"}).headless.dailyDay, 0);
}

// Like Refusal but without a name, so these cases are told apart by their index.
struct Refused {
    std::vector<std::string> args;
    const char* says;
};

class CommandLineRefuses : public ::testing::TestWithParam<Refused> {};

// Checks the code through the program's own constant, and does not ask for the --help hint that
// the other refusals must carry.
TEST_P(CommandLineRefuses, WithExitCode2AndAReason) {
    CommandLine cl = Parse(GetParam().args);
    ASSERT_EQ(cl.mode, CommandLine::Mode::Exit);
    EXPECT_EQ(cl.exitCode, kExitBadInput);
    EXPECT_NE(cl.err.find(GetParam().says), std::string::npos) << cl.err;
}

// The first three dates fail for different reasons: 2027 is not a leap year, so its February 29
// has the right form but does not exist; the second has the wrong form; the third is a real day
// outside the accepted range. A bare --buy is refused because it needs an item, whereas --daily
// may stand alone.
INSTANTIATE_TEST_SUITE_P(
    DailyShopGhosts, CommandLineRefuses,
    ::testing::Values(Refused{{"--daily", "2027-02-29"}, "not a day of the calendar"},
                      Refused{{"--daily", "04/01/2027"}, "YYYY-MM-DD"},
                      Refused{{"--daily", "1999-12-31"}, "between"},
                      Refused{{"--daily", "2027-01-04", "--seed", "3"}, "excludes"},
                      Refused{{"--daily", "2027-01-04", "--level", "3"}, "excludes"},
                      Refused{{"--shop", "--headless"}, "excludes"},
                      Refused{{"--buy", "outfit-mint", "--shop"}, "excludes"},
                      Refused{{"--buy"}, "--buy"},
                      Refused{{"--ghosts", "maybe"}, "--ghosts"}),
    [](const ::testing::TestParamInfo<Refused>& i) { return "case" + std::to_string(i.index); });

// Each of the two is a mode of its own, with its result in a field outside the headless and
// windowed options.
TEST(CommandLine, ShopAndBuyTakeTheDataDirectory) {
    CommandLine shop = Parse({"--shop", "--data-dir", "/tmp/d"});
    ASSERT_EQ(shop.mode, CommandLine::Mode::Shop) << shop.err;
    EXPECT_EQ(shop.shopDataDirectory, "/tmp/d");
    // Buying works without --data-dir, so the directory is optional here.
    CommandLine buy = Parse({"--buy", "boxes-neon"});
    ASSERT_EQ(buy.mode, CommandLine::Mode::Buy) << buy.err;
    EXPECT_EQ(buy.buyItem, "boxes-neon");
}

// "on" gives the same result as leaving the option out, so only "off" changes anything. The
// headless options are checked for "off" and the windowed ones for the other two.
TEST(CommandLine, GhostsOffHidesThemForTheRunOnly) {
    CommandLine cl = Parse({"--headless", "--ghosts", "off"});
    ASSERT_EQ(cl.mode, CommandLine::Mode::Headless) << cl.err;
    EXPECT_TRUE(cl.headless.ghostsHidden);
    EXPECT_FALSE(Parse({"--ghosts", "on"}).windowed.ghostsHidden);
    EXPECT_FALSE(Parse({}).windowed.ghostsHidden);
}
