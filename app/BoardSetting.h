// BoardSetting: which leaderboard the game plays for and under what name,
// kept in the data directory (leaderboard.json) so that `--server URL
// --player NAME` given once holds for later starts. No file, or an empty
// server: no leaderboard, and the game plays as it always does.
#pragma once

#include <map>
#include <string>

class StoredSettings;

struct BoardSetting {
    std::string server;
    std::string player;
    bool Configured() const { return !server.empty() && !player.empty(); }
};

// The setting kept in `dataDirectory`; a missing file is no setting, a broken
// one is named on stderr and is no setting either (it never stops the game).
BoardSetting LoadBoardSetting(const std::string& dataDirectory);
// The player's own switches (sound, music, haptics, ghosts) as `store` holds
// them: a board run's fresh store starts with them (the verifiers take them,
// and nothing else but the level).
std::map<std::string, int> BoardRunSwitches(const StoredSettings& store);
// Keeps it (whole or not at all); false with a message when it cannot.
bool SaveBoardSetting(const std::string& dataDirectory, const BoardSetting& s, std::string& error);
