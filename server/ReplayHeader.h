// The first lines of a submitted replay, read without playing it: enough to
// check it against the run's token before it is queued. The verifier reads
// the whole file with the game's own reader.
#pragma once

#include <cstdint>
#include <string>

struct ReplayHeaderFields {
    int formatVersion = 0;
    std::string gameVersion;
    int simulation = 1;  // replays from before the version line are version 1
    uint64_t seed = 0;
    int level = 1;
};

// False with the reason when the text does not start as a replay does.
bool ReadReplayHeader(const std::string& text, ReplayHeaderFields& out, std::string& reason);
