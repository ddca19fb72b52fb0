// WebFrontEnd: the game in a browser page. The counterpart of the SDL window
// (render/Window.cpp) on the page's <canvas id="canvas">, around the same
// FrontEndCore (frame composition, press routing, pause, render quality). The
// page supplies what differs: a WebGL2 context for the same GLES3 renderer,
// the canvas's backing size taken from its size on the page times the device
// pixel ratio (so rotating a phone or zooming re-sizes it), touch and mouse as
// the one pointer, the page's visibility as the application's focus, and a
// requestAnimationFrame loop that steps the engine and draws.
//
// Presses go through the same routing as the desktop window's (ads, the pause
// control, then the game). Keys (desktop browsers): Esc pauses and resumes, F3
// switches debug lines (with the frame rate and render quality along the top),
// space is held for the tower's debug box drop.
//
// The render quality adapts to the device as on the desktop (RenderQuality.h):
// the frames' pace on the display (DisplayPace) is what the governor judges,
// unless the stored setting RenderQuality fixes a level. A fixed-step page
// draws at the top level unless one is fixed, as the desktop's screenshot
// runs do, so its pictures do not depend on the machine.
#pragma once

#include <emscripten/html5.h>

#include <functional>
#include <string>

#include "common/Math.h"
#include "render/DisplayPace.h"
#include "render/FrontEndCore.h"

class Engine;

class WebFrontEnd {
public:
    // beforeFrame runs right before each engine frame with its step, afterFrame
    // right after it (the replay recorder's two hooks).
    WebFrontEnd(Engine& engine, std::function<void(Engine&, float dt)> beforeFrame,
                std::function<void(Engine&)> afterFrame = {});
    WebFrontEnd(const WebFrontEnd&) = delete;
    WebFrontEnd& operator=(const WebFrontEnd&) = delete;

    // Makes the WebGL2 context, loads the font and the shaders, hooks the
    // page's events and starts the frame loop. False with the reason in error
    // when the browser has no WebGL2 or the renderer cannot be set up.
    bool Start(std::string& error);

    // Every frame then advances the game by exactly 1/60 s, however long it
    // took to draw: what the desktop's screenshot runs do, so that a slow
    // software renderer (a test's headless browser) plays as a phone would.
    void SetFixedStep(bool on);

    // Told when the game starts standing still (paused, the page hidden) and
    // when it goes on, before that frame's step.
    void SetHoldListener(std::function<void(bool held)> onHold) { _core.SetHoldListener(std::move(onHold)); }

    // A line along the top of the screen (the leaderboard's news), drawn while
    // it is not empty; the string is the caller's and must outlive the page.
    void SetStatusLine(const std::string* line) { _status = line; }
    const std::string& StatusLine() const;

    long long Frames() const { return _frames; }
    Vec2 Drawable() const { return _drawable; }
    // A point in drawable pixels (from the canvas's bottom left) in the page's
    // client coordinates (CSS pixels from its top left), where a tap lands on it.
    Vec2 ToClient(Vec2 drawable) const;
    bool Paused() const { return _core.Paused(); }
    const QualityGovernor& Quality() const { return _core.Quality(); }

private:
    static EM_BOOL OnAnimationFrame(double time, void* self);
    static EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void* self);
    static EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void* self);
    static EM_BOOL OnVisibility(int type, const EmscriptenVisibilityChangeEvent* e, void* self);
    static EM_BOOL OnBlur(int type, const EmscriptenFocusEvent* e, void* self);
    static EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* e, void* self);

    bool Frame(double timeMs);
    void Resize();
    Vec2 ToDrawable(double clientX, double clientY) const;
    void Press(Vec2 p);
    void Move(Vec2 p);
    void Release(Vec2 p);
    void LetGo();
    void SetFocus(bool focused);
    void ChooseQuality();

    Engine& _engine;
    FrontEndCore _core;
    FrontEndCore::Steps _steps;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE _context = 0;
    Vec2 _drawable{720, 1280};
    Vec2 _cssSize{720, 1280};
    Vec2 _cssOrigin{0, 0};  // the canvas's top left in the page's client coordinates
    double _lastTime = -1, _lastFrameTime = -1;
    bool _measured = false;  // the last drawn frame's time can start an interval for the governor
    DisplayPace _pace;
    long long _frames = 0;
    bool _mouseDown = false, _touchDown = false;
    int _touchId = -1;
    bool _fixedStep = false;
    const std::string* _status = nullptr;
};
