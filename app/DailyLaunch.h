// How a launch meets the daily track: the day the game takes as today (the
// UTC clock's), and, when a day is asked for, its track in play from the first
// scene on (its seed and level; the stored level is left alone).
#pragma once

struct GameOptions;

// dailyDay > 0: play that day's track. Not for replays, which bring their own.
void SetUpDailyLaunch(GameOptions& options, int dailyDay, bool ghostsHidden);
