#include "app/ContinuePilot.h"

#include "level/TapToContinueButton.h"
#include "platform/Engine.h"
#include "platform/Ui.h"

void ContinuePilot::BeforeFrame(Engine& e) {
    if (_tapped) {
        // The finger comes up on the next frame, over the next try's screen.
        if (!_lifted) e.feed.Release();
        _lifted = true;
        return;
    }
    SceneObject* button = nullptr;
    UiRect r;
    e.scene.ForEachObject([&](SceneObject& o) {
        if (!button && o.ActiveInHierarchy() && o.Get<TapToContinueButton>() && UiScreenRect(o, e.screenSize, r))
            button = &o;
    });
    _shownFor = button ? _shownFor + 1 : 0;
    if (_shownFor < kShownFrames) return;
    // A finger still down from the run is lifted first: the tap is a press of its own.
    if (e.feed.down) {
        e.feed.Release();
        return;
    }
    e.feed.Press({(r.x0 + r.x1) * 0.5f, (r.y0 + r.y1) * 0.5f});
    _tapped = true;
}
