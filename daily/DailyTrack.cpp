/*
 * Begin sets the day, its level and the random seed together; End clears the first two and leaves
 * the random stream alone.
 */
#include "daily/DailyTrack.h"

#include "daily/DailySeed.h"
#include "level/StoredProgress.h"
#include "platform/Engine.h"

namespace DailyTrack {
void Begin(Engine& engine, int day) {
    InPlay = day;
    StoredProgress::SetLevelInPlay(DailySeed::Level(day));
    engine.random.Seed(DailySeed::Seed(day));
}

void End() {
    InPlay = 0;
    StoredProgress::SetLevelInPlay(0);
}
}  // namespace DailyTrack
