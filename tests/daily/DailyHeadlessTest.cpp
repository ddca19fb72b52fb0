// The daily track played headless, as `--daily DATE --headless` plays it: the
// day's level and track, the stored level left alone, every attempt counted,
// the day's best kept with its ghost, and a ghost shown or not changing
// nothing of the run.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "TempDir.h"
#include "app/Autopilot.h"
#include "app/ClassValues.h"
#include "app/DailyLaunch.h"
#include "app/GameSetup.h"
#include "app/GameStateHash.h"
#include "app/Headless.h"
#include "daily/DailyResults.h"
#include "daily/DailySeed.h"
#include "daily/DailyTrack.h"
#include "ghost/GhostContext.h"
#include "ghost/GhostTrack.h"
#include "level/StoredKeys.h"
#include "platform/Engine.h"
#include "platform/GhostFigures.h"
#include "platform/Settings.h"

namespace {
namespace fs = std::filesystem;
constexpr int kMonday = 20822;  // 2027-01-04

// The data directory carries the state from run to run: a second call with the same `dir` meets
// the best, the ghost and the attempts the first left there, while a new directory starts from
// nothing. A function that returns a value cannot use ASSERT, so a failed launch is reported but
// `r` still comes back; tests that build on a finish check `r.result` themselves.
HeadlessResult PlayDaily(const std::string& dir, int day, bool ghostsHidden = false) {
    HeadlessOptions o;
    o.autopilot = true;
    o.dailyDay = day;
    o.dataDirectory = dir;
    o.ghostsHidden = ghostsHidden;
    o.progress = false;
    HeadlessResult r;
    EXPECT_TRUE(PlayHeadless(o, r));
    return r;
}

// The value must reach the disk before the next run opens the same settings.db through a
// StoredSettings of its own, hence the explicit flush. ASSERT in a helper returns from the helper
// alone, so after a failed flush the test goes on with the failure recorded.
void Store(const std::string& dir, const char* key, int value) {
    StoredSettings s(dir + "/settings.db");
    s.Write(key, value);
    ASSERT_TRUE(s.Flush());
}

// Opens the file anew, so the answer is what a run left on disk and not a value held in memory.
// Callers pass a default that their check would reject, so a missing key fails instead of passing
// by luck.
int Stored(const std::string& dir, const std::string& key, int defaultValue) {
    StoredSettings s(dir + "/settings.db");
    return s.Read(key, defaultValue);
}

void CopyDir(const std::string& from, const std::string& to) {
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}
}  // namespace

TEST(DailyHeadless, PlaysTheDaysLevelAndLeavesTheStoredLevelAlone) {
    TempDir dir;
    // 7 is neither the level of this day (3 in the seed table) nor the default 1 read back below,
    // so both an overwritten and a lost setting would show.
    Store(dir.path, StoredKeys::CurrentLevel, 7);
    const HeadlessResult r = PlayDaily(dir.path, kMonday);
    EXPECT_EQ(r.level, DailySeed::Level(kMonday));
    EXPECT_EQ(r.daily, "2027-01-04");
    ASSERT_EQ(r.result, "finish");
    EXPECT_EQ(Stored(dir.path, StoredKeys::CurrentLevel, 1), 7);
    EXPECT_EQ(Stored(dir.path, "DailyAttempts", 0), 1);
    EXPECT_EQ(Stored(dir.path, "DailyDay", 0), kMonday);
    // A missing key would read as -1 and fail; a finish that scored nothing would fail too.
    EXPECT_GT(Stored(dir.path, "DailyBestScore", -1), 0);
    // The coins it earns are the player's, as on any level.
    EXPECT_EQ(Stored(dir.path, StoredKeys::CoinsSaved, 0), r.coins);
}

