// The windowed game (and its screenshot mode).
#pragma once

#include <cstdint>
#include <string>

struct WindowedOptions {
    std::string screenshotPath;  // non-empty: run `frames` frames, save a PNG, quit
    int frames = 0;
    bool autopilot = false;
    uint64_t seed = 0;
    int level = 0;
    std::string dataDirectory;
    std::string scenePath;
};

int WindowedMain(const WindowedOptions& options);
