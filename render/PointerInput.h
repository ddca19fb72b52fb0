// The primary pointer from SDL events: the left mouse button, or the first
// finger of a touch (later fingers are ignored until it lifts). Positions are
// drawable pixels from the bottom left, as the engine's input expects.
#pragma once

#include <SDL2/SDL.h>

#include "render/PointerEvent.h"

class PointerInput {
public:
    // window: the window's size in SDL's units (mouse coordinates); drawable:
    // its size in pixels (they differ on high-DPI screens).
    PointerEvent Translate(const SDL_Event& e, Vec2 window, Vec2 drawable);
    bool Held() const { return _mouseDown || _fingerDown; }
    // Forgets a held button or finger (the window lost focus while it was down).
    void Reset() { _mouseDown = _fingerDown = false; }

private:
    bool _mouseDown = false;
    bool _fingerDown = false;
    SDL_TouchID _touch = 0;
    SDL_FingerID _finger = 0;
};
