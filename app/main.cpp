// swaystack: the game.
//   swaystack                         the windowed game
//   swaystack --headless [--level N] [--seed S] [--autopilot] [--data-dir DIR]
//   swaystack --screenshot FILE --frames N [--autopilot] [--seed S] [--level N] [--data-dir DIR]
//   swaystack --check-scene FILE
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/CheckScene.h"
#include "app/Headless.h"
#include "app/WindowedGame.h"

namespace {
void Usage() {
    std::fprintf(stderr,
                 "usage: swaystack [--headless] [--autopilot] [--level N] [--seed S] [--data-dir DIR]\n"
                 "                 [--screenshot FILE --frames N] [--scene FILE]\n"
                 "       swaystack --check-scene FILE\n");
}

bool ParseInt(const char* s, long long& out) {
    char* end = nullptr;
    out = std::strtoll(s, &end, 10);
    return end && *end == '\0' && end != s;
}
}  // namespace

int main(int argc, char** argv) {
    HeadlessOptions headless;
    WindowedOptions windowed;
    bool runHeadless = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](const char* what) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "swaystack: %s needs %s\n", a.c_str(), what);
                std::exit(2);
            }
            return argv[++i];
        };
        long long n = 0;
        if (a == "--check-scene") return CheckSceneMain(value("a file"));
        else if (a == "--headless") runHeadless = true;
        else if (a == "--autopilot") headless.autopilot = windowed.autopilot = true;
        else if (a == "--data-dir") headless.dataDirectory = windowed.dataDirectory = value("a directory");
        else if (a == "--scene") headless.scenePath = windowed.scenePath = value("a file");
        else if (a == "--screenshot") windowed.screenshotPath = value("a file");
        else if (a == "--level" || a == "--seed" || a == "--frames") {
            const char* v = value("a number");
            if (!ParseInt(v, n) || n < 0) {
                std::fprintf(stderr, "swaystack: %s expects a non-negative whole number, got \"%s\"\n", a.c_str(), v);
                return 2;
            }
            if (a == "--level") headless.level = windowed.level = static_cast<int>(n);
            else if (a == "--seed") headless.seed = windowed.seed = static_cast<uint64_t>(n);
            else windowed.frames = static_cast<int>(n);
        } else if (a == "--help" || a == "-h") {
            Usage();
            return 0;
        } else {
            std::fprintf(stderr, "swaystack: unknown option \"%s\"\n", a.c_str());
            Usage();
            return 2;
        }
    }
    if (runHeadless) return HeadlessMain(headless);
    return WindowedMain(windowed);
}
