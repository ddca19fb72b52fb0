// The front end's own overlays: the ads stand-in's banner and full-screen ads
// (with the interstitial's close control), and the pause screen. Sizes follow
// the game's reference resolution (720 x 1280) scaled to the window.
#pragma once

#include "common/Math.h"
#include "render/UiDraw.h"

class Font;
class LocalAdsSdk;

struct ScreenRect {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // pixels from the bottom left
    bool Contains(Vec2 p) const { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; }
    bool Overlaps(const ScreenRect& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

namespace overlays {

// Where the ads stand-in draws its banner and the interstitial's close control.
ScreenRect BannerRect(const LocalAdsSdk& sdk, Vec2 screen);
ScreenRect CloseButtonRect(Vec2 screen);

// Appends what the ads stand-in shows now.
void BuildAds(const LocalAdsSdk* sdk, const Font& font, Vec2 screen, UiList& out);
void BuildPause(const Font& font, Vec2 screen, UiList& out);

// A press at p: true when an ad overlay takes it (the game does not see it). A
// press on the interstitial's close control closes the interstitial.
bool HandlePress(LocalAdsSdk* sdk, Vec2 p, Vec2 screen);

}  // namespace overlays
