// The windowed game (and its screenshot mode). Play is always recorded: the
// replays of the last and the best run are kept in the data directory
// (app/RunKeeper.h); --record also streams the session to a file of your own.
// A screenshot run that records gets the real frame times, so what it keeps is
// a windowed run as it happened.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/PilotKind.h"

struct WindowedOptions {
    std::string screenshotPath;  // non-empty: run `frames` frames, save a PNG, quit
    int frames = 0;
    std::vector<int> alsoAtFrames;  // earlier frames saved as FILE-<frame>.png in the same run
    bool autopilot = false;  // the same as pilot = Autopilot
    PilotKind pilot = PilotKind::None;
    uint64_t seed = 0;
    int level = 0;
    std::string dataDirectory;
    std::string scenePath;
    int dailyDay = 0;           // > 0: the daily track of this UTC day (days since 1970-01-01)
    bool ghostsHidden = false;  // no ghosts this run, whatever the stored setting says
    std::string recordPath;  // non-empty: the session is recorded there as it goes
    bool mute = false;       // no sound this run
    std::string replayPath;  // non-empty: plays this replay back (pause with Esc, speed with the arrow keys)
    bool panel = false;  // the tuning panel open from the start
    // The leaderboard to play for (kept in the data directory for later starts).
    std::string server;
    std::string player;
    int width = 720;     // the window's size (a replay brings its own)
    int height = 1280;
};

int WindowedMain(const WindowedOptions& options);
