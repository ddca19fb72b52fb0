// The ghosts of the day's track: the verifier keeps the ghost of every
// verified daily run (the game's own ghost file, as the game wrote it while
// replaying the run) in the same transaction as its verdict, and a player
// starting the day's track fetches the day's best and the run just above
// their own best, to race them.
#pragma once

#include <cstdint>
#include <string>

#include "server/BoardStore.h"

// The most a kept ghost may weigh (a level's ghost is a few kilobytes).
constexpr size_t kMaxGhostBytes = 256 * 1024;

// Stores a run's ghost (inside the verdict's transaction); false, storing
// nothing, when it is empty or over kMaxGhostBytes.
bool KeepGhost(PgConnection& db, const std::string& runId, const std::string& ghost);

// GET /v1/daily/{date}/ghosts?player=NAME: the day's best run with a ghost and
// the run just above the player's best that day (null when the player has no
// verified run that day or is the day's best), each with its player, score,
// height, run id and the ghost file in base64. An empty player asks for the
// day's best alone.
Answer DailyGhosts(PgConnection& db, const std::string& date, const std::string& player);
