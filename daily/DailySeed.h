// Which track a day gets: its random seed and its level. Both come from the
// day number alone by integer arithmetic, so every machine, build and time
// zone plays the same track on the same UTC day.
#pragma once

#include <cstdint>

namespace DailySeed {
// The engine's random seed for the day's track (never 0: 0 means "from the clock").
uint64_t Seed(int64_t day);
// The level whose rules the day's track plays by: it climbs through the week,
// an easy Monday to a hard Sunday, so a player meets every kind of day.
int Level(int64_t day);
}  // namespace DailySeed
