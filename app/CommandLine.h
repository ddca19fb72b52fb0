// The game's command line: every option, its type and range, and the exit
// codes a caller can rely on. Parsing never exits the process; main() does.
#pragma once

#include <string>

#include "app/ExitCode.h"
#include "app/Headless.h"
#include "app/WindowedGame.h"

struct CommandLine {
    enum class Mode { Window, Headless, CheckScene, Shop, Buy, Exit };
    Mode mode = Mode::Window;
    HeadlessOptions headless;
    WindowedOptions windowed;
    std::string checkScenePath;
    // Mode::Shop and Mode::Buy: the store's directory (empty: the user's) and the item to buy.
    std::string shopDataDirectory;
    std::string buyItem;
    // Mode::Exit: end at once with this code, after printing `out` on stdout
    // (help) and `err` on stderr (what was wrong, with a pointer to --help).
    int exitCode = kExitOk;
    std::string out;
    std::string err;
};

// Reads argv. Numbers are checked against their range before they are used, so
// `--level 4294967297` is refused instead of wrapping to level 1.
CommandLine ParseCommandLine(int argc, const char* const* argv);
