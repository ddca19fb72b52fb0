/*
 * Carries one day's daily track data between two data directories around a session. Before play,
 * the player's best ghost of the day is copied into the session's directory. Afterwards the
 * session's standing is read and added to the player's store under that directory's lock, and the
 * session's ghost follows only if its finish beat the stored best.
 */
#include "app/DailyBoardSession.h"

#include <filesystem>

#include "daily/DailyResults.h"
#include "ghost/GhostContext.h"
#include "ghost/GhostTrack.h"
#include "platform/InstanceLock.h"
#include "platform/Settings.h"

namespace {
// Whole or not at all: through GhostTrack's own checked read and atomic write.
bool CopyGhost(const std::string& from, const std::string& to, std::string& error) {
    GhostTrack t;
    if (!LoadGhost(from, t, error)) return false;
    std::error_code ec;
    // The error code is dropped: if the directory is still missing, SaveGhost fails and gives the
    // reason.
    std::filesystem::create_directories(std::filesystem::path(to).parent_path(), ec);
    return SaveGhost(t, to, error);
}
}  // namespace

void LendDailyGhost(const std::string& playerDir, const std::string& sessionDir, int day) {
    const std::string from = GhostContext::DailyBestPath(playerDir, day);
    std::error_code ec;
    if (!std::filesystem::exists(from, ec)) return;
    // A ghost that fails to copy is not reported; the session then starts without one.
    std::string error;
    CopyGhost(from, GhostContext::DailyBestPath(sessionDir, day), error);
}

bool KeepDailySession(const StoredSettings& session, const std::string& sessionDir, const std::string& playerDir,
                      int day, std::string& error) {
    const DailyStanding played = DailyResults::Read(session, day);
    if (played.attempts == 0) return true;
    // Declared before `player`, so it is released after it: the store writes as it closes, and
    // that must still happen under the lock.
    InstanceLock lock(playerDir);
    if (lock.HeldByAnother()) {
        error = "the day's attempts were not kept: another game is using " + playerDir;
        return false;
    }
    StoredSettings player(playerDir + "/settings.db");
    // Attempts are added one by one on top of those already stored: 3 in the session make 3 calls.
    for (int i = 0; i < played.attempts; ++i) DailyResults::RecordAttempt(player, day);
    bool beaten = false;
    if (played.finished) beaten = DailyResults::RecordFinish(player, day, played.bestScore, played.bestHeight);
    // The store writes them as it closes (it waits for a busy file, and keeps nothing half written).
    if (beaten) {
        const std::string ghost = GhostContext::DailyBestPath(sessionDir, day);
        std::error_code ec;
        if (std::filesystem::exists(ghost, ec) && !CopyGhost(ghost, GhostContext::DailyBestPath(playerDir, day), error))
            return false;
    }
    return true;
}
