// WornLook: the colours the player's bought items are drawn in — the runner's
// outfit and the boxes' skin. The game fills it from the settings store (and
// while the shop previews an item); the front ends only read it. Like the
// ghosts, it is drawing alone: nothing a run computes reads it.
#pragma once

#include "common/Math.h"

struct WornLook {
    bool outfit = false;  // false: the runner's own colours
    Color outfitMain;     // shirt
    Color outfitAccent;   // trousers
    bool boxSkin = false; // false: the boxes' own colours
    Color boxMain;        // a box's faces
    // The share of a box's own colour that shows through the skin (fever glows, flashes).
    static constexpr float kOwnColourKept = 0.3f;
};

// The one look the game fills and the front ends draw (the engine's main thread only).
inline WornLook& ShownLook() {
    static WornLook look;
    return look;
}
