/*
 * Turns argv into a CommandLine that says which mode to run and with what options. The options are
 * declared first, then the rules about which ones need or exclude each other, and then one parse
 * call applies them all. Numbers are converted by validators that write into local variables
 * during that parse. Afterwards the values are copied out, with the modes that end early (help,
 * errors, scene check, shop) returning before the run options are filled in. Settings common to
 * the headless and windowed game go into both structures, whichever mode is chosen.
 */
#include "app/CommandLine.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "daily/DailyDate.h"

namespace {
// Whole decimal numbers only: no sign for unsigned values, no spaces, no
// trailing text, nothing outside [lo, hi]. CLI11's own conversion accepts
// forms like "0x10" and "1e3" that a player would not mean as a level.
template <typename T>
CLI::Validator WholeNumber(T lo, T hi, T& target) {
    // CLI11 takes an empty string from a validator as acceptance and other text as the error
    // message. The target is held by reference, so it must outlive the parse.
    return CLI::Validator(
        [lo, hi, &target](std::string& s) -> std::string {
            T v{};
            const char* b = s.data();
            const char* e = b + s.size();
            auto [p, ec] = std::from_chars(b, e, v);
            // from_chars stops at the first character it cannot use: "0x10" ends at the x, and
            // "-5" for an unsigned type reads nothing, so both are refused here. A number that is
            // too large still has all its digits consumed, and passes on to the range message
            // below.
            if (s.empty() || p != e || (ec != std::errc() && ec != std::errc::result_out_of_range))
                return "expects a whole number, got \"" + s + "\"";
            // On overflow v keeps its 0, so ec has to be tested as well. For --level, "4294967297"
            // overflows an int and is reported as not between 1 and 2147483647.
            if (ec == std::errc::result_out_of_range || v < lo || v > hi)
                return "must be between " + std::to_string(lo) + " and " + std::to_string(hi) + ", got " + s;
            target = v;
            return {};
        },
        "", "");
}
}  // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv) {
    CommandLine cl;
    CLI::App app{"Swaystack: carry a swaying tower of boxes down the track.", "swaystack"};
    app.set_help_flag("-h,--help", "Print this help and exit");

    bool headless = false;
    bool mute = false;
    std::string pilot;
    std::string record, replay;
    bool panel = false;
    std::string checkScene, dataDir, scene, screenshot, levelText, seedText, framesText;
    // The text variables receive the options as typed; level, seed and frames below are filled by
    // the validators and stay 0 when their option is absent.
    int level = 0;
    uint64_t seed = 0;
    int frames = 0;

    auto* check = app.add_option("--check-scene", checkScene, "Check a scene file and exit (0 when it is sound)");
    auto* head = app.add_flag("--headless", headless, "Play one level with no window and print a JSON summary");
    // The value is optional: a bare --autopilot takes the default string "good". That default does
    // not apply when the option is absent, in which case pilot stays empty.
    auto* pilotOpt = app.add_option("--autopilot", pilot,
                                    "Let the autopilot steer (through the pointer, as a finger would); "
                                    "`--autopilot random` drags, taps and pauses at random; `--autopilot human` and "
                                    "`human-slow` plan like it behind a person's reaction time, finger and aim")
                         ->expected(0, 1)
                         ->default_str("good")
                         ->check(CLI::IsMember({"good", "random", "human", "human-slow"}));
    auto* levelOpt = app.add_option("--level", levelText, "Set the stored level before the run")
                         ->check(WholeNumber<int>(1, INT_MAX, level));
    auto* seedOpt = app.add_option("--seed", seedText, "Seed every random draw, so a run repeats exactly")
                        ->check(WholeNumber<uint64_t>(0, UINT64_MAX, seed));
    auto* dataOpt = app.add_option("--data-dir", dataDir, "Keep progress and the device log in DIR");
    auto* recordOpt = app.add_option("--record", record, "Record the run (or the windowed session) to FILE as a replay");
    auto* replayOpt = app.add_option("--replay", replay,
                                     "Play a replay back: headless it is verified (exit 0 only when the final "
                                     "state matches), in the window it is shown with pause and speed keys");
    app.add_flag("--mute", mute, "No sound for this run (the stored sound and music switches stay as they are)");
    app.add_option("--scene", scene, "Play this scene file instead of the shipped one");
    auto* shot = app.add_option("--screenshot", screenshot, "Run the window for --frames frames, save a PNG, quit");
    auto* framesOpt = app.add_option("--frames", framesText, "Frames to run before the screenshot")
                          ->check(WholeNumber<int>(1, INT_MAX, frames));
    std::string dailyText, buyItem, ghosts, ghostOut, ghostName;
    bool shop = false;
    auto* dailyOpt = app.add_option("--daily", dailyText,
                                    "Play the daily track of a UTC day (YYYY-MM-DD; today's without a date); "
                                    "the stored level is left as it is")
                         ->expected(0, 1);
    auto* shopOpt = app.add_flag("--shop", shop, "Print the shop's items, their prices and what is owned as JSON, then exit");
    auto* buyOpt = app.add_option("--buy", buyItem, "Buy an item of the shop (or wear it when owned), then exit");
    auto* ghostsOpt = app.add_option("--ghosts", ghosts, "Show the ghosts of kept runs (on, the default) or hide them "
                                                         "for this run (the stored setting stays as it is)")
                          ->check(CLI::IsMember({"on", "off"}));
    auto* ghostOutOpt = app.add_option("--ghost-out", ghostOut,
                                       "Headless, on the daily track: write the run's ghost to FILE once it "
                                       "finishes (a replay only once it verifies)");
    // Through --ghost-out this also needs --headless.
    app.add_option("--ghost-name", ghostName, "The name the --ghost-out ghost is shown with")->needs(ghostOutOpt);
    ghostOutOpt->needs(head);
    std::vector<int> alsoAt;
    // "10,20" gives two frames, and the range test applies to each of them.
    auto* alsoAtOpt = app.add_option("--also-at", alsoAt, "Earlier frames also saved, as FILE-<frame>.png")
                          ->delimiter(',')
                          ->check(CLI::Range(1, INT_MAX));
    alsoAtOpt->needs(shot);
    std::string windowText;
    auto* windowOpt = app.add_option("--window", windowText, "The window's size, WIDTHxHEIGHT (default 720x1280)")
                          ->check(CLI::Validator(
                              [](std::string& v) -> std::string {
                                  int w = 0, h = 0;
                                  char rest = 0;
                                  // The trailing %c catches leftover text: "720x1280" converts two
                                  // items and passes, "720x1280px" converts three and is refused.
                                  if (std::sscanf(v.c_str(), "%dx%d%c", &w, &h, &rest) != 2 || w < 64 || h < 64 ||
                                      w > 8192 || h > 8192)
                                      return "expects WIDTHxHEIGHT, each from 64 to 8192, got \"" + v + "\"";
                                  return {};
                              },
                              "", ""));
    std::string server, player;
    auto* serverOpt = app.add_option("--server", server,
                                     "Play for the leaderboard at URL (http://host:port): the board picks the seed, "
                                     "checks the run by playing it again and ranks it");
    auto* playerOpt = app.add_option("--player", player, "Your name on the leaderboard");
    // needs() works in one direction, so it is stated from both sides: a server without a name is
    // refused, and so is a name without a server. excludes() works both ways and is stated once.
    serverOpt->needs(playerOpt)->excludes(shot);
    playerOpt->needs(serverOpt);
    auto* panelOpt = app.add_flag("--panel", panel, "Open the tuning panel over the game window (F1 shows and hides it)");
    // Stated both ways too: a frame count means nothing without a screenshot, and a screenshot has
    // to know when to be taken.
    framesOpt->needs(shot);
    shot->needs(framesOpt);
    check->excludes(head)->excludes(shot);
    head->excludes(shot);
    head->excludes(windowOpt);
    check->excludes(recordOpt)->excludes(replayOpt);
    // A replay brings its own start (seed, level, stored values) and its own input.
    replayOpt->excludes(recordOpt)->excludes(pilotOpt)->excludes(levelOpt)->excludes(seedOpt)->excludes(dataOpt);
    panelOpt->excludes(head)->excludes(check);
    // The day decides the track's seed and level.
    dailyOpt->excludes(levelOpt)->excludes(seedOpt)->excludes(replayOpt)->excludes(check);
    // These two end without playing, so options that shape a run, such as a level or a seed, are
    // refused beside them. --data-dir stays allowed because it picks the store they work on.
    for (CLI::Option* o : {shopOpt, buyOpt}) {
        o->excludes(head)->excludes(shot)->excludes(check)->excludes(replayOpt)->excludes(recordOpt)->excludes(dailyOpt);
        o->excludes(levelOpt)->excludes(seedOpt)->excludes(pilotOpt)->excludes(windowOpt)->excludes(panelOpt);
    }
    shopOpt->excludes(buyOpt)->excludes(ghostsOpt);
    buyOpt->excludes(ghostsOpt);
    // The board gives the seed; its runs start from a fresh store (the data directory keeps the setting).
    serverOpt->excludes(replayOpt)->excludes(seedOpt);

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        cl.mode = CommandLine::Mode::Exit;
        cl.exitCode = kExitOk;
        cl.out = app.help();
        return cl;
    } catch (const CLI::ParseError& e) {
        cl.mode = CommandLine::Mode::Exit;
        cl.exitCode = kExitBadInput;
        cl.err = std::string("swaystack: ") + e.what() + "\nRun with --help for the options.\n";
        return cl;
    }

    if (!checkScene.empty()) {
        cl.mode = CommandLine::Mode::CheckScene;
        cl.checkScenePath = checkScene;
        return cl;
    }
    // The count is tested rather than the text, so `--buy ""` still reaches the buy mode instead
    // of opening the game.
    if (shop || buyOpt->count()) {
        cl.mode = shop ? CommandLine::Mode::Shop : CommandLine::Mode::Buy;
        cl.shopDataDirectory = dataDir;
        cl.buyItem = buyItem;
        return cl;
    }
    int daily = 0;
    if (dailyOpt->count()) {
        // Today's day stands unless a date was typed; a bare --daily leaves dailyText empty and
        // skips the parsing.
        int64_t days = DailyDate::TodayUtc();
        std::string error;
        if (!dailyText.empty() && !DailyDate::Parse(dailyText, days, error)) {
            cl.mode = CommandLine::Mode::Exit;
            cl.exitCode = kExitBadInput;
            cl.err = "swaystack: --daily: " + error + "\nRun with --help for the options.\n";
            return cl;
        }
        daily = static_cast<int>(days);
    }
    cl.headless.dailyDay = cl.windowed.dailyDay = daily;
    cl.headless.ghostPath = ghostOut;
    // Without a name given, the default of the headless options stays.
    if (!ghostName.empty()) cl.headless.ghostName = ghostName;
    cl.headless.ghostsHidden = cl.windowed.ghostsHidden = ghosts == "off";
    cl.mode = headless ? CommandLine::Mode::Headless : CommandLine::Mode::Window;
    // The count tells an absent option from a given one. Without that test the empty text of an
    // absent option would fall through to the last case and switch the autopilot on.
    const PilotKind pilotKind = pilotOpt->count() == 0 ? PilotKind::None
                                : pilot == "random"     ? PilotKind::Random
                                : pilot == "human"      ? PilotKind::Human
                                : pilot == "human-slow" ? PilotKind::HumanSlow
                                                        : PilotKind::Autopilot;
    // True for the "good" pilot alone; the random and human ones are told apart through pilot.
    cl.headless.autopilot = cl.windowed.autopilot = pilotKind == PilotKind::Autopilot;
    cl.headless.pilot = cl.windowed.pilot = pilotKind;
    cl.headless.recordPath = cl.windowed.recordPath = record;
    cl.headless.replayPath = cl.windowed.replayPath = replay;
    cl.headless.level = cl.windowed.level = level;
    // The text is tested because 0 is a valid seed: `--seed 0` must not look like no seed.
    if (!seedText.empty()) cl.headless.seed = cl.windowed.seed = seed;
    cl.headless.dataDirectory = cl.windowed.dataDirectory = dataDir;
    cl.headless.scenePath = cl.windowed.scenePath = scene;
    cl.windowed.screenshotPath = screenshot;
    cl.windowed.frames = frames;
    cl.windowed.alsoAtFrames = alsoAt;
    // The validator has already accepted this text, so both numbers are read. Without --window the
    // default size stays.
    if (!windowText.empty()) std::sscanf(windowText.c_str(), "%dx%d", &cl.windowed.width, &cl.windowed.height);
    cl.headless.server = cl.windowed.server = server;
    cl.headless.player = cl.windowed.player = player;
    cl.windowed.panel = panel;
    cl.windowed.mute = mute;
    return cl;
}
