// Exit codes of the swaystack executable (the README lists them too).
#pragma once

enum ExitCode : int {
    kExitOk = 0,
    kExitBadInput = 2,   // a bad option or value, or a scene file that fails its check
    kExitNoDisplay = 3,  // the windowed game was asked for where there is no window
    kExitWindowFailed = 4,  // a display is there but the window or its GL context failed
    kExitScreenshotFailed = 5,  // the screenshot could not be written
    // A replay that cannot be read, was made on another simulation version or on
    // other scene content; or a --record file that cannot be written.
    kExitReplayRefused = 6,
    kExitReplayDiverged = 7,  // a headless replay ended in another state than the recorded one
    // Another game is running on the same data directory (one game per data
    // directory: two would save over each other's progress).
    kExitDataDirectoryInUse = 8,
    kExitNotEnoughCoins = 9,     // --buy: the stored coins do not reach the item's price
    kExitStoreUnavailable = 10,  // --buy: the settings store cannot keep a purchase now
};
