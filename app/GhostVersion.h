// The simulation version a ghost records and must match to be shown: a
// ghost of another simulation would run through a track that now plays
// differently.
#pragma once

#include <cstdint>

uint32_t GhostSimulationVersion();
