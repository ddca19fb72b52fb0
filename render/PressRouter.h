// Where the window sends the primary pointer and the pause key. In order:
//  1. the ads stand-in's overlays: a full-screen ad takes every press (its
//     close control closes an interstitial), a banner takes presses on it;
//  2. while the player has paused, a press anywhere else resumes;
//  3. the pause control the scene offers (a PauseButton) pauses;
//  4. everything else is the game's.
// A press taken by 1-3 keeps the drag that follows from the game too. Pausing
// belongs to the run: it is refused unless the run's pause control is on offer
// (so never over the menu, the finish, the result or the game over), and while
// an interstitial or a rewarded video is up; an ad that comes up while paused
// ends the pause, so the pause screen is never drawn over an ad. Losing the
// focus during the run pauses, and the game stays paused until a press, as on
// a phone.
#pragma once

#include "common/Math.h"
#include "platform/Ui.h"
#include "render/PointerEvent.h"

class Engine;
class LocalAdsSdk;
class Scene;
class SceneObject;

class PressRouter {
public:
    // One pointer event on a screen of the given size (pixels from the bottom left).
    void Route(const PointerEvent& e, Engine& engine, LocalAdsSdk* ads, Vec2 screen);
    // Esc: pauses or resumes. False (nothing changes) when pausing is refused.
    bool TogglePause(const Scene& scene, const LocalAdsSdk* ads);
    // Lets go of a held press without a release (the window lost focus).
    void Forget(Engine& engine);
    // The window or page lost its focus: lets go of the press and, during the
    // run, pauses, so that the focus coming back does not throw the player in.
    void LoseFocus(Engine& engine, const LocalAdsSdk* ads);
    // Call once per frame before drawing: ends the pause under a full-screen ad.
    void Settle(const LocalAdsSdk* ads);

    bool Paused() const { return _paused; }
    // The pause control on offer now, if any: a PauseButton active under an
    // enabled canvas, while not paused and no full-screen ad is up.
    bool PauseControl(const Scene& scene, const LocalAdsSdk* ads, Vec2 screen, UiRect& out) const;

private:
    bool _paused = false;
    bool _captured = false;  // the held press belongs to an overlay, not the game
};

// A full-screen ad (interstitial or rewarded video) is up.
bool FullScreenAdShowing(const LocalAdsSdk* ads);
// The first PauseButton active under an enabled canvas, in scene order, when
// that canvas is the topmost one shown (a finish, result or game-over layer
// drawn over the run's HUD takes the pause away with it).
const SceneObject* FindPauseButton(const Scene& scene);
