// One event of the primary pointer, in drawable pixels from the bottom left:
// what every front end (the SDL window, the browser page) hands to the press
// routing, whatever its own events look like.
#pragma once

#include "common/Math.h"

struct PointerEvent {
    enum class Kind { None, Down, Move, Up };
    Kind kind = Kind::None;
    Vec2 position;
};
