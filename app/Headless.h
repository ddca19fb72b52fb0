// The headless game: one level on the simulated clock, with a one-line
// progress bar on stderr and a JSON summary at the end.
#pragma once

#include <cstdint>
#include <string>

struct HeadlessOptions {
    int level = 0;              // > 0: the store's level before the run
    uint64_t seed = 1;
    bool autopilot = false;
    std::string dataDirectory;  // empty: a fresh store of its own, removed afterwards
    std::string scenePath;      // empty: the shipped SampleScene
    double maxSeconds = 240;    // simulated seconds before the run counts as unfinished
    bool progress = true;
};

struct HeadlessResult {
    std::string result;  // "finish", "game over" or "unfinished"
    int level = 0;
    int boxesAtFinish = 0;
    int heightReached = 0;
    float score = 0;
    int coins = 0;
    double simulatedSeconds = 0;
    double wallSeconds = 0;
    std::string ToJson() const;
};

// Plays one level; false (and a message on stderr) if the game could not start.
bool PlayHeadless(const HeadlessOptions& options, HeadlessResult& out);
// The command: prints the summary; exit code 0, or 2 for a bad scene.
int HeadlessMain(const HeadlessOptions& options);