TEST(DailyHeadless, TheSameDayIsTheSameRunWhateverPlayedBefore) {
    // Each run gets its own directory, so what could leak from one to the next is state held in
    // the process, not a stored best or a ghost.
    TempDir a, b, c;
    const HeadlessResult first = PlayDaily(a.path, kMonday);
    // Something else in between, in the same process.
    HeadlessOptions other;
    // Level 4 with seed 99 leaves level, seed and random state different from the day's, which the
    // next daily launch has to set back completely.
    other.autopilot = true;
    other.level = 4;
    other.seed = 99;
    other.dataDirectory = b.path;
    other.progress = false;
    HeadlessResult ignored;
    ASSERT_TRUE(PlayHeadless(other, ignored));
    const HeadlessResult again = PlayDaily(c.path, kMonday);
    // The hash compares the state of the game at the end, so a difference that happens not to
    // alter the score is still caught.
    EXPECT_EQ(first.stateHash, again.stateHash);
    EXPECT_EQ(first.score, again.score);
    TempDir d;
    const HeadlessResult tuesday = PlayDaily(d.path, kMonday + 1);
    EXPECT_NE(tuesday.stateHash, first.stateHash);
    EXPECT_EQ(tuesday.level, DailySeed::Level(kMonday + 1));
}

TEST(DailyHeadless, AFinishKeepsTheDaysBestAsAGhostOfThisTrack) {
    TempDir dir;
    const HeadlessResult r = PlayDaily(dir.path, kMonday);
    ASSERT_EQ(r.result, "finish");
    const std::string path = GhostContext::DailyBestPath(dir.path, kMonday);
    GhostTrack ghost;
    std::string error;
    ASSERT_TRUE(LoadGhost(path, ghost, error)) << error;
    EXPECT_EQ(ghost.name, "YOUR BEST");
    EXPECT_EQ(ghost.score, static_cast<int>(r.score));
    EXPECT_EQ(ghost.height, r.heightReached);
    // The key is made from the day number: the ghost fits day 20822 and is refused for 20823,
    // although the simulation version is the same in both calls.
    EXPECT_TRUE(GhostFits(ghost, GhostContext::SimulationVersion, GhostContext::DailyTrackKey(kMonday), error))
        << error;
    EXPECT_FALSE(GhostFits(ghost, GhostContext::SimulationVersion, GhostContext::DailyTrackKey(kMonday + 1), error));
    // Guards against a file that loads well but holds a stub: over 200 frames, and below, a runner
    // who ends more than 50 units further along z than it began.
    EXPECT_GT(ghost.frames.size(), 200u);
    EXPECT_GT(ghost.frames.back().runner.position.z, ghost.frames.front().runner.position.z + 50);
    EXPECT_LT(fs::file_size(path), 64u * 1024) << "a ghost is tens of kilobytes at most";
}

TEST(DailyHeadless, AGhostShownChangesNothingOfTheRun) {
    TempDir first;
    ASSERT_EQ(PlayDaily(first.path, kMonday).result, "finish");
    TempDir shown, hidden;
    // Both copies start from the same best, ghost and attempt count, so the two runs differ in
    // nothing but whether the ghost is shown.
    CopyDir(first.path, shown.path);
    CopyDir(first.path, hidden.path);
    const std::string ghost = GhostContext::DailyBestPath(shown.path, kMonday);
    // Read after the copy and before the next run, so that a later time can come only from that
    // run writing the file again.
    const auto keptAt = fs::last_write_time(ghost);
    const HeadlessResult withGhost = PlayDaily(shown.path, kMonday);
    const HeadlessResult without = PlayDaily(hidden.path, kMonday, true);
    EXPECT_EQ(withGhost.stateHash, without.stateHash);
    // The same run again does not beat the best: the day's ghost stays as it was.
    EXPECT_EQ(Stored(shown.path, "DailyAttempts", 0), 2);
    // The repeated run ties the stored best exactly. A comparison that let equal scores through
    // would rewrite the ghost and move this time.
    EXPECT_EQ(fs::last_write_time(ghost), keptAt);
}

