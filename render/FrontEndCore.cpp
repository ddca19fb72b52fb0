#include "render/FrontEndCore.h"

#include <cstdio>

#include "platform/Engine.h"
#include "platform/services/LocalAdsSdk.h"
#include "render/Overlays.h"

FrontEndCore::FrontEndCore(Engine& engine) : _engine(engine), _builder(&_font) {}

bool FrontEndCore::Init(std::string& error, DeviceLog* glLog) {
    return LoadFont(error) && _renderer.Init(_font, error, glLog);
}

bool FrontEndCore::LoadFont(std::string& error) {
    return _font.Load(kDefaultFontPath, error);
}

void FrontEndCore::ChooseQuality(bool steadyPictures, bool presentationSynced) {
    StoredSettings* store = _engine.settings.get();
    const int chosen = ChosenQuality(store ? store->Read(kQualitySettingKey, kQualityAuto) : kQualityAuto);
    _storeSettled = chosen == kQualityAuto && !steadyPictures && store;
    if (chosen == kQualityAuto && steadyPictures) {
        _quality = QualityGovernor(kTopQuality);
    } else {
        _storedSettled = store ? store->Read(kSettledQualitySettingKey, -1) : -1;
        const bool known = _storedSettled >= 0 && _storedSettled <= kTopQuality;
        _quality = QualityGovernor(chosen, known ? _storedSettled : kFirstStartQuality);
        // Where this display settled last time may be more than it can hold now.
        _quality.SetStartUnproven(known && _storedSettled > kFirstStartQuality);
    }
    _quality.SetPresentationSynced(presentationSynced);
}

void FrontEndCore::WarmUp(Vec2 drawable) {
    _renderer.SetQuality(QualityFor(_quality.Level()));
    _renderer.WarmUp(static_cast<int>(drawable.x), static_cast<int>(drawable.y));
}

bool FrontEndCore::JudgeFrame(double seconds, double budget) {
    const bool changed = _quality.AddFrame(seconds, budget);
    // Once a window of frames was judged, the level it holds is where this
    // display settles, whether it changed or not.
    if (_storeSettled && _quality.LastMedian() > 0 && _storedSettled != _quality.Level()) {
        _storedSettled = _quality.Level();
        _engine.settings->Write(kSettledQualitySettingKey, _storedSettled);
    }
    return changed;
}

void FrontEndCore::FrameShown(double interval, double work) {
    _frameStats.AddFrame(interval, work);
    if (_shownSeconds >= 1.0) return;
    // A frame reaches the screen when its work is done, so the time from one
    // frame on screen to the next is the interval between their starts, less
    // the last one's work, plus this one's. The second runs from the first
    // frame on screen: the start-up before it (the window opening, the first
    // draw's shader compiles) showed nothing.
    const double sinceLast = interval - _lastWork + work;
    _lastWork = work;
    if (_shownFrames == 0) {
        _shownFrames = 1;
        return;
    }
    _shownSeconds += sinceLast;
    if (_shownSeconds < 1.0) {
        ++_shownFrames;
        return;
    }
    char line[128];
    std::snprintf(
        line, sizeof line,
        "render: the first second from the first frame on screen showed %d frames, at quality level %d of %d",
        _shownFrames, _quality.Level(), kTopQuality);
    _engine.log.Write(line);
}

LocalAdsSdk* FrontEndCore::Ads() const {
    return dynamic_cast<LocalAdsSdk*>(_engine.ads);
}

bool FrontEndCore::Advance(float dt, const Steps& steps, bool standsStill) {
    _router.Settle(Ads());
    _paused = Paused();
    const bool runs = !_paused && !standsStill;
    if (_onHold && runs == _held) {
        _held = !runs;
        _onHold(_held);
    }
    if (!runs) return false;
    if (steps.playback) {
        steps.playback(_engine, dt);
    } else {
        if (steps.before) steps.before(_engine, dt);
        _engine.Frame(dt);
        if (steps.after) steps.after(_engine);
    }
    return true;
}

void FrontEndCore::Compose(Vec2 drawable, float dt, const std::string& status) {
    const int w = static_cast<int>(drawable.x), h = static_cast<int>(drawable.y);
    if (FullScreenAdShowing(Ads())) {
        _frame.Clear();
        _frame.width = w;
        _frame.height = h;
        _frame.sceneHidden = true;
    } else {
        _builder.Build(_engine, w, h, dt, _frame);
    }
    overlays::OverlayState state;
    state.ads = Ads();
    state.paused = _paused;
    state.pauseControl = _router.PauseControl(_engine.scene, Ads(), drawable, state.pauseRect);
    overlays::BuildAll(_font, drawable, state, _frame.overlayUi);
    if (_engine.debug.enabled) _frameStats.Build(_font, drawable, _quality, _renderer.Stats(), _frame.overlayUi);
    if (!status.empty()) overlays::BuildStatus(_font, drawable, status, _frame.overlayUi);
}

void FrontEndCore::Draw(Vec2 drawable, float dt, const std::string& status) {
    Compose(drawable, dt, status);
    _renderer.SetQuality(QualityFor(_quality.Level()));
    _renderer.Draw(_frame);
}

void FrontEndCore::Route(const PointerEvent& e, Vec2 drawable) {
    _router.Route(e, _engine, Ads(), drawable);
}

void FrontEndCore::TogglePause() {
    _router.TogglePause(_engine.scene, Ads());  // refused outside the run and under a full-screen ad
}

void FrontEndCore::ToggleDebugLines() {
    _engine.debug.enabled = !_engine.debug.enabled;
}

void FrontEndCore::LetGo() {
    _router.Forget(_engine);
}

bool FrontEndCore::SetFocus(bool focused, bool toGame) {
    if (_focusPaused == !focused) return false;
    _focusPaused = !focused;
    // During the run the game stays paused after the focus comes back, until a press.
    if (!focused && toGame) _router.LoseFocus(_engine, Ads());
    if (toGame) _engine.SetApplicationPaused(!focused);
    return true;
}
