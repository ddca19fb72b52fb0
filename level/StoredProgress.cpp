/*
 * Raises stored counters by read, clamp and write, so that none wraps past the largest int.
 */
#include "level/StoredProgress.h"

#include <algorithm>
#include <limits>

#include "level/StoredKeys.h"
#include "platform/Settings.h"

namespace StoredProgress {

int SaturatingAdd(int a, int n) {
    constexpr int kMax = std::numeric_limits<int>::max();
    // Compares before adding, since the sum itself could overflow: with a at kMax and n = 1, kMax
    // - 1 is less than a, so kMax comes back.
    return a > kMax - n ? kMax : a + n;
}

int Level(const StoredSettings& settings) { return std::max(1, settings.Read(StoredKeys::CurrentLevel, 1)); }

void AdvanceLevel(StoredSettings& settings) {
    settings.Write(StoredKeys::CurrentLevel, SaturatingAdd(Level(settings), 1));
}

void Add(StoredSettings& settings, const char* key, int defaultValue, int n) {
    settings.Write(key, SaturatingAdd(settings.Read(key, defaultValue), std::max(0, n)));
}

}  // namespace StoredProgress
