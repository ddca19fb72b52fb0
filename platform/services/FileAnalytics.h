// FileAnalytics: the analytics SDK kept on the device. Each game-started
// report is appended as one JSON line to <data dir>/analytics.jsonl and
// flushed before the call returns. A file that cannot be written loses only
// the report, with one clear log line; the game goes on.
#pragma once

#include <string>

#include "common/Services.h"

class DeviceLog;

class FileAnalytics : public IAnalytics {
public:
    explicit FileAnalytics(const std::string& dataDirectory, DeviceLog* log = nullptr);

    void GameStarted(const std::string& level) override;

    const std::string& Path() const { return _path; }

private:
    std::string _path;
    DeviceLog* _log;
    bool _warned = false;
};
