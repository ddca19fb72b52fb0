// FrontEndCore: the part of the game's front end that every platform shares:
// the desktop window (render/Window.cpp) and the browser page
// (web/WebFrontEnd.cpp) each own one and supply only what differs: the window
// or canvas and its GL context, where presses and keys come from, the clock,
// and presenting the drawn frame.
//
// It holds the font, the renderer and the frame it composes; the press routing
// (ads, the pause control and the pause screen, then the game); the pause that
// losing focus brings; the render quality governor and the level it settled
// at (kept in the store, so the next start begins there); the frame-rate line
// of the debug overlay. Once per displayed frame the platform calls Advance
// (which steps the game unless it stands still), then Draw (which composes the
// scene and every overlay and draws them into the window's framebuffer), and
// after presenting, JudgeFrame and FrameShown with what the frame cost.
//
// Under a full-screen ad nothing of the game is composed or drawn: the player
// sees only the ad, so the frame is the overlays alone.
//
// New screens, world drawing and overlays go here (or into FrameBuilder and
// Overlays, which this calls), so both platforms get them at once.
#pragma once

#include <functional>
#include <string>

#include "common/Math.h"
#include "render/Font.h"
#include "render/FrameBuilder.h"
#include "render/FrameStats.h"
#include "render/GlRenderer.h"
#include "render/PointerEvent.h"
#include "render/PressRouter.h"
#include "render/RenderQuality.h"

class DeviceLog;
class Engine;
class LocalAdsSdk;

class FrontEndCore {
public:
    // What a displayed frame does with the game when it runs. Unset members do nothing.
    struct Steps {
        // Right before the engine's frame, with the step it gets (pilots, recording, sound).
        std::function<void(Engine&, float dt)> before;
        // Right after the engine's frame (recording).
        std::function<void(Engine&)> after;
        // Replay playback: when set it runs the recorded frames due in place of
        // the engine frame (and before and after are not called).
        std::function<void(Engine&, float realDt)> playback;
    };

    explicit FrontEndCore(Engine& engine);
    FrontEndCore(const FrontEndCore&) = delete;
    FrontEndCore& operator=(const FrontEndCore&) = delete;

    // With the GL context current: loads the font and the renderer's shaders.
    // False with the reason in error. glLog, when given, hears GL errors.
    bool Init(std::string& error, DeviceLog* glLog = nullptr);
    // The font alone (what Compose needs; Init loads it too).
    bool LoadFont(std::string& error);

    // Picks the render quality: the fixed level the store or the environment
    // asks for, else automatic, starting from the level the governor settled
    // at last time (kSettledQualitySettingKey), or from kFirstStartQuality on a
    // first start. steadyPictures: the frames are pictures that must not
    // depend on the machine (a screenshot run, a fixed-step page), so
    // automatic means the top level, kept. presentationSynced: the display's
    // vertical sync paces the frames (see QualityGovernor).
    void ChooseQuality(bool steadyPictures, bool presentationSynced);
    // With the quality chosen and before the first frame shows: draws a
    // made-up frame at the drawable size, so that the driver's first-draw
    // work (shader compiles) is done before the player sees anything.
    void WarmUp(Vec2 drawable);
    // Judges one displayed frame for the quality governor (see
    // QualityGovernor::AddFrame). True when the level changed; the platform
    // says so in the log in its own terms. Once a window was judged, the level
    // is kept in the store as the settled one.
    bool JudgeFrame(double seconds, double budget);
    const QualityGovernor& Quality() const { return _quality; }

    // Told when the game starts standing still (paused, away, held by a tool)
    // and when it goes on, before that frame's step.
    void SetHoldListener(std::function<void(bool held)> onHold) { _onHold = std::move(onHold); }

    // One displayed frame's game step: settles the pause under an ad, then,
    // unless the game is paused or standsStill (a tool holds it, no time
    // passed), runs `steps` with dt. True when the game ran.
    bool Advance(float dt, const Steps& steps, bool standsStill = false);

    // Composes the frame at the drawable size (LastFrame): the scene, then
    // the pause control, the pause screen and the ads, the frame-rate line
    // (F3), the status line. dt: the game time this frame showed (0 when it
    // stood still). status: a line along the top of the screen, or empty.
    // Under a full-screen ad the frame holds the overlays alone (sceneHidden).
    void Compose(Vec2 drawable, float dt, const std::string& status = {});
    // Composes the frame and draws it at this frame's render quality.
    void Draw(Vec2 drawable, float dt, const std::string& status = {});
    // After the frame was presented: interval, from this frame's start to the
    // next one's; work, the part spent updating, drawing and presenting. The
    // log hears once how many frames the first second showed, counted from
    // the first frame on screen.
    void FrameShown(double interval, double work);

    // Input, in drawable pixels from the bottom left.
    void Route(const PointerEvent& e, Vec2 drawable);
    // Esc: pause or resume (refused outside the run and while a full-screen ad is up).
    void TogglePause();
    // F3: the debug lines and the frame-rate line.
    void ToggleDebugLines();
    // Lets go of a held press without a release (the button may come up elsewhere).
    void LetGo();
    // The window or page gained or lost focus; lost during the run, the game
    // pauses and stays paused until a press. toGame: the game hears of it
    // (the engine's pause callback; not during replay playback, which plays
    // the pauses it recorded). False when nothing changed.
    bool SetFocus(bool focused, bool toGame = true);

    bool Paused() const { return _router.Paused() || _focusPaused; }
    bool FocusPaused() const { return _focusPaused; }
    LocalAdsSdk* Ads() const;

    GlRenderer& Renderer() { return _renderer; }
    const RenderStats& RenderStatsOfLastFrame() const { return _renderer.Stats(); }
    const FrameStats& Stats() const { return _frameStats; }
    const FrameData& LastFrame() const { return _frame; }

private:
    Engine& _engine;
    Font _font;
    FrameBuilder _builder;
    FrameData _frame;
    GlRenderer _renderer;
    QualityGovernor _quality;
    FrameStats _frameStats;
    PressRouter _router;
    std::function<void(bool)> _onHold;
    bool _held = false;  // the game stood still last frame
    bool _focusPaused = false;
    bool _paused = false;  // this frame's pause, as Advance saw it (what Draw shows)
    bool _storeSettled = false;  // the governor adapts: the level it settles at is kept
    int _storedSettled = -1;     // the settled level the store holds (-1: none)
    double _shownSeconds = 0;    // since the first frame on screen, up to a second
    double _lastWork = 0;        // the work of the frame last shown
    int _shownFrames = 0;
};
