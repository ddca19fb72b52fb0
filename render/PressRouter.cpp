/*
 * Sends each pointer event to the ads, the pause state or the game's feed, and decides when
 * pausing is allowed. A Down picks the owner and records it in _captured; the Move and Up that
 * follow obey that choice. Pausing hangs on FindPauseButton, which searches the scene afresh on
 * each call, so the answer follows whatever layers are shown at that moment.
 */
#include "render/PressRouter.h"

#include <algorithm>

#include "platform/Engine.h"
#include "platform/SceneObject.h"
#include "platform/services/LocalAdsSdk.h"
#include "render/Overlays.h"

namespace {

// Depth first, parents before children. An inactive or destroyed object hides its whole subtree,
// while a disabled PauseButton only rules out itself.
const SceneObject* FindIn(const SceneObject& o) {
    if (!o.ActiveSelf() || o.IsDestroyed()) return nullptr;
    if (const auto* b = o.Get<PauseButton>(); b && b->Enabled()) return &o;
    for (const SceneObject* c : o.Children())
        if (c)
            if (const SceneObject* found = FindIn(*c)) return found;
    return nullptr;
}

}  // namespace

bool FullScreenAdShowing(const LocalAdsSdk* ads) {
    return ads && (ads->InterstitialShowing() || ads->RewardedShowing());
}

const SceneObject* FindPauseButton(const Scene& scene) {
    const SceneObject* button = nullptr;
    int buttonOrder = 0, topOrder = 0;
    bool anyCanvas = false;
    for (const SceneObject* root : scene.Roots()) {
        if (!root || root->IsTemplate() || root->IsDestroyed() || !root->ActiveSelf()) continue;
        const Canvas* canvas = root->Get<Canvas>();
        if (!canvas || !canvas->Enabled()) continue;
        // The first canvas sets topOrder directly, since starting from 0 would be wrong when all
        // orders are negative. The scan goes on after a button is found, because a later canvas
        // may lie above it: a button on order 0 under a layer of order 10 is not offered, but
        // equal orders are.
        topOrder = anyCanvas ? std::max(topOrder, canvas->sortOrder) : canvas->sortOrder;
        anyCanvas = true;
        if (button) continue;
        if (const SceneObject* found = FindIn(*root)) {
            button = found;
            buttonOrder = canvas->sortOrder;
        }
    }
    return button && buttonOrder >= topOrder ? button : nullptr;
}

bool PressRouter::PauseControl(const Scene& scene, const LocalAdsSdk* ads, Vec2 screen, UiRect& out) const {
    if (_paused || FullScreenAdShowing(ads)) return false;
    const SceneObject* button = FindPauseButton(scene);
    return button && UiScreenRect(*button, screen, out);
}

bool PressRouter::TogglePause(const Scene& scene, const LocalAdsSdk* ads) {
    // The refusals apply to pausing only; resuming always works.
    if (!_paused && (FullScreenAdShowing(ads) || !FindPauseButton(scene))) return false;
    _paused = !_paused;
    return true;
}

void PressRouter::LoseFocus(Engine& engine, const LocalAdsSdk* ads) {
    Forget(engine);
    if (!_paused && !FullScreenAdShowing(ads) && FindPauseButton(engine.scene)) _paused = true;
}

void PressRouter::Settle(const LocalAdsSdk* ads) {
    if (FullScreenAdShowing(ads)) _paused = false;
}

void PressRouter::Forget(Engine& engine) {
    _captured = false;
    if (engine.feed.pressEdge) {
        // A press the game has not seen yet would wait in the feed through the
        // pause and land on whatever screen comes next: it never arrives.
        engine.feed.pressEdge = engine.feed.releaseEdge = engine.feed.down = false;
        return;
    }
    // The game has already seen this press, so it gets a proper release instead of having it
    // erased.
    if (engine.feed.down) engine.feed.Release();
}

void PressRouter::Route(const PointerEvent& e, Engine& engine, LocalAdsSdk* ads, Vec2 screen) {
    switch (e.kind) {
        case PointerEvent::Kind::Down: {
            // Must come before HandlePress, which may close the interstitial: no ad would then be
            // showing, and a pause from before it would survive.
            Settle(ads);
            UiRect pause;
            if (overlays::HandlePress(ads, e.position, screen)) {
                _captured = true;
            } else if (_paused) {
                _paused = false;
                _captured = true;
            } else if (PauseControl(engine.scene, ads, screen, pause) && pause.Contains(e.position)) {
                _paused = true;
                _captured = true;
                // The control clicks as every other button does (sound only: the run is not touched).
                if (engine.sound) engine.sound->Play(SoundCue::ButtonPressed, 0);
            } else {
                _captured = false;
                engine.feed.Press(e.position);
            }
            break;
        }
        case PointerEvent::Kind::Move:
            if (!_captured) engine.feed.MoveTo(e.position);
            break;
        case PointerEvent::Kind::Up:
            if (_captured) {
                // The game never saw this press, so its feed gets no release.
                _captured = false;
            } else if (engine.feed.down) {
                // Moves first, so the release happens where the pointer lifted. After Forget the
                // feed is no longer down, and a late Up does nothing.
                engine.feed.MoveTo(e.position);
                engine.feed.Release();
            }
            break;
        case PointerEvent::Kind::None:
            break;
    }
}
