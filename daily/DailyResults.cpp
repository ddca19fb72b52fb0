#include "daily/DailyResults.h"

#include <algorithm>

#include "level/StoredProgress.h"
#include "platform/Settings.h"

namespace DailyResults {
namespace {
// An attempt count of 0 with a stored best of -1 never happens, so -1 marks "no finish yet".
constexpr int kNoFinish = -1;

// Moves the stored day forward to `day`, carrying the streak over when it is the next day.
void StartDay(StoredSettings& s, int day) {
    const int stored = s.Read(DailyKeys::Day, 0);
    if (stored == day) return;
    const int streak = s.Read(DailyKeys::Streak, 0);
    s.Write(DailyKeys::Streak, stored != 0 && stored == day - 1 ? StoredProgress::SaturatingAdd(streak, 1) : 1);
    s.Write(DailyKeys::Day, day);
    s.Write(DailyKeys::Attempts, 0);
    s.Write(DailyKeys::BestScore, kNoFinish);
    s.Write(DailyKeys::BestHeight, 0);
}
}  // namespace

DailyStanding Read(const StoredSettings& s, int today) {
    DailyStanding r;
    const int day = s.Read(DailyKeys::Day, 0);
    if (day != 0 && (day == today || day == today - 1)) r.streak = std::max(0, s.Read(DailyKeys::Streak, 0));
    if (day != today || day == 0) return r;
    r.attempts = std::max(0, s.Read(DailyKeys::Attempts, 0));
    const int best = s.Read(DailyKeys::BestScore, kNoFinish);
    r.finished = best >= 0;
    r.bestScore = std::max(0, best);
    r.bestHeight = std::max(0, s.Read(DailyKeys::BestHeight, 0));
    return r;
}

void RecordAttempt(StoredSettings& s, int day) {
    // A day before the stored one (an old track asked for by date) counts nowhere.
    if (day < s.Read(DailyKeys::Day, 0)) return;
    StartDay(s, day);
    StoredProgress::Add(s, DailyKeys::Attempts, 0, 1);
}

bool RecordFinish(StoredSettings& s, int day, int score, int height) {
    if (day != s.Read(DailyKeys::Day, 0)) return false;
    score = std::max(0, score);
    if (height > s.Read(DailyKeys::BestHeight, 0)) s.Write(DailyKeys::BestHeight, height);
    if (score <= s.Read(DailyKeys::BestScore, kNoFinish)) return false;
    s.Write(DailyKeys::BestScore, score);
    return true;
}
}  // namespace DailyResults
