// Replay: a run kept as what went into it — the seed, the stored values and
// the scene it started from, then per frame the real frame time, the calls
// that reached the game between frames and the pointer's state (changes
// only) — so that it plays again exactly, in the window or headless. The file
// format is described in docs/replay-format.md; reading a bad file names the
// line and the fault.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/Math.h"

// What reached the game between two frames, in the order it happened.
struct ReplayCall {
    enum class Kind : uint8_t { Pause, Resume, CloseAd, Screen };
    Kind kind = Kind::Pause;
    Vec2 screen;  // Screen: the new drawable size in pixels
};

// One engine frame: its real step and the input feed just before it ran.
struct ReplayFrame {
    float dt = 0;
    bool down = false, pressEdge = false, releaseEdge = false, space = false;
    Vec2 position;
    uint32_t firstCall = 0, callCount = 0;  // into Replay::calls
};

// A state hash taken after a frame (1-based frame number), to find where two
// plays part ways.
struct ReplayCheck {
    uint32_t frame = 0;
    uint64_t hash = 0;
};

struct Replay {
    static constexpr int kFormatVersion = 1;
    // How often the recorder takes a periodic hash (frames).
    static constexpr uint32_t kCheckEvery = 60;
    // What a replay file may hold. A frame line is a few dozen bytes at 60
    // frames a second, about 6 MB an hour of play: the cap is a day of play,
    // and keeps /dev/zero or a runaway file from filling the memory.
    static constexpr size_t kMaxFileBytes = size_t{128} << 20;
    // The longest line: a frame line with every word is under 100 bytes.
    static constexpr size_t kMaxLineBytes = 4096;

    int formatVersion = kFormatVersion;
    // The simulation that computed the run (SimulationVersion()); a file
    // without the line is from before the version was written: 1.
    int simulationVersion = 1;
    std::string gameVersion;  // the game that made it, for people: it does not decide
    uint64_t sceneHash = 0;  // SceneContentHash of the scene file
    uint64_t seed = 0;
    int level = 1;               // the stored level the run started on (also in `stored`)
    bool adsCloseThemselves = true;  // interstitials close after a few seconds (headless, screenshots)
    Vec2 screen{720, 1280};      // the drawable size at the start
    std::map<std::string, int> stored;  // every stored value at the start
    std::map<std::string, std::string> classValues;  // the game's class-wide values at the start (ClassValues.h)
    std::vector<ReplayFrame> frames;
    std::vector<ReplayCall> calls;
    std::vector<ReplayCheck> checks;
    bool ended = false;  // has its end line: the final hash below is known
    uint64_t finalHash = 0;
    std::string result;  // the recorder's summary result at the end ("finish", ...), for people

    // The header lines, each ending in a newline.
    std::string HeaderText() const;
    // Frame i as one line (newline included); prev is frame i-1's step (0 for the first).
    std::string FrameLine(size_t i) const;
    std::string CheckLine(const ReplayCheck& c) const;
    // The end line for a run of `frames` frames ending in `hash`.
    static std::string EndLine(size_t frames, uint64_t hash, const std::string& result);
};

// The game's release, written into every replay for people to read.
const char* GameVersion();
// The version of what a run computes: a replay verifies only on the simulation
// that recorded it. Raised with every change that changes a run's state (its
// state hash) and with nothing else, so that one verifier build per live
// simulation version can check every replay recorded on it.
int SimulationVersion();
// FNV-1a of the scene file's bytes: a replay only plays on the content it was made on.
bool SceneContentHash(const std::string& path, uint64_t& hash, std::string& error);

// Writes the first `frames` frames (and their checks) with an end line; false with a message on failure.
bool SaveReplay(const Replay& r, size_t frames, uint64_t finalHash, const std::string& result,
                const std::string& path, std::string& error);
// Reads a replay; on failure the error names the file, the line and the fault.
bool LoadReplay(const std::string& path, Replay& out, std::string& error);
