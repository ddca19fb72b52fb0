// GhostSampler: reads the poses a ghost keeps from the running game — the
// character and its tower's boxes — without touching anything.
#pragma once

#include <cstdint>

#include "platform/GhostFigures.h"

class Global;

namespace GhostSampler {
// The character's pose and up to `capacity` tower boxes (bottom first);
// false when the scene has no character.
bool Sample(const Global& global, GhostPose& runner, GhostPose* boxes, uint32_t capacity, uint32_t& count);
}  // namespace GhostSampler
