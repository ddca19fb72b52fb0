// The headless game: one level on the simulated clock, with a one-line
// progress bar on stderr and a JSON summary at the end.
#pragma once

#include <cstdint>
#include <string>

#include "app/PilotKind.h"

struct HeadlessOptions {
    int level = 0;              // > 0: the store's level before the run
    uint64_t seed = 1;
    bool autopilot = false;     // the same as pilot = Autopilot
    PilotKind pilot = PilotKind::None;
    std::string recordPath;     // non-empty: the run is recorded there as it goes
    std::string replayPath;     // non-empty: the run is this replay, played back and verified
    std::string dataDirectory;  // empty: a fresh store of its own, removed afterwards
    std::string scenePath;      // empty: the shipped SampleScene
    int dailyDay = 0;           // > 0: the daily track of this UTC day (days since 1970-01-01)
    bool ghostsHidden = false;  // no ghosts this run, whatever the stored setting says
    double maxSeconds = 240;    // simulated seconds before the run counts as unfinished
    bool progress = true;
    // Non-empty: the run's ghost is written there at the end (a daily run; a replay only once verified).
    std::string ghostPath;
    std::string ghostName = "THE DAY'S BEST";
    // A leaderboard (BoardClient): the run asks it for its seed, is recorded,
    // sent at its end and its verdict waited for (up to boardWaitSeconds).
    std::string server;
    std::string player;
    double boardWaitSeconds = 30;
};

struct HeadlessResult {
    std::string result;  // "finish", "game over" or "unfinished"
    int level = 0;
    std::string daily;  // the daily track's day (YYYY-MM-DD), or empty
    int boxesAtFinish = 0;
    int heightReached = 0;
    float score = 0;
    int coins = 0;
    double simulatedSeconds = 0;
    double wallSeconds = 0;
    uint64_t stateHash = 0;  // GameStateHash at the end of the run
    bool finite = true;      // every number in that state finite at the end
    // Simulated seconds from the start of the run to the finish line or the game over (0: never started).
    double runSeconds = 0;
    // At a game over: the chunk, the obstacle (name@z in its chunk) and its face the character met.
    std::string gameOverChunk, gameOverObstacle, gameOverFace;
    // --ghost-out: why the ghost was not written (empty when it was, or was not asked for).
    std::string ghostProblem;
    // Replays: whether the final hash matched the recorded one, and if not, why.
    bool verified = false;
    std::string mismatch;
    // A run for a leaderboard: its id and verdict ("verified", "rejected",
    // "queued" when none came in time, "unsent" when the board could not be
    // reached), why when not verified, and its place when verified.
    std::string runId;
    std::string verdict;
    std::string reason;
    int rank = 0;
    // The --record file could not be written to the end.
    bool recordFailed = false;
    // When the run could not start: the exit code that says why (ExitCode).
    int failure = 0;
    // One line of JSON; numbers round-trip (a score of 1234567.5 is not cut to 6 digits).
    std::string ToJson() const;
};

// Plays one level; false (and a message on stderr) if the game could not start.
bool PlayHeadless(const HeadlessOptions& options, HeadlessResult& out);
// Plays one level for the leaderboard at options.server (see HeadlessOptions).
bool PlayForBoard(const HeadlessOptions& options, HeadlessResult& out);
// The command: prints the summary. Exit code (app/ExitCode.h) 0, or
// kExitBadInput for a bad scene or data directory, kExitReplayRefused for a
// replay that cannot be read or does not fit this game (or a --record file
// that cannot be written), kExitReplayDiverged for a replay whose final
// state differs from the recorded one.
int HeadlessMain(const HeadlessOptions& options);
