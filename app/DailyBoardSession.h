// A windowed daily session for the leaderboard plays from a fresh store (as
// the verifiers replay it), apart from the player's own. These carry the
// player's side across: the day's own best ghost lent to the session before
// it starts (shown as "YOUR BEST"), and the session's attempts, best and new
// best ghost kept in the player's store once it ends.
#pragma once

#include <string>

class StoredSettings;

// Copies the player's ghost of the day into the session's data directory (when there is one).
void LendDailyGhost(const std::string& playerDir, const std::string& sessionDir, int day);
// Adds the session's attempts and best finish of the day to the player's
// store, and its ghost when it beat the player's best; false (and `error`)
// when the player's store could not be written.
bool KeepDailySession(const StoredSettings& session, const std::string& sessionDir, const std::string& playerDir,
                      int day, std::string& error);