TEST(DailyHeadless, TheDaysBestRunsBesideThePlayerAsAGhost) {
    TempDir dir;
    ASSERT_EQ(PlayDaily(dir.path, kMonday).result, "finish");
    GameOptions g;
    g.dataDirectory = dir.path;
    const auto fresh = ProgramStartClassValues();
    // The options hold a pointer to this local, so `fresh` has to outlive their use in CreateGame.
    g.classValues = &fresh;
    SetUpDailyLaunch(g, kMonday, false);
    std::vector<std::string> errors;
    std::unique_ptr<Game> game = CreateGame(g, errors);
    ASSERT_TRUE(game) << (errors.empty() ? "" : errors[0]);
    Engine& e = *game->engine;
    Autopilot pilot;
    int framesShown = 0;
    // 720 steps of 1/60 s, twelve seconds of play. The pilot acts before each step so that its
    // input counts in that same frame.
    for (int frame = 0; frame < 60 * 12; ++frame) {
        pilot.BeforeFrame(e);
        e.Frame(1.0f / 60);
        const GhostFigures& shown = ShownGhosts();
        // Frames without a ghost are allowed, but they are not counted; the total after the loop,
        // more than 300 frames or five seconds, keeps the test from passing when no ghost ever
        // appears.
        if (shown.count == 0) continue;
        ++framesShown;
        ASSERT_EQ(shown.count, 1);
        EXPECT_STREQ(shown.figures[0].label, "YOUR BEST");
        EXPECT_GT(shown.figures[0].alpha, 0.0f);
        EXPECT_LE(shown.figures[0].alpha, 1.0f);
    }
    EXPECT_GT(framesShown, 60 * 5);
    // The game goes first, while the daily track it was built on is still set up; the track is
    // process-wide and is ended afterwards so that the next test does not inherit it.
    game.reset();
    DailyTrack::End();
}

TEST(DailyHeadless, GhostsHiddenForTheRunShowNone) {
    TempDir dir;
    // Leaves a ghost on disk, so that a count of zero below comes from the hidden flag and not
    // from having nothing to show.
    ASSERT_EQ(PlayDaily(dir.path, kMonday).result, "finish");
    GameOptions g;
    g.dataDirectory = dir.path;
    const auto fresh = ProgramStartClassValues();
    g.classValues = &fresh;
    SetUpDailyLaunch(g, kMonday, true);
    std::vector<std::string> errors;
    std::unique_ptr<Game> game = CreateGame(g, errors);
    ASSERT_TRUE(game);
    Autopilot pilot;
    for (int frame = 0; frame < 60 * 6; ++frame) {
        pilot.BeforeFrame(*game->engine);
        game->engine->Frame(1.0f / 60);
        ASSERT_EQ(ShownGhosts().count, 0) << "frame " << frame;
    }
    game.reset();
    DailyTrack::End();
    // This flag is static and was set by the launch above; left true it could hide the ghosts in
    // tests that run later in the process.
    DailyTrack::GhostsHidden = false;
}

TEST(DailyHeadless, ABeatenBestReplacesTheGhost) {
    TempDir dir;
    const HeadlessResult first = PlayDaily(dir.path, kMonday);
    ASSERT_EQ(first.result, "finish");
    // As if the day's best so far were a poor run: its ghost and its score.
    const std::string path = GhostContext::DailyBestPath(dir.path, kMonday);
    GhostTrack poor;
    std::string error;
    ASSERT_TRUE(LoadGhost(path, poor, error)) << error;
    // The best is held twice, in the ghost file and in the settings, so both are lowered to 10 to
    // keep them in agreement.
    poor.score = 10;
    // Five frames make the old ghost easy to tell from a new one: the check for more than 200
    // frames below fails if the file was not replaced.
    poor.frames.resize(5);
    ASSERT_TRUE(SaveGhost(poor, path, error)) << error;
    Store(dir.path, "DailyBestScore", 10);

    const HeadlessResult better = PlayDaily(dir.path, kMonday);
    ASSERT_EQ(better.result, "finish");
    GhostTrack kept;
    ASSERT_TRUE(LoadGhost(path, kept, error)) << error;
    EXPECT_EQ(kept.score, static_cast<int>(better.score));
    EXPECT_GT(kept.frames.size(), 200u);
    EXPECT_EQ(Stored(dir.path, "DailyBestScore", 0), static_cast<int>(better.score));
    // The finished run at the top and the one just played. Editing the ghost and the best score by
    // hand leaves the count alone.
    EXPECT_EQ(Stored(dir.path, "DailyAttempts", 0), 2);
}

