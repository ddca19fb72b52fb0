#include "app/DailyLaunch.h"

#include "app/GameSetup.h"
#include "daily/DailyDate.h"
#include "daily/DailySeed.h"
#include "daily/DailyTrack.h"

void SetUpDailyLaunch(GameOptions& g, int dailyDay, bool ghostsHidden) {
    DailyTrack::GhostsHidden = ghostsHidden;
    const int today = static_cast<int>(DailyDate::TodayUtc());
    if (dailyDay > 0) {
        g.seed = DailySeed::Seed(dailyDay);
        g.level = 0;
    }
    // After the class-wide values are reset for a fresh run, before the first scene.
    g.beforeFirstScene = [today, dailyDay](Engine& engine) {
        DailyTrack::Today = dailyDay > 0 ? dailyDay : today;
        if (dailyDay > 0) DailyTrack::Begin(engine, dailyDay);
    };
}
