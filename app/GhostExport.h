// Writes the ghost of a daily run just played (or replayed) headless: the
// last attempt's poses as the daily track's keeper recorded them, fixed step
// by fixed step, under a name of the caller's. It is how the verifier of a
// leaderboard makes the ghost of a run it has verified, with the game's own
// code: `swaystack --headless --replay RUN --ghost-out FILE --ghost-name NAME`.
#pragma once

#include <string>

// A name as a ghost may carry it: control characters become spaces, cut to the ghost's limit.
std::string GhostName(const std::string& name);
// False with a reason when no daily attempt was recorded or the file cannot be written.
bool WriteRunGhost(const std::string& path, const std::string& name, int score, int height, std::string& error);
