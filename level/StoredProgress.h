// The stored progress as the game reads and raises it. The store holds any
// 32-bit value (a hand-edited or old file may hold a level of -5 or a coin total
// of 2147483647); these keep play within what the game can use: the level is
// never below 1, and a counter stops at the largest value the store can hold
// instead of overflowing.
#pragma once

class StoredSettings;

namespace StoredProgress {
// The level to play: stored "CurrentLevel" (default 1), at least 1; while a
// track apart from the progression is in play (the daily track), its level.
int Level(const StoredSettings& settings);
// Stores the level after the one played: Level() + 1, held at the largest
// value. A track apart from the progression leaves the stored level alone.
void AdvanceLevel(StoredSettings& settings);
// A track played apart from the progression: its level (> 0), or 0 for the
// stored level again. Class-wide: it lasts across scene reloads until cleared.
void SetLevelInPlay(int level);
int LevelInPlay();
// The value itself, for the class-wide values a replay keeps (app/ClassValues.h).
inline int levelInPlay = 0;
// Stores key's value (read with defaultValue) plus n >= 0, held at the largest value.
void Add(StoredSettings& settings, const char* key, int defaultValue, int n);
// a + n for n >= 0, held at the largest int.
int SaturatingAdd(int a, int n);
}  // namespace StoredProgress
