#include "app/GhostVersion.h"

// Raised whenever a change makes the same input play differently (the state
// hash of a recorded run changes).
uint32_t GhostSimulationVersion() { return 1; }
