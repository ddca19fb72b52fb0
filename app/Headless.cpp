/*
 * Plays a game without a window, frame by frame, with input from a pilot or a replay, and sums it
 * up as one JSON line. PlayHeadless does the playing: it sets up the directory and game, runs the
 * loop, then hashes the end state, closes the recording, checks a replay and writes the ghost, in
 * that order. PlayForBoard wraps it for a leaderboard: it gets a seed, records the run, submits
 * the replay and waits for a verdict. HeadlessMain picks between the two and turns the result into
 * an exit code.
 */
#include "app/Headless.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/Autopilot.h"
#include "app/BoardClient.h"
#include "app/ClassValues.h"
#include "app/DailyLaunch.h"
#include "app/GhostExport.h"
#include "app/ExitCode.h"
#include "app/GameOverCause.h"
#include "app/GameStateHash.h"
#include "app/HumanPilot.h"
#include "app/GameSetup.h"
#include "app/RandomPilot.h"
#include "app/Replay.h"
#include "app/ReplayPlayer.h"
#include "app/ReplayRecorder.h"
#include "daily/DailyDate.h"
#include "level/Global.h"
#include "level/LevelUi.h"
#include "level/StoredKeys.h"
#include "level/StoredProgress.h"
#include "platform/Engine.h"
#include "platform/Settings.h"
#include "runner/PlayerController.h"
#include "tower/TowerController.h"

namespace {
// mkdtemp replaces the X's in place, so it needs a writable buffer with a closing nul rather than
// the string itself. Empty on failure.
std::string MakeTempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "swaystack-run-XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) return {};
    return buf.data();
}

bool Active(const Ref<SceneObject>& o) { return o && o->ActiveInHierarchy(); }

// Compares the end of a replayed run with the recording and says how they part.
void Verify(const Replay& replay, const ReplayPlayer& player, HeadlessResult& out) {
    // Frame 0 stands for "none" in both calls: no divergence leaves this text empty, and no good
    // check means the first one already differed.
    const std::string at = player.FirstDivergence()
                               ? "; the state first differed at frame " + std::to_string(player.FirstDivergence()) +
                                     (player.LastGoodCheck() ? " (it still matched at frame " +
                                                                   std::to_string(player.LastGoodCheck()) + ")"
                                                             : " (the first periodic check)")
                               : std::string();
    if (!replay.ended) {
        out.mismatch = "the replay has no end line (its recording stopped early), so its final state is unknown; "
                       "played all " + std::to_string(player.Played()) + " frames" + at;
        return;
    }
    if (out.stateHash != replay.finalHash) {
        out.mismatch = "the final state hash " + HashText(out.stateHash) + " differs from the recorded " +
                       HashText(replay.finalHash) + " after " + std::to_string(player.Played()) + " frames" + at;
        return;
    }
    // The final hash alone decides; the periodic checks only help to say where the two runs
    // parted.
    out.verified = true;
}

// The run's share of the track and the tower's size, redrawn in place.
void DrawProgress(double t, const Global& global) {
    const TowerController* tower = global.OurTower ? global.OurTower->Get<TowerController>() : nullptr;
    int boxes = tower ? tower->NumberOfBox() : 0;
    // A track of length zero would divide by zero, so it counts as no progress.
    float fraction = global.DistanceToTravel > 0 ? global.DistanceTraveled / global.DistanceToTravel : 0;
    // Rounded to the nearest of 30 cells, while the percentage is cut off: a fraction of 0.25
    // gives 7.5 + 0.5, so 8 cells, beside 25%.
    int filled = static_cast<int>(Clamp01(fraction) * 30.0f + 0.5f);
    std::fprintf(stderr, "\r[%.*s%.*s] %3d%%  %6.1fs  boxes %3d", filled, "##############################",
                 30 - filled, "..............................", static_cast<int>(Clamp01(fraction) * 100), t,
                 boxes);
    std::fflush(stderr);
}
}  // namespace

