// GhostTrack: a kept run as the poses it went through — the runner's and each
// tower box's, once every fixed step — so a ghost is drawn by looking poses up,
// with no second simulation. On disk it is quantised (positions to 1/64 unit,
// rotations to 1/16384, box widths to 1/256), predicted from the two steps
// before and packed as small numbers with runs of zeros folded: a minute of
// steady running is a few kilobytes. docs/ghost-format.md describes the file.
//
// A ghost belongs to one track and one simulation: the file names both, and a
// ghost of another track or another simulation version is never shown (its
// runner would pass through walls that are not where it saw them).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/Math.h"
#include "platform/GhostFigures.h"

struct GhostFrame {
    GhostPose runner;
    uint32_t firstBox = 0;  // into GhostTrack::boxes, bottom box first
    uint32_t boxCount = 0;
};

struct GhostTrack {
    static constexpr uint32_t kFormatVersion = 1;
    // Readers' limits: a file past them is refused before it is decoded.
    static constexpr uint32_t kMaxFrames = 60000;        // 20 minutes of fixed steps
    static constexpr uint32_t kMaxBoxesPerFrame = 400;
    static constexpr uint64_t kMaxBoxPoses = 6000000;    // about 120 MB in memory at worst
    static constexpr uint32_t kMaxFileBytes = 16u << 20;
    static constexpr uint32_t kMaxNameBytes = 64;

    uint32_t simulationVersion = 0;
    uint64_t trackKey = 0;  // which track it ran on (GhostTrackKey)
    std::string name;       // how it is labelled: "YOUR BEST", "THE DAY'S BEST", a player's name
    int32_t score = 0;
    int32_t height = 0;
    std::vector<GhostFrame> frames;
    std::vector<GhostPose> boxes;

    // Room for `steps` frames of about `boxesPerStep` boxes, so recording a step allocates nothing.
    void Reserve(size_t steps, size_t boxesPerStep);
    void Clear();
    // One fixed step: the runner and the tower's boxes, bottom first (at most kMaxBoxesPerFrame kept).
    void AddStep(const GhostPose& runner, const GhostPose* towerBoxes, uint32_t count);
    // The runner and boxes of step i (0-based), clamped to the last step; false when empty.
    bool Step(size_t i, const GhostFrame*& frame) const;
    const GhostPose* BoxesOf(const GhostFrame& f) const { return boxes.data() + f.firstBox; }
};

// The key of a track: the scene's content, the seed its track was drawn with and its level.
uint64_t GhostTrackKey(uint64_t sceneHash, uint64_t seed, int level);

// The file's bytes; Encode then Decode gives the track back as quantised.
std::string EncodeGhost(const GhostTrack& track);
// Reads a file's bytes; on failure the error says what is wrong (and nothing is half-filled).
bool DecodeGhost(const std::string& bytes, GhostTrack& out, std::string& error);
// Written beside the target and renamed over it, so a reader never sees half a file.
bool SaveGhost(const GhostTrack& track, const std::string& path, std::string& error);
bool LoadGhost(const std::string& path, GhostTrack& out, std::string& error);
// Whether a ghost may run on this track and simulation; if not, why not.
bool GhostFits(const GhostTrack& track, uint32_t simulationVersion, uint64_t trackKey, std::string& why);
