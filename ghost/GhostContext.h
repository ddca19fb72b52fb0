// What a ghost must match to be shown: the simulation it was made by and the
// scene content its track was built from. The game's start-up sets both
// (app/GameSetup.cpp); they never change what a run computes.
#pragma once

#include <cstdint>
#include <string>

namespace GhostContext {
inline uint32_t SimulationVersion = 0;
inline uint64_t SceneHash = 0;
// Shown ghosts' opacity in percent (stored "GhostOpacity", default 40) and
// whether they show at all (stored "GhostsOn", default 1).
inline constexpr const char* OpacityKey = "GhostOpacity";
inline constexpr int kDefaultOpacity = 40;

// Where the player's own best run of a day is kept as a ghost.
std::string DailyBestPath(const std::string& dataDirectory, int day);
// The key of the day's track (GhostTrackKey over this scene, the day's seed and level).
uint64_t DailyTrackKey(int day);
}  // namespace GhostContext
