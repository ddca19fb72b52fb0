// RecordingAnalytics: remembers every report, for tests.
#pragma once

#include <string>
#include <vector>

#include "common/Services.h"

class RecordingAnalytics : public IAnalytics {
public:
    void GameStarted(const std::string& level) override { gameStarted.push_back(level); }
    std::vector<std::string> gameStarted;
};
