// DailyResults: what the player did on the daily track, kept in the settings
// store beside the progress: the day last played, its attempts, its best
// score and height (of finished runs), and the streak of consecutive days
// played. A new day starts its attempts and bests from zero; a day missed
// starts the streak again.
#pragma once

class StoredSettings;

namespace DailyKeys {
inline constexpr const char* Day = "DailyDay";              // the day the attempts and bests belong to
inline constexpr const char* Attempts = "DailyAttempts";
inline constexpr const char* BestScore = "DailyBestScore";
inline constexpr const char* BestHeight = "DailyBestHeight";
inline constexpr const char* Streak = "DailyStreak";        // consecutive days played, up to DailyDay
}  // namespace DailyKeys

struct DailyStanding {
    int attempts = 0;
    int bestScore = 0;
    int bestHeight = 0;
    int streak = 0;       // still running: the last day played is today or yesterday
    bool finished = false;  // a finished run today (so bestScore is a real result)
};

namespace DailyResults {
// Today's standing as stored (nothing from another day counts as today's).
DailyStanding Read(const StoredSettings& settings, int today);
// An attempt on `day` began.
void RecordAttempt(StoredSettings& settings, int day);
// An attempt on `day` finished with this score and height; true when it beat
// the day's best score (the first finish of a day always does).
bool RecordFinish(StoredSettings& settings, int day, int score, int height);
}  // namespace DailyResults
