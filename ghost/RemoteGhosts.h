// RemoteGhosts: ghosts of a day's track fetched from a leaderboard (the day's
// best and the run just above the player's), handed from the fetching thread
// to the game. The game polls Generation() each frame (one atomic read) and
// takes the set only when it changed; the set is shared, never copied, and
// never changes once offered. Nothing here is part of a run's state.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "ghost/GhostTrack.h"

struct RemoteGhostSet {
    int day = 0;                     // the daily track they were run on (days since 1970-01-01)
    std::vector<GhostTrack> tracks;  // named as they are shown: "THE DAY'S BEST", a player's name
};

namespace RemoteGhosts {
// The label of the day's best run.
inline constexpr const char* kDaysBest = "THE DAY'S BEST";
// Replaces the set (any thread).
void Offer(std::shared_ptr<const RemoteGhostSet> set);
// Drops any set (a new session, or a game without a board).
void Clear();
// Bumped by every Offer and Clear.
uint32_t Generation();
// The set offered last (or null).
std::shared_ptr<const RemoteGhostSet> Current();
}  // namespace RemoteGhosts
