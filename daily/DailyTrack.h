// DailyTrack: which day's track is in play. The daily track is played apart
// from the level progression: while it is in play the level flow reads its
// level (StoredProgress::SetLevelInPlay) and never raises the stored level,
// and the engine's random stream starts from the day's seed at every scene
// load that builds it (DailyRunKeeper), so every player meets the same track
// on the same UTC day, attempt after attempt, until the menu goes back to the
// levels.
//
// These are class-wide values: they last across scene reloads, and a replay
// keeps them in its header (app/ClassValues.h), so a session that played a
// daily track plays back the same on another day.
#pragma once

#include <cstdint>

class Engine;

namespace DailyTrack {
// The UTC day (days since 1970-01-01) the game takes as today: from the clock
// at launch, or the day asked for on the command line.
inline int Today = 0;
// The day whose track is in play; 0 for none (the progression).
inline int InPlay = 0;
// Ghosts hidden for this program run, whatever the stored setting says.
inline bool GhostsHidden = false;

// Puts the day's track in play and seeds the engine's random stream with the
// day's seed. Call it right before the scene load that builds the track.
void Begin(Engine& engine, int day);
// Back to the progression (the stored level) from the next scene load on.
void End();
inline bool Active() { return InPlay != 0; }
}  // namespace DailyTrack
