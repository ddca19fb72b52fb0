// Plays a submitted replay again with the game's own headless replay code, in
// a child process of its own: a replay that crashes the game, loops or runs
// past its CPU budget takes only the child with it, and every run starts from
// a fresh program's state.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "server/BoardStore.h"

// The simulation version this verifier plays.
int VerifierSimulationVersion();

struct CheckLimits {
    double cpuBudgetMs = 20000;     // a replay over this is rejected
    size_t maxFrames = 60 * 60 * 15;  // fifteen minutes at 60 frames a second
    double wallSlackSeconds = 2;    // network and start-up between token and submission
};

struct CheckOutcome {
    bool verified = false;
    std::string reason;
    double score = 0;
    int boxes = 0, height = 0;
    double simulatedSeconds = 0;
    double cpuMs = 0;
};

// Plays the job's replay and weighs it against the job's token and claims.
// `whilePlaying` is called about every `tick` while the child plays (the
// caller renews its lease there).
CheckOutcome CheckReplay(const ClaimedJob& job, const CheckLimits& limits, std::chrono::milliseconds tick,
                         const std::function<void()>& whilePlaying);