// Keys come out in the order they are added. Optional ones are left out rather than written empty:
// the gameOver keys appear only for that result, and the board's only when there is a verdict.
std::string HeadlessResult::ToJson() const {
    nlohmann::ordered_json j;
    j["result"] = result;
    j["level"] = level;
    if (!daily.empty()) j["daily"] = daily;
    j["boxes"] = boxesAtFinish;
    j["height"] = heightReached;
    j["score"] = score;
    j["coins"] = coins;
    j["simulatedSeconds"] = simulatedSeconds;
    j["wallSeconds"] = wallSeconds;
    j["stateHash"] = HashText(stateHash);
    j["finite"] = finite;
    j["runSeconds"] = runSeconds;
    if (result == "game over") {
        j["gameOverChunk"] = gameOverChunk;
        j["gameOverObstacle"] = gameOverObstacle;
        j["gameOverFace"] = gameOverFace;
    }
    if (!verdict.empty()) {
        if (!runId.empty()) j["runId"] = runId;
        j["verdict"] = verdict;
        if (!reason.empty()) j["reason"] = reason;
        if (verdict == "verified") j["rank"] = rank;
    }
    // One line without indentation. Bytes that are not valid UTF-8 are replaced, where the
    // library's default would throw.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// True means the run was played, not that all went well: a diverged replay, a broken recording or
// an unwritten ghost is reported in `out`. On false, out.failure holds the exit code.
bool PlayHeadless(const HeadlessOptions& options, HeadlessResult& out) {
    auto wallStart = std::chrono::steady_clock::now();
    Replay replay;
    const bool replaying = !options.replayPath.empty();
    const std::string scenePath = options.scenePath.empty() ? DefaultScenePath() : options.scenePath;
    if (replaying) {
        std::string error;
        // Checked before a directory or game is made, so a refused replay leaves nothing to clean
        // up.
        if (!LoadReplay(options.replayPath, replay, error) ||
            !CheckReplayFits(replay, options.replayPath, scenePath, error)) {
            std::fprintf(stderr, "swaystack: %s\n", error.c_str());
            out.failure = kExitReplayRefused;
            return false;
        }
    }
    // A replay gets a temporary directory even when one was named, because its recorded stored
    // values are written over the store.
    bool ownDir = options.dataDirectory.empty() || replaying;
    std::string dir = ownDir ? MakeTempDir() : options.dataDirectory;
    if (dir.empty() || !EnsureDirectory(dir)) {
        std::fprintf(stderr, "swaystack: cannot use \"%s\" as the data directory\n",
                     dir.empty() ? "a temporary directory" : dir.c_str());
        out.failure = kExitBadInput;
        return false;
    }
    bool ok = false;
    {
        GameOptions g;
        g.dataDirectory = dir;
        g.scenePath = scenePath;
        // Seed 0 would mean the clock to CreateGame; 1 keeps a run without a seed repeatable.
        g.seed = options.seed ? options.seed : 1;
        g.level = options.level;
        // Every run starts as a fresh program would, whatever ran before it in this process.
        const auto fresh = ProgramStartClassValues();
        // Only a pointer is kept, so `fresh` has to live until CreateGame returns.
        g.classValues = &fresh;
        // Comes after the options above, so what the recording brings takes precedence over them.
        if (replaying) ApplyReplayHeader(replay, g);
        // Must follow the seed and level set above: for a given day it replaces the seed and puts
        // the level back to 0, which leaves the stored level alone.
        if (!replaying) SetUpDailyLaunch(g, options.dailyDay, options.ghostsHidden);
        if (options.dailyDay > 0 && !replaying) out.daily = DailyDate::Text(options.dailyDay);
        std::vector<std::string> errors;
        int failure = kExitBadInput;
        std::unique_ptr<Game> game = CreateGame(g, errors, nullptr, &failure);
        ReplayRecorder recorder;
        ReplayPlayer player(replay);
        std::string error;
        if (!game) {
            for (const auto& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
            out.failure = failure;
        } else if (!options.recordPath.empty() && !recorder.Begin(*game, options.recordPath, error)) {
            std::fprintf(stderr, "swaystack: %s\n", error.c_str());
            out.failure = kExitReplayRefused;
        } else {
            ok = true;
            Engine& e = *game->engine;
            if (replaying) player.Begin(*game);
            // Read back from the store, so it is right whether the level came from the options,
            // the replay or an existing directory.
            out.level = StoredProgress::Level(*e.settings);
            // The autopilot switch overrides any other pilot chosen.
            const PilotKind pilotKind = options.autopilot ? PilotKind::Autopilot : options.pilot;
            Autopilot pilot;
            // Seeded from the options and not from g.seed: on a daily track the game's seed is the
            // day's, and this one can still be varied.
            RandomPilot erratic(options.seed);
            HumanPilot person(options.seed,
                              pilotKind == PilotKind::HumanSlow ? HumanPilot::HumanSlow() : HumanPilot::Human());
            // Engine time at which the current run began; negative until it does.
            double runStart = -1;
            // The bar redraws itself in place on a terminal; a log gets the last state only.
            const bool live = options.progress && isatty(fileno(stderr));
            // Engine time at which the outcome is settled, negative until known; the loop goes on
            // for one more second after it. A game over settles on its own frame. A win settles
            // 3.5 s plus 0.05 s per box after the character stops: 4.5 s with 20 boxes.
            double finishedAt = -1;
            bool finished = false, over = false;
            int frame = 0;
            // Taken after the first load, so only later loads count as reloads.
            int sceneLoads = e.SceneLoads();
            bool nextRun = false;
            for (;;) {
                float dt = 1.0f / 60.0f;
                if (replaying) {
                    if (player.Done()) break;
                    dt = player.ApplyNext(e);
                } else {
                    // The limit is on the engine's clock, the one reported as simulatedSeconds, so
                    // a slow machine plays just as far.
                    if (e.time.realTime >= options.maxSeconds) break;
                    if (pilotKind == PilotKind::Autopilot) pilot.BeforeFrame(e);
                    else if (pilotKind == PilotKind::Random) erratic.BeforeFrame(e);
                    else if (pilotKind == PilotKind::Human || pilotKind == PilotKind::HumanSlow) person.BeforeFrame(e);
                }
                // Comes after the pilot or replay has put in its input and before the engine uses
                // it, so that the recording can hold what this frame really saw.
                recorder.BeforeFrame(e, dt);
                e.Frame(dt);
                recorder.AfterFrame(e);
                // Has to follow Frame, since the check is of the state the frame left behind.
                if (replaying) player.CheckAfterFrame(e);
                ++frame;
                // A session replay can go on past a reload to the next run: the summary is of the last run
                // that began, as it stood on the last frame before any reload.
                const bool reloaded = e.SceneLoads() != sceneLoads;
                sceneLoads = e.SceneLoads();
                // Stays set through the waiting screen after a reload, until play starts. A replay
                // that ends on that screen therefore still reports the run before it.
                if (reloaded) nextRun = true;
                Global* global = Global::Main();
                // Without a Global there is nothing to sum up this frame; the loop still ends by
                // the time limit or the replay's last frame.
                if (!global) continue;
                auto* pc = global->Player ? global->Player->Get<PlayerController>() : nullptr;
                auto* tower = global->OurTower ? global->OurTower->Get<TowerController>() : nullptr;
                // A new run has really begun, so the last one's outcome, counts and cause are
                // dropped.
                if (nextRun && !Global::GameStop) {
                    nextRun = false;
                    finished = over = false;
                    finishedAt = -1;
                    out.boxesAtFinish = out.heightReached = 0;
                    runStart = -1;
                    out.runSeconds = 0;
                    out.gameOverChunk.clear(), out.gameOverObstacle.clear(), out.gameOverFace.clear();
                }
                // Time spent before play starts is not part of runSeconds.
                if (runStart < 0 && !Global::GameStop && !nextRun) runStart = e.time.realTime;
                // Skipped from the reload until the next run starts, so the fresh scene's values
                // do not overwrite the last run's score and height.
                if (!reloaded && !nextRun) {
                    out.heightReached = pc ? pc->MaxHeighReached : 0;
                    out.score = Global::CurrentScore;
                }
                // The first panel to show decides, and later frames cannot change it. Should both
                // be up on the same frame, the finish wins.
                if (!finished && !over) {
                    if (Active(global->EndGameCanvas)) {
                        finished = true;
                        // Counted on the frame the panel appears, before anything later can change
                        // the tower.
                        out.boxesAtFinish = tower ? tower->NumberOfBox() : 0;
                        if (runStart >= 0) out.runSeconds = e.time.realTime - runStart;
                    } else if (Active(global->GameOverCanvas)) {
                        over = true;
                        finishedAt = e.time.realTime;
                        if (runStart >= 0) out.runSeconds = e.time.realTime - runStart;
                        if (global->Player) {
                            // Looked up on this very frame, while the character still stands where
                            // the run ended.
                            const GameOverCause cause = FindGameOverCause(e, *global->Player);
                            out.gameOverChunk = cause.chunk;
                            out.gameOverObstacle = cause.obstacle;
                            out.gameOverFace = cause.face;
                        }
                    }
                }
                // A won level ends once the character has stopped and the result panel has counted up.
                if (finished && finishedAt < 0 && pc && !pc->IsLevelEnded() && pc->Zspeed == 0.0f)
                    finishedAt = e.time.realTime + 3.5 + out.boxesAtFinish * 0.05;
                // A replay runs to its last recorded frame, wherever that is.
                if (!replaying && finishedAt >= 0 && e.time.realTime >= finishedAt + 1.0) break;
                // Every 30 frames, which is twice per simulated second at 60 frames a second.
                if (live && frame % 30 == 0) DrawProgress(e.time.realTime, *global);
            }
            // Fetched anew, as the one used inside the loop may belong to a scene that has since
            // been reloaded.
            Global* global = Global::Main();
            if (options.progress && global) {
                DrawProgress(e.time.realTime, *global);
                std::fprintf(stderr, "\n");
            }
            out.result = finished ? "finish" : over ? "game over" : "unfinished";
            out.coins = e.settings->Read(StoredKeys::CoinsSaved, 0);
            out.simulatedSeconds = e.time.realTime;
            // Taken after the last frame and before Verify, which compares it with the recorded
            // hash.
            out.stateHash = GameStateHash(e);
            out.finite = GameStateFinite(e);
            recorder.Finish(e, out.result);
            // Asked only after Finish, so a failure in writing the end is caught as well.
            out.recordFailed = recorder.StreamFailed();
            if (replaying) Verify(replay, player, out);
            if (!options.ghostPath.empty()) {
                std::string error;
                // A ghost is written only for a finished run, and from a replay only if it reached
                // its recorded end state.
                if (replaying && !out.verified)
                    out.ghostProblem = "not written: the replay did not play back to its recorded end";
                else if (out.result != "finish")
                    out.ghostProblem = "not written: the run did not finish";
                else if (!WriteRunGhost(options.ghostPath, options.ghostName, TruncToInt(out.score), out.heightReached,
                                        error))
                    out.ghostProblem = error;
            }
        }
    }
    // The block above has closed the game by now, so its store and lock are gone before the
    // directory is removed.
    if (ownDir) {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    out.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    return ok;
}

namespace {
// False when the file cannot be opened; an empty file counts as read and gives an empty text.
bool ReadWhole(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    text = s.str();
    return static_cast<bool>(in) || in.eof();
}
}  // namespace

// Returns whether the run was played, even if it never reached the board: the verdict is then
// "unsent" with the reason. A verdict still "queued" means the wait ran out first.
bool PlayForBoard(const HeadlessOptions& options, HeadlessResult& out) {
    BoardClient board(options.server);
    HeadlessOptions run = options;
    run.server.clear();
    // A board run starts from a fresh store at its level, as the verifiers replay it.
    run.dataDirectory.clear();
    // The fresh store has no level of its own to fall back on, so the board is told the same level
    // that is played, at least 1.
    run.level = options.level > 0 ? options.level : 1;
    BoardToken token;
    std::string error;
    if (!board.Start(options.player, run.level, SimulationVersion(), token, error)) {
        // No board: the run is played all the same, on the seed asked for.
        std::fprintf(stderr, "swaystack: %s\n", error.c_str());
        const bool ok = PlayHeadless(run, out);
        out.verdict = "unsent";
        out.reason = error;
        return ok;
    }
    // The board picks the seed, replacing the one from the options.
    run.seed = token.seed;
    // Separate from the data directory, which PlayHeadless makes and removes by itself before the
    // replay is read here.
    const std::string dir = MakeTempDir();
    if (dir.empty()) {
        std::fprintf(stderr, "swaystack: cannot make a temporary directory for the run's replay\n");
        out.failure = kExitBadInput;
        return false;
    }
    run.recordPath = dir + "/board-run.swayreplay";
    const bool ok = PlayHeadless(run, out);
    std::string replay;
    const bool haveReplay = ok && !out.recordFailed && ReadWhole(run.recordPath, replay);
    std::error_code ec;
    // The replay is in memory by now, so the returns below leave no files behind.
    std::filesystem::remove_all(dir, ec);
    if (!ok) return false;
    out.runId = token.runId;
    if (!haveReplay) {
        out.verdict = "unsent";
        out.reason = "the run's replay could not be read back";
        return true;
    }
    if (board.Submit(token.runId, replay, out.score, out.boxesAtFinish, out.heightReached, error) !=
        BoardClient::Sent::Taken) {
        std::fprintf(stderr, "swaystack: %s\n", error.c_str());
        out.verdict = "unsent";
        out.reason = error;
        return true;
    }
    // Waits for the verdict, asking a few times a second.
    out.verdict = "queued";
    // Measured on the steady clock, so a change of the system time cannot stretch or cut the wait.
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(options.boardWaitSeconds);
    for (;;) {
        BoardVerdict v;
        // A failed request does not end the wait: its error is kept as the reason and the board is
        // asked again.
        if (board.Status(token.runId, v, error)) {
            out.reason = v.reason;
            if (v.status == "verified" || v.status == "rejected") {
                out.verdict = v.status;
                out.rank = v.rank;
                break;
            }
        } else {
            out.reason = error;
        }
        // Tested after asking, so even a wait of 0 seconds asks once.
        if (std::chrono::steady_clock::now() >= until) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return true;
}

// Only the JSON line goes to standard output and messages go to standard error, so a script can
// parse the former. Once the run is played, the line is printed before later problems are turned
// into an exit code.
int HeadlessMain(const HeadlessOptions& options) {
    HeadlessResult r;
    const bool played = options.server.empty() ? PlayHeadless(options, r) : PlayForBoard(options, r);
    // A failure that set no code of its own still must not exit with 0.
    if (!played) return r.failure ? r.failure : kExitBadInput;
    std::printf("%s\n", r.ToJson().c_str());
    // The run was played, but the recording asked for is cut short.
    if (r.recordFailed) return kExitReplayRefused;
    if (!r.ghostProblem.empty()) {
        std::fprintf(stderr, "swaystack: --ghost-out %s: %s\n", options.ghostPath.c_str(), r.ghostProblem.c_str());
        return kExitReplayRefused;
    }
    // Without a replay there is nothing to verify, so `verified` being false is no failure.
    if (options.replayPath.empty()) return kExitOk;
    if (!r.verified) {
        std::fprintf(stderr, "swaystack: %s: %s\n", options.replayPath.c_str(), r.mismatch.c_str());
        return kExitReplayDiverged;
    }
    std::fprintf(stderr, "swaystack: %s: the replay played back to its recorded final state\n",
                 options.replayPath.c_str());
    return kExitOk;
}
