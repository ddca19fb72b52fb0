/*
 * Derives a day's ghost file path and track key; the key reads SceneHash when called, so that must
 * be set first.
 */
#include "ghost/GhostContext.h"

#include "daily/DailyDate.h"
#include "daily/DailySeed.h"
#include "ghost/GhostTrack.h"

namespace GhostContext {
std::string DailyBestPath(const std::string& dataDirectory, int day) {
    return dataDirectory + "/ghosts/daily-" + DailyDate::Text(day) + ".swayghost";
}

uint64_t DailyTrackKey(int day) { return GhostTrackKey(SceneHash, DailySeed::Seed(day), DailySeed::Level(day)); }
}  // namespace GhostContext
