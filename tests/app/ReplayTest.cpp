// Replays: the file round trip, its faults, and headless runs played back
// and verified (or refused).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/GameSetup.h"
#include "app/Headless.h"
#include "app/Replay.h"
#include "app/ReplayPlayer.h"
#include "TempDir.h"

namespace {
namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string rather than an error, so a missing replay
// shows up only in what the caller then looks for.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
// Replaces whatever the file held. The temporary stream is closed at the end of the statement, so
// the text is on disk before the caller reads or plays the file.
void WriteAll(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// A replay of four frames, each built by copying the one before and changing a little. The
// expected lines and the round trip below depend on exactly these differences, so a change here
// means changing the expected text too.
Replay SmallReplay() {
    Replay r;
    r.gameVersion = "9.8.7";
    r.simulationVersion = 5;
    r.sceneHash = 0x0123456789abcdefull;
    r.seed = 77;
    r.level = 3;
    r.adsCloseThemselves = false;
    r.screen = {720, 1280};
    r.stored = {{"CoinsSaved", 41}, {"CurrentLevel", 3}};
    // One flat list shared by all frames: each frame owns the callCount entries from firstCall on.
    // Here frame a owns entry 0, c owns entries 1 to 3, and b and d own none.
    r.calls = {{ReplayCall::Kind::Screen, {540, 960}}, {ReplayCall::Kind::Pause, {}},
               {ReplayCall::Kind::Resume, {}}, {ReplayCall::Kind::CloseAd, {}}};
    ReplayFrame a;
    a.dt = 1.0f / 60;
    a.firstCall = 0, a.callCount = 1;
    ReplayFrame b = a;
    // A frame without calls still points to where the next ones would start, 1 here and 4 (1 + 3)
    // in frame d. The round trip compares firstCall for such frames as well.
    b.firstCall = 1, b.callCount = 0;
    b.pressEdge = b.down = true;
    b.position = {360.5f, 640.25f};
    ReplayFrame c = b;
    // 0.0213 has no exact float, so it shows whether enough digits are written: nine of them give
    // 0.0212999992, which reads back as the same float.
    c.dt = 0.0213f;
    // The press edge lasts one frame while down stays set. The finger neither moves nor lifts
    // here, so frame c's line says nothing of it.
    c.pressEdge = false;
    c.firstCall = 1, c.callCount = 3;
    c.space = true;
    ReplayFrame d = c;
    // The frame time, the position and space are unchanged from c, so d's line is left with only
    // the release.
    d.firstCall = 4, d.callCount = 0;
    d.releaseEdge = true, d.down = false;
    r.frames = {a, b, c, d};
    r.checks = {{2, 0xfeedfacecafebeefull}};
    return r;
}

// An equals sign stands for the frame time of the line before. Held states such as down, space and
// the position are written when they change, while the press edge simply goes unmentioned once it
// is over, so a reader must carry the former along and drop the latter.
TEST(ReplayFile, WritesOnlyWhatChangedFromTheFrameBefore) {
    Replay r = SmallReplay();
    EXPECT_EQ(r.FrameLine(0), "0.0166666675 screen 540 960\n");
    EXPECT_EQ(r.FrameLine(1), "= press down at 360.5 640.25\n");
    EXPECT_EQ(r.FrameLine(2), "0.0212999992 pause resume close-ad space\n");
    EXPECT_EQ(r.FrameLine(3), "= release up\n");
}

TEST(ReplayFile, ReadsBackWhatItWrote) {
    TempDir dir;
    Replay r = SmallReplay();
    std::string error;
    ASSERT_TRUE(SaveReplay(r, r.frames.size(), 0xabcull, "game over", dir.File("a.swayreplay"), error)) << error;
    Replay back;
    ASSERT_TRUE(LoadReplay(dir.File("a.swayreplay"), back, error)) << error;
    EXPECT_EQ(back.gameVersion, "9.8.7");
    EXPECT_EQ(back.simulationVersion, 5);
    EXPECT_EQ(back.sceneHash, r.sceneHash);
    EXPECT_EQ(back.seed, 77u);
    EXPECT_EQ(back.level, 3);
    EXPECT_FALSE(back.adsCloseThemselves);
    EXPECT_EQ(back.stored, r.stored);
    ASSERT_EQ(back.frames.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // The floats are compared exactly, not nearly: a frame time or touch off by its last bit
        // could lead the simulation to another state hash.
        const ReplayFrame &x = r.frames[i], &y = back.frames[i];
        EXPECT_EQ(x.dt, y.dt);
        EXPECT_EQ(x.down, y.down);
        EXPECT_EQ(x.pressEdge, y.pressEdge);
        EXPECT_EQ(x.releaseEdge, y.releaseEdge);
        EXPECT_EQ(x.space, y.space);
        EXPECT_EQ(x.position.x, y.position.x);
        EXPECT_EQ(x.position.y, y.position.y);
        // The index is not part of a frame's line, so the loader has to rebuild it by adding up
        // the calls of the earlier frames.
        EXPECT_EQ(x.firstCall, y.firstCall);
        EXPECT_EQ(x.callCount, y.callCount);
    }
    ASSERT_EQ(back.calls.size(), 4u);
    EXPECT_EQ(back.calls[0].kind, ReplayCall::Kind::Screen);
    EXPECT_EQ(back.calls[0].screen.x, 540.0f);
    EXPECT_EQ(back.calls[3].kind, ReplayCall::Kind::CloseAd);
    ASSERT_EQ(back.checks.size(), 1u);
    EXPECT_EQ(back.checks[0].frame, 2u);
    EXPECT_EQ(back.checks[0].hash, 0xfeedfacecafebeefull);
    EXPECT_TRUE(back.ended);
    EXPECT_EQ(back.finalHash, 0xabcull);
    EXPECT_EQ(back.result, "game over");
}

TEST(ReplayFile, APrefixEndsAfterItsLastFrame) {
    TempDir dir;
    Replay r = SmallReplay();
    std::string error;
    // Writes just the first of the four frames, with the hash and result that belong to that
    // point.
    ASSERT_TRUE(SaveReplay(r, 1, 0x5ull, "", dir.File("p.swayreplay"), error)) << error;
    Replay back;
    ASSERT_TRUE(LoadReplay(dir.File("p.swayreplay"), back, error)) << error;
    EXPECT_EQ(back.frames.size(), 1u);
    EXPECT_TRUE(back.checks.empty());  // the check after frame 2 is past the end
    EXPECT_EQ(back.finalHash, 0x5ull);
}

TEST(ReplayFile, AFileWithoutASimulationLineIsFromTheFirstSimulation) {
    TempDir dir;
    const std::string path = dir.File("old.swayreplay");
    // As small as a header gets here: no seed, level or simulation line. The end line gives the
    // frame count, 1, and then the final hash.
    WriteAll(path, "swaystack-replay 1\ngame-version 0.1.0\nscene 0000000000000001\nframes\n0.5\nend 1 0000000000000000\n");
    Replay r;
    std::string error;
    ASSERT_TRUE(LoadReplay(path, r, error)) << error;
    EXPECT_EQ(r.simulationVersion, 1);
}

struct BadFile {
    std::string name;
    std::string text;
    std::string message;  // expected in the error after "file:line: "
    int line;
};
// Printed by name, so a case's listing says which it is.
void PrintTo(const BadFile& c, std::ostream* os) { *os << c.name; }

class ReplayFileFault : public ::testing::TestWithParam<BadFile> {};

TEST_P(ReplayFileFault, IsRefusedNamingTheLine) {
    TempDir dir;
    const std::string path = dir.File("bad.swayreplay");
    WriteAll(path, GetParam().text);
    Replay r;
    std::string error;
    EXPECT_FALSE(LoadReplay(path, r, error));
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the error begins with the path and line.
    EXPECT_EQ(error.rfind(path + ":" + std::to_string(GetParam().line) + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
}

const std::string kHead = "swaystack-replay 1\ngame-version 1\nscene 0000000000000001\nseed 5\nframes\n";

INSTANTIATE_TEST_SUITE_P(
    Each, ReplayFileFault,
    ::testing::Values(BadFile{"Empty", "", "empty", 1},
                      BadFile{"NotAReplay", "{\"objects\": []}\n", "not a replay", 1},
                      BadFile{"NewerFormat", "swaystack-replay 2\n", "format version 2; this game reads version 1", 1},
                      BadFile{"NoGameVersion", "swaystack-replay 1\nseed 5\nframes\n", "no game-version", 3},
                      BadFile{"HeaderNeverEnds", "swaystack-replay 1\ngame-version 1\n", "never ends", 2},
                      BadFile{"SimulationNotANumber", "swaystack-replay 1\nsimulation two\n", "bad simulation version \"two\"", 2},
                      BadFile{"SimulationZero", "swaystack-replay 1\nsimulation 0\n", "bad simulation version \"0\"", 2},
                      BadFile{"UnknownHeader", "swaystack-replay 1\ncolour blue\n", "unexpected header line", 2},
                      BadFile{"FirstFrameWithoutTime", kHead + "= press\n", "no frame time", 6},
                      BadFile{"NegativeFrameTime", kHead + "-0.5\n", "bad frame time", 6},
                      BadFile{"UnknownWord", kHead + "0.5 jump\n", "unknown word \"jump\"", 6},
                      BadFile{"HalfAPosition", kHead + "0.5 at 3\n", "\"at\" needs two numbers", 6},
                      BadFile{"EndCountsWrong", kHead + "0.5\nend 2 0000000000000000\n", "there are 1", 7},
                      BadFile{"TextAfterEnd", kHead + "0.5\nend 1 0000000000000000\n0.5\n", "after the end", 8},
                      BadFile{"AnEndlessLine", kHead + "0.5" + std::string(5000, ' ') + "\n", "longer than the 4096 bytes", 6},
                      BadFile{"UnknownClassValue", "swaystack-replay 1\nclass Global.Nope 0\n", "unknown class-wide value", 2},
                      BadFile{"ClassSwitchNotZeroOrOne", "swaystack-replay 1\nclass Global.GameStop 7\n", "is not 0 or 1", 2},
                      BadFile{"ClassNumberNotFinite", "swaystack-replay 1\nclass Global.TargetScore nan\n", "is not a number", 2}),
    [](const auto& info) { return info.param.name; });

// Endless or blocking input: /dev/zero once filled the memory before the
// reader said the file was empty; a FIFO waited for a writer forever.
TEST(ReplayFile, EndlessAndBlockingInputIsRefusedUnread) {
    TempDir dir;
    const std::string fifo = dir.File("pipe.swayreplay");
    // Nobody ever opens the pipe for writing, so a plain blocking open for reading would hang the
    // test instead of failing it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {std::string("/dev/zero"), std::string("/dev/urandom"), fifo}) {
        Replay r;
        std::string error;
        EXPECT_FALSE(LoadReplay(path, r, error)) << path;
        // The path is followed directly by the reason, with no line number, because the refusal
        // comes before any line is read.
        EXPECT_EQ(error.rfind(path + ": cannot read the replay: it is a ", 0), 0u) << error;
        EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    }
    const std::string large = dir.File("large.swayreplay");
    WriteAll(large, kHead);
    // Growing the file sets its size to one byte over the limit without writing that much data. It
    // begins with a good header, so the size is what gets it refused.
    fs::resize_file(large, Replay::kMaxFileBytes + 1);  // sparse
    Replay r;
    std::string error;
    EXPECT_FALSE(LoadReplay(large, r, error));
    EXPECT_EQ(error, large + ": cannot read the replay: it is larger than the 128 MB a replay may hold");
}

// A headless autopilot run of level 1, recorded to a file.
HeadlessResult Record(const TempDir& dir, const std::string& path, PilotKind pilot, uint64_t seed) {
    // The caller picks the pilot; the level is left at the default of the options.
    HeadlessOptions o;
    o.seed = seed;
    o.pilot = pilot;
    o.progress = false;
    o.maxSeconds = 30;
    o.recordPath = path;
    // The run keeps its stored data inside the test's own directory, away from a real player's.
    // Several recordings made with one TempDir share this store.
    o.dataDirectory = dir.File("store");
    fs::create_directories(o.dataDirectory);
    HeadlessResult r;
    // An ASSERT would not compile here, as it returns without a value; a failed run is therefore
    // recorded and its result still handed back.
    EXPECT_TRUE(PlayHeadless(o, r));
    return r;
}

// Sets neither seed nor pilot, so what the replay needs of the original run has to come from its
// file. Callers check started first, because the result means little if the run was refused.
HeadlessResult Play(const std::string& path, bool& started, const std::string& scene = "") {
    HeadlessOptions o;
    o.replayPath = path;
    o.scenePath = scene;
    o.progress = false;
    HeadlessResult r;
    started = PlayHeadless(o, r);
    return r;
}

// Compares the outcome field by field besides the hash, so a failure shows what drifted. The time
// the run took on the clock is left out, as it differs from run to run.
TEST(HeadlessReplay, PlaysARecordedRunBackToTheSameState) {
    TempDir dir;
    const std::string path = dir.File("run.swayreplay");
    HeadlessResult recorded = Record(dir, path, PilotKind::Autopilot, 4);
    bool started = false;
    HeadlessResult played = Play(path, started);
    ASSERT_TRUE(started);
    EXPECT_TRUE(played.verified) << played.mismatch;
    EXPECT_EQ(played.stateHash, recorded.stateHash);
    EXPECT_EQ(played.result, recorded.result);
    EXPECT_EQ(played.boxesAtFinish, recorded.boxesAtFinish);
    EXPECT_EQ(played.score, recorded.score);
    EXPECT_EQ(played.coins, recorded.coins);
    EXPECT_EQ(played.simulatedSeconds, recorded.simulatedSeconds);
}

TEST(HeadlessReplay, AnErraticPlayerWithPausesPlaysBackToo) {
    TempDir dir;
    const std::string path = dir.File("random.swayreplay");
    // The first seed whose run switches the application away and back.
    HeadlessResult recorded;
    bool paused = false;
    // Each pass records over the same path, so when the loop stops both the file and recorded
    // belong to the seed that paused.
    for (uint64_t seed = 1; seed <= 12 && !paused; ++seed) {
        recorded = Record(dir, path, PilotKind::Random, seed);
        paused = ReadAll(path).find(" pause resume") != std::string::npos;
    }
    // Without a pause in the file the test would pass while proving nothing about pauses, so
    // running out of seeds is a failure.
    ASSERT_TRUE(paused);
    bool started = false;
    HeadlessResult played = Play(path, started);
    ASSERT_TRUE(started);
    EXPECT_TRUE(played.verified) << played.mismatch;
    EXPECT_EQ(played.stateHash, recorded.stateHash);
}

// The first frame line from frame `from` on (frames count from 1) that moves the finger, moved elsewhere.
std::string MoveOneTouch(const std::string& text, size_t from, size_t& lineIndex) {
    std::istringstream in(text);
    std::string line, out;
    size_t n = 0, frame = 0;
    bool inFrames = false, done = false;
    while (std::getline(in, line)) {
        // Check lines stand among the frames but are not frames, so counting them would shift the
        // numbers. The test comes before inFrames is set, so the frames line itself is not counted
        // and the line after it is frame 1.
        if (inFrames && line.rfind("check", 0) != 0 && line.rfind("end", 0) != 0) ++frame;
        if (line == "frames") inFrames = true;
        // Positions are written only when they change, so frame `from` may have none; the search
        // then goes on to the next line that does.
        size_t at = line.find(" at ");
        if (!done && inFrames && frame >= from && at != std::string::npos) {
            // Cuts off everything from the position on, including words that might follow it.
            // Later frames that give no position inherit 5 5, so the finger stays there until its
            // next recorded move.
            line = line.substr(0, at) + " at 5 5";
            // Reports the frame really changed. It is left untouched if no move was found, which
            // the caller sees as its starting 0.
            lineIndex = frame;
            done = true;
        }
        out += line + "\n";
        ++n;
    }
    return out;
}

// Checks are hashed after every 60th frame (60, 120, 180, 240, 300, ...).
struct ChangedTouch {
    const char* name;
    size_t frame;          // the frame whose touch is moved
    size_t firstDiffers;   // the first check that sees it
    size_t lastMatches;    // the check before it
};
void PrintTo(const ChangedTouch& c, std::ostream* os) { *os << c.name; }

class ChangedInputTest : public ::testing::TestWithParam<ChangedTouch> {};

TEST_P(ChangedInputTest, IsCaughtAtTheNextPeriodicHash) {
    const ChangedTouch c = GetParam();
    TempDir dir;
    const std::string path = dir.File("run.swayreplay");
    // The frame numbers in the cases below hold for this seed and pilot; another run may have a
    // still finger at those frames.
    Record(dir, path, PilotKind::Autopilot, 4);
    size_t changed = 0;
    WriteAll(path, MoveOneTouch(ReadAll(path), c.frame, changed));
    // If the change had slid to a later frame, the expected checks would no longer fit, so the
    // test stops here rather than fail confusingly further down.
    ASSERT_EQ(changed, c.frame) << "the autopilot's finger should be down at that frame";
    bool started = false;
    HeadlessResult played = Play(path, started);
    ASSERT_TRUE(started);
    EXPECT_FALSE(played.verified);
    EXPECT_NE(played.mismatch.find("first differed at frame " + std::to_string(c.firstDiffers) +
                                   " (it still matched at frame " + std::to_string(c.lastMatches) + ")"),
              std::string::npos)
        << played.mismatch;
}

// A check covers the frame it is named for. A touch moved at 221 leaves 180 matching and shows at
// 240; one at 240 is already in that frame's hash; one at 242 comes too late for 240 and shows at
// 300.
INSTANTIATE_TEST_SUITE_P(HeadlessReplay, ChangedInputTest,
                         ::testing::Values(ChangedTouch{"TwentyFramesBeforeACheck", 221, 240, 180},
                                           ChangedTouch{"OnTheCheckedFrame", 240, 240, 180},
                                           ChangedTouch{"JustAfterACheck", 242, 300, 240}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HeadlessReplay, AWrongFinalHashIsAMismatch) {
    TempDir dir;
    const std::string path = dir.File("run.swayreplay");
    Record(dir, path, PilotKind::Autopilot, 4);
    std::string text = ReadAll(path);
    // The last match is taken because the end line closes the file.
    size_t end = text.rfind("end ");
    // Skips the four characters of the word and its space, then the frame count up to the next
    // space, and lands on the first hash digit.
    size_t hash = text.find(' ', end + 4) + 1;
    // Sixteen digits replace sixteen, so the line keeps its form and the file still loads. The
    // periodic checks are untouched, which leaves the final hash as the one thing to differ.
    text.replace(hash, 16, "0000000000000bad");
    WriteAll(path, text);
    bool started = false;
    HeadlessResult played = Play(path, started);
    ASSERT_TRUE(started);
    EXPECT_FALSE(played.verified);
    EXPECT_NE(played.mismatch.find("differs from the recorded 0000000000000bad"), std::string::npos)
        << played.mismatch;
}

TEST(HeadlessReplay, ARunCutShortHasNoFinalHashToMatch) {
    TempDir dir;
    const std::string path = dir.File("run.swayreplay");
    Record(dir, path, PilotKind::Autopilot, 4);
    std::string text = ReadAll(path);
    // Keeps all frames and checks and drops only the end line. Such a file still loads and plays,
    // but it cannot count as verified.
    WriteAll(path, text.substr(0, text.rfind("end ")));
    bool started = false;
    HeadlessResult played = Play(path, started);
    ASSERT_TRUE(started);
    EXPECT_FALSE(played.verified);
    EXPECT_NE(played.mismatch.find("no end line"), std::string::npos) << played.mismatch;
}

// The header line `simulation N` replaced (or, with an empty line, removed).
std::string WithSimulationLine(std::string text, const std::string& line) {
    size_t v = text.find("simulation ");
    EXPECT_NE(v, std::string::npos) << "a recorded run names its simulation";
    // Going on with npos would make replace throw, so the text goes back unchanged after the
    // failure has been noted.
    if (v == std::string::npos) return text;
    // The + 1 takes the line's newline along, so an empty replacement removes the whole line
    // instead of leaving a blank one. For a one-digit version that is 13 characters: 11 up to the
    // digit, the digit and the newline.
    text.replace(v, text.find('\n', v) - v + 1, line.empty() ? "" : line + "\n");
    return text;
}

TEST(HeadlessReplay, AnotherGameReleaseOnTheSameSimulationStillVerifies) {
    TempDir dir;
    const std::string path = dir.File("run.swayreplay");
    Record(dir, path, PilotKind::Autopilot, 4);
    std::string text = ReadAll(path);
    size_t v = text.find("game-version ");
    // Here the newline is not part of the replaced stretch, so the new text needs none. Only the
    // release name changes; the simulation line stays as recorded.
    text.replace(v, text.find('\n', v) - v, "game-version 0.0.1-other");
    WriteAll(path, text);
    bool started = false;
    HeadlessResult played = Play(path, started);
    ASSERT_TRUE(started);
    EXPECT_TRUE(played.verified) << played.mismatch;
}

struct OtherSimulation {
    const char* name;
    int version;  // what the file says (the line is left out for 1)
};
void PrintTo(const OtherSimulation& c, std::ostream* os) { *os << c.name; }

class OtherSimulationTest : public ::testing::TestWithParam<OtherSimulation> {};

TEST_P(OtherSimulationTest, IsRefusedNamingBothVersions) {
    const OtherSimulation c = GetParam();
    // Guards the table: if the game's own simulation version were 1, the first case would describe
    // a replay that fits.
    ASSERT_NE(c.version, SimulationVersion());
    TempDir dir;
    const std::string path = dir.File("run.swayreplay");
    // Nobody needs to play, since the refusal depends on the header alone.
    Record(dir, path, PilotKind::None, 4);
    // Version 1 is expressed by taking the line out, because the loader reads a file without one
    // as version 1.
    WriteAll(path, WithSimulationLine(ReadAll(path), c.version == 1 ? "" : "simulation " + std::to_string(c.version)));
    Replay r;
    std::string error;
    // Loading accepts another simulation version and merely reports it; turning it down is left to
    // CheckReplayFits, so that the message can name both versions.
    ASSERT_TRUE(LoadReplay(path, r, error)) << error;
    EXPECT_EQ(r.simulationVersion, c.version);
    EXPECT_FALSE(CheckReplayFits(r, path, DefaultScenePath(), error));
    EXPECT_NE(error.find("recorded on simulation version " + std::to_string(c.version)), std::string::npos) << error;
    EXPECT_NE(error.find("this game runs simulation version " + std::to_string(SimulationVersion())),
              std::string::npos)
        << error;
    // Starts out true, so the false expected below has to come from the refused run.
    bool started = true;
    Play(path, started);
    EXPECT_FALSE(started);
}

// The neighbouring versions are worked out from the current one, so they keep fitting when it is
// raised.
INSTANTIATE_TEST_SUITE_P(HeadlessReplay, OtherSimulationTest,
                         ::testing::Values(OtherSimulation{"WrittenBeforeTheVersionWas", 1},
                                           OtherSimulation{"Older", SimulationVersion() - 1},
                                           OtherSimulation{"Newer", SimulationVersion() + 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HeadlessReplay, IsRefusedOnOtherSceneContent) {
    TempDir dir;
    const std::string path = dir.File("run.swayreplay");
    Record(dir, path, PilotKind::None, 4);
    const std::string scene = dir.File("Scene.json");
    // A newline after the JSON changes nothing in the parsed scene, so the refusal must rest on
    // the file's bytes and not on its objects.
    WriteAll(scene, ReadAll(DefaultScenePath()) + "\n");  // the same scene but one byte
    bool started = true;
    Play(path, started, scene);
    EXPECT_FALSE(started);
}

}  // namespace