TEST(DailyHeadless, AReplayOfADailyRunWritesTheSameGhostTheRunKept) {
    TempDir dir;
    HeadlessOptions o;
    o.autopilot = true;
    o.dailyDay = kMonday;
    o.dataDirectory = dir.path;
    o.progress = false;
    o.recordPath = dir.File("run.swayreplay");
    HeadlessResult played;
    ASSERT_TRUE(PlayHeadless(o, played));
    ASSERT_EQ(played.result, "finish");

    HeadlessOptions v;  // as a verifier plays a submitted run
    // No day, level or data directory is given here, so the replay file itself has to say which
    // track was played.
    v.replayPath = o.recordPath;
    v.progress = false;
    v.ghostPath = dir.File("verified.swayghost");
    // The escape character, 0x1b, becomes a space and the printable rest is kept, which gives "ANA
    // [31m" below.
    v.ghostName = "ANA\x1b[31m";
    HeadlessResult replayed;
    ASSERT_TRUE(PlayHeadless(v, replayed));
    ASSERT_TRUE(replayed.verified) << replayed.mismatch;
    ASSERT_TRUE(replayed.ghostProblem.empty()) << replayed.ghostProblem;

    GhostTrack kept, verified;
    std::string error;
    ASSERT_TRUE(LoadGhost(GhostContext::DailyBestPath(dir.path, kMonday), kept, error)) << error;
    ASSERT_TRUE(LoadGhost(v.ghostPath, verified, error)) << error;
    EXPECT_EQ(verified.name, "ANA [31m") << "a name never carries control characters";
    EXPECT_EQ(verified.trackKey, kept.trackKey);
    EXPECT_EQ(verified.simulationVersion, kept.simulationVersion);
    EXPECT_EQ(verified.score, kept.score);
    // Stops the test on a mismatch, because the loop below indexes both tracks by the length of
    // one.
    ASSERT_EQ(verified.frames.size(), kept.frames.size());
    EXPECT_EQ(verified.boxes.size(), kept.boxes.size());
    // Samples steps 0, 97, 194 and so on. The distance must be exactly zero, with no tolerance,
    // since a replay repeats the same arithmetic and any drift means the two runs parted.
    for (size_t s = 0; s < kept.frames.size(); s += 97)
        EXPECT_EQ(Length(verified.frames[s].runner.position - kept.frames[s].runner.position), 0.0f) << "step " << s;
}

TEST(DailyHeadless, NoGhostIsWrittenOffTheDailyTrack) {
    TempDir dir;
    HeadlessOptions o;
    o.autopilot = true;
    o.level = 2;
    o.dataDirectory = dir.path;
    o.progress = false;
    o.ghostPath = dir.File("level.swayghost");
    HeadlessResult r;
    // The run itself still succeeds: asking for a ghost on an ordinary level is reported in
    // `ghostProblem` and does not make PlayHeadless fail.
    ASSERT_TRUE(PlayHeadless(o, r));
    EXPECT_NE(r.ghostProblem.find("daily track"), std::string::npos) << r.ghostProblem;
    EXPECT_FALSE(fs::exists(o.ghostPath));
}
