// The front end's own overlays: the ads stand-in's banner and full-screen ads
// (with the interstitial's close control), and the pause screen. Sizes follow
// the game's reference resolution (720 x 1280) scaled to the window.
#pragma once

#include <string>

#include "common/Math.h"
#include "platform/Ui.h"
#include "render/UiDraw.h"

class Font;
class LocalAdsSdk;

using ScreenRect = UiRect;  // pixels from the bottom left

namespace overlays {

// Where the ads stand-in draws its banner and the interstitial's close control.
ScreenRect BannerRect(const LocalAdsSdk& sdk, Vec2 screen);
ScreenRect CloseButtonRect(Vec2 screen);

// Appends what the ads stand-in shows now.
void BuildAds(const LocalAdsSdk* sdk, const Font& font, Vec2 screen, UiList& out);
// The pause screen: a dim over the whole window, "PAUSED" and how to resume.
void BuildPause(const Font& font, Vec2 screen, UiList& out);
// The pause control: a round button with two bars, filling the rectangle.
void BuildPauseButton(const ScreenRect& at, UiList& out);

// Everything the window draws over the game, in order: the pause control
// (when offered), the pause screen (when paused and no full-screen ad is up,
// so "PAUSED" never covers an ad), then the ads.
struct OverlayState {
    const LocalAdsSdk* ads = nullptr;
    bool paused = false;
    bool pauseControl = false;
    ScreenRect pauseRect;
};
void BuildAll(const Font& font, Vec2 screen, const OverlayState& state, UiList& out);
// A strip along the top of the screen with one line of text (replay playback).
void BuildStatus(const Font& font, Vec2 screen, const std::string& text, UiList& out);

// A press at p: true when an ad overlay takes it (the game does not see it). A
// press on the interstitial's close control closes the interstitial.
bool HandlePress(LocalAdsSdk* sdk, Vec2 p, Vec2 screen);

}  // namespace overlays
