#include "daily/DailySeed.h"

#include "daily/DailyDate.h"

namespace DailySeed {
namespace {
// SplitMix64's finaliser: neighbouring days get unrelated seeds.
uint64_t Mix(uint64_t z) {
    z += 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
constexpr uint64_t kSalt = 0x5357415953544B44ull;  // fixed for the game's lifetime: changing it changes every day
constexpr int kLevelByWeekday[7] = {3, 5, 8, 10, 13, 16, 20};
}  // namespace

uint64_t Seed(int64_t day) {
    const uint64_t s = Mix(static_cast<uint64_t>(day) ^ kSalt);
    return s ? s : 1;
}

int Level(int64_t day) { return kLevelByWeekday[DailyDate::Weekday(day)]; }
}  // namespace DailySeed
