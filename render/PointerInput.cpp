/*
 * Reduces SDL's mouse and touch events to one pointer. Held() guards both kinds of press, so a
 * second button or finger cannot start a press during the first, and only the device that started
 * it can end it. Events that don't count come back as Kind::None.
 */
#include "render/PointerInput.h"

namespace {

// Aims at the middle of the mouse's pixel, scales it and flips y. With a 360 x 640 window and a
// 720 x 1280 drawable, (0, 0) becomes (1, 1279). A window size of zero falls back to a scale of 1.
Vec2 FromMouse(int x, int y, Vec2 window, Vec2 drawable) {
    const float sx = window.x > 0 ? drawable.x / window.x : 1.0f;
    const float sy = window.y > 0 ? drawable.y / window.y : 1.0f;
    return {(static_cast<float>(x) + 0.5f) * sx, drawable.y - (static_cast<float>(y) + 0.5f) * sy};
}

// SDL gives touches as fractions of the window with y down: (0.25, 0.25) on 720 x 1280 becomes
// (180, 960).
Vec2 FromTouch(float x, float y, Vec2 drawable) {
    return {x * drawable.x, (1.0f - y) * drawable.y};
}

}  // namespace

PointerEvent PointerInput::Translate(const SDL_Event& e, Vec2 window, Vec2 drawable) {
    PointerEvent out;
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
            // SDL can mirror touches as mouse events; fingers are handled as fingers.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || Held()) break;
            _mouseDown = true;
            out = {PointerEvent::Kind::Down, FromMouse(e.button.x, e.button.y, window, drawable)};
            break;
        case SDL_MOUSEMOTION:
            // Moves pass with no button held too, but not while a finger owns the pointer.
            if (e.motion.which == SDL_TOUCH_MOUSEID || _fingerDown) break;
            out = {PointerEvent::Kind::Move, FromMouse(e.motion.x, e.motion.y, window, drawable)};
            break;
        case SDL_MOUSEBUTTONUP:
            // Without a counted press, as after Reset(), the release is dropped.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !_mouseDown)
                break;
            _mouseDown = false;
            out = {PointerEvent::Kind::Up, FromMouse(e.button.x, e.button.y, window, drawable)};
            break;
        case SDL_FINGERDOWN:
            if (Held()) break;
            _fingerDown = true;
            _touch = e.tfinger.touchId;
            _finger = e.tfinger.fingerId;
            out = {PointerEvent::Kind::Down, FromTouch(e.tfinger.x, e.tfinger.y, drawable)};
            break;
        case SDL_FINGERMOTION:
            if (!_fingerDown || e.tfinger.touchId != _touch || e.tfinger.fingerId != _finger) break;
            out = {PointerEvent::Kind::Move, FromTouch(e.tfinger.x, e.tfinger.y, drawable)};
            break;
        case SDL_FINGERUP:
            if (!_fingerDown || e.tfinger.touchId != _touch || e.tfinger.fingerId != _finger) break;
            _fingerDown = false;
            out = {PointerEvent::Kind::Up, FromTouch(e.tfinger.x, e.tfinger.y, drawable)};
            break;
        default:
            break;
    }
    return out;
}
