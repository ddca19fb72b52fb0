// Where the player's data lives. Apart from the SQLite store so that a build
// keeping its settings elsewhere (the browser's storage) still has these.
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/Settings.h"

namespace fs = std::filesystem;

std::string DefaultDataDirectory() {
    // Relative XDG paths are to be ignored, so a stray working directory never
    // decides where the player's progress lives.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/swaystack";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') return std::string(home) + "/.local/share/swaystack";
    return {};
}

bool EnsureDirectory(const std::string& path) {
    if (path.empty()) return false;
    std::error_code ec;
    fs::create_directories(path, ec);
    return fs::is_directory(path, ec);
}
