/*
 * Turns each game-started report into a line of JSON with a millisecond timestamp and appends it
 * to a file that is opened and closed within the call. An empty data directory leaves the path
 * empty, which switches recording off.
 */
#include "platform/services/FileAnalytics.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>

#include "platform/Log.h"
#include "platform/Settings.h"

FileAnalytics::FileAnalytics(const std::string& dataDirectory, DeviceLog* log)
    : _path(dataDirectory.empty() ? std::string() : dataDirectory + "/analytics.jsonl"), _log(log) {}

void FileAnalytics::GameStarted(const std::string& level) {
    if (_path.empty()) return;  // no data directory: nothing is kept
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    nlohmann::json record = {
        {"event", "GameStarted"},
        {"level", level},
        {"time", std::chrono::duration_cast<std::chrono::milliseconds>(now).count()},
    };
    const std::string line = record.dump() + "\n";

    const std::string dir = _path.substr(0, _path.rfind('/'));
    // The directory must exist first, since fopen creates the file but not its folders.
    std::FILE* f = EnsureDirectory(dir) ? std::fopen(_path.c_str(), "a") : nullptr;
    bool ok = f != nullptr;
    if (f) {
        ok = std::fwrite(line.data(), 1, line.size(), f) == line.size();
        // The call stands left of && so that the flush and the close still run after a short
        // write.
        ok = std::fflush(f) == 0 && ok;
        ok = std::fclose(f) == 0 && ok;
    }
    if (!ok && !_warned && _log) {
        _warned = true;  // one line is enough; the game goes on either way
        _log->Write("analytics: cannot write " + _path + ": " + std::strerror(errno));
    }
}
