/*
 * Reads and raises the stored counters within int range, with a level held in memory standing in
 * for the stored one while it is above 0.
 */
#include "level/StoredProgress.h"

#include <algorithm>
#include <limits>

#include "level/StoredKeys.h"
#include "platform/Settings.h"

namespace StoredProgress {

int SaturatingAdd(int a, int n) {
    constexpr int kMax = std::numeric_limits<int>::max();
    // Compares before adding, as signed overflow is undefined: kMax - 2 plus 5 gives kMax.
    return a > kMax - n ? kMax : a + n;
}

void SetLevelInPlay(int level) { levelInPlay = std::max(0, level); }
int LevelInPlay() { return levelInPlay; }

int Level(const StoredSettings& settings) {
    if (levelInPlay > 0) return levelInPlay;
    return std::max(1, settings.Read(StoredKeys::CurrentLevel, 1));
}

void AdvanceLevel(StoredSettings& settings) {
    if (levelInPlay > 0) return;
    settings.Write(StoredKeys::CurrentLevel, SaturatingAdd(Level(settings), 1));
}

void Add(StoredSettings& settings, const char* key, int defaultValue, int n) {
    // A negative n counts as 0.
    settings.Write(key, SaturatingAdd(settings.Read(key, defaultValue), std::max(0, n)));
}

}  // namespace StoredProgress
