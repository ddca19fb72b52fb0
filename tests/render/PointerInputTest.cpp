/*
 * Feeds hand-made SDL events to a PointerInput and checks which pointer event comes out and where.
 * Each Translate call depends on the ones before it, since the object remembers which mouse press
 * or finger is being held. The order of events within a test is therefore part of what it checks.
 */
#include <gtest/gtest.h>

#include "render/PointerInput.h"

namespace {

// A high-DPI window: 360 x 640 in SDL's units, 720 x 1280 pixels.
const Vec2 kWindow{360, 640}, kDrawable{720, 1280};

// SDL_Event is a union, so the coordinates must go into the member that matches the type: motion
// for moves, button for presses and releases.
SDL_Event Mouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
        e.motion.which = which;
    } else {
        e.button.x = x;
        e.button.y = y;
        e.button.button = button;
        e.button.which = which;
    }
    return e;
}

// SDL gives finger positions as fractions of the window from its top left, not in window units as
// for the mouse.
SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

TEST(PointerInputTest, MouseDragBecomesPixelsFromTheBottomLeft) {
    PointerInput in;
    PointerEvent down = in.Translate(Mouse(SDL_MOUSEBUTTONDOWN, 0, 0), kWindow, kDrawable);
    EXPECT_EQ(down.kind, PointerEvent::Kind::Down);
    // The centre of the unit is taken before scaling by 2: (0 + 0.5) * 2 = 1 across, and 1280 - 1
    // = 1279 up. Likewise (180, 320) gives 361 and 1280 - 641 = 639.
    EXPECT_NEAR(down.position.x, 1, 1e-3f);
    EXPECT_NEAR(down.position.y, 1279, 1e-3f);  // the top of the window
    PointerEvent move = in.Translate(Mouse(SDL_MOUSEMOTION, 180, 320), kWindow, kDrawable);
    EXPECT_EQ(move.kind, PointerEvent::Kind::Move);
    EXPECT_NEAR(move.position.x, 361, 1e-3f);
    EXPECT_NEAR(move.position.y, 639, 1e-3f);
    EXPECT_EQ(in.Translate(Mouse(SDL_MOUSEBUTTONUP, 180, 320), kWindow, kDrawable).kind,
              PointerEvent::Kind::Up);
    EXPECT_FALSE(in.Held());
}

TEST(PointerInputTest, OnlyTheLeftButtonAndRealMousePress) {
    PointerInput in;
    EXPECT_EQ(in.Translate(Mouse(SDL_MOUSEBUTTONDOWN, 5, 5, SDL_BUTTON_RIGHT), kWindow, kDrawable).kind,
              PointerEvent::Kind::None);
    // SDL_TOUCH_MOUSEID marks mouse events that SDL makes up from touches. The finger events
    // already report that touch, so taking both would press twice.
    EXPECT_EQ(
        in.Translate(Mouse(SDL_MOUSEBUTTONDOWN, 5, 5, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID), kWindow, kDrawable)
            .kind,
        PointerEvent::Kind::None);
    EXPECT_EQ(in.Translate(Mouse(SDL_MOUSEBUTTONUP, 5, 5), kWindow, kDrawable).kind, PointerEvent::Kind::None)
        << "a release without a press is not a release";
}

TEST(PointerInputTest, TheFirstFingerIsThePointerUntilItLifts) {
    PointerInput in;
    PointerEvent down = in.Translate(Finger(SDL_FINGERDOWN, 7, 0.25f, 0.75f), kWindow, kDrawable);
    EXPECT_EQ(down.kind, PointerEvent::Kind::Down);
    // 0.25 * 720 = 180, and with y flipped (1 - 0.75) * 1280 = 320.
    EXPECT_NEAR(down.position.x, 180, 1e-3f);
    EXPECT_NEAR(down.position.y, 320, 1e-3f);
    EXPECT_EQ(in.Translate(Finger(SDL_FINGERDOWN, 8, 0.9f, 0.1f), kWindow, kDrawable).kind,
              PointerEvent::Kind::None);
    EXPECT_EQ(in.Translate(Finger(SDL_FINGERMOTION, 8, 0.9f, 0.1f), kWindow, kDrawable).kind,
              PointerEvent::Kind::None);
    EXPECT_EQ(in.Translate(Mouse(SDL_MOUSEBUTTONDOWN, 1, 1), kWindow, kDrawable).kind,
              PointerEvent::Kind::None);
    EXPECT_EQ(in.Translate(Finger(SDL_FINGERMOTION, 7, 0.5f, 0.5f), kWindow, kDrawable).kind,
              PointerEvent::Kind::Move);
    EXPECT_EQ(in.Translate(Finger(SDL_FINGERUP, 8, 0.9f, 0.1f), kWindow, kDrawable).kind,
              PointerEvent::Kind::None);
    EXPECT_EQ(in.Translate(Finger(SDL_FINGERUP, 7, 0.5f, 0.5f), kWindow, kDrawable).kind,
              PointerEvent::Kind::Up);
    // Finger 8 needs a new press to become the pointer; its earlier one was ignored while finger 7
    // was held.
    EXPECT_EQ(in.Translate(Finger(SDL_FINGERDOWN, 8, 0.9f, 0.1f), kWindow, kDrawable).kind,
              PointerEvent::Kind::Down);
}

TEST(PointerInputTest, AfterAResetTheNextPressCounts) {
    PointerInput in;
    in.Translate(Mouse(SDL_MOUSEBUTTONDOWN, 5, 5), kWindow, kDrawable);
    in.Reset();  // the button came up in another window
    EXPECT_FALSE(in.Held());
    EXPECT_EQ(in.Translate(Finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f), kWindow, kDrawable).kind,
              PointerEvent::Kind::Down);
}

}  // namespace
