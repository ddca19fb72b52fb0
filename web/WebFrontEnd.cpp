#include "web/WebFrontEnd.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/Engine.h"
#include "render/Gl.h"

namespace {

constexpr const char* kCanvas = "#canvas";
// A backing store beyond this many pixels on a side costs fill rate without a
// visible gain on any phone; the canvas is scaled up by the page instead.
constexpr double kMaxSide = 3072;
constexpr float kFixedStep = 1.0f / 60.0f;

// The canvas's place and size on the page in CSS pixels (left, top, width, height).
EM_JS(void, web_canvas_rect, (double* out), {
    var c = document.getElementById("canvas");
    var r = c ? c.getBoundingClientRect() : { left: 0, top: 0, width: 0, height: 0 };
    HEAPF64[(out >> 3) + 0] = r.left;
    HEAPF64[(out >> 3) + 1] = r.top;
    HEAPF64[(out >> 3) + 2] = r.width;
    HEAPF64[(out >> 3) + 3] = r.height;
});

}  // namespace

WebFrontEnd::WebFrontEnd(Engine& engine, std::function<void(Engine&, float)> beforeFrame,
                         std::function<void(Engine&)> afterFrame)
    : _engine(engine), _core(engine) {
    _steps.before = std::move(beforeFrame);
    _steps.after = std::move(afterFrame);
}

bool WebFrontEnd::Start(std::string& error) {
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    // The renderer draws into a multisampled target of its own and resolves
    // into the canvas, which needs no depth, stencil or smoothing. WebGL
    // resolves only between equal formats, and the target is RGBA8, so the
    // canvas has alpha too; Draw keeps it opaque.
    attributes.alpha = EM_TRUE;
    attributes.depth = EM_FALSE;
    attributes.stencil = EM_FALSE;
    attributes.antialias = EM_FALSE;
    attributes.premultipliedAlpha = EM_FALSE;
    attributes.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
    _context = emscripten_webgl_create_context(kCanvas, &attributes);
    if (_context <= 0) {
        error = "this browser cannot draw the game: it has no WebGL2";
        return false;
    }
    emscripten_webgl_make_context_current(_context);
    ChooseQuality();
    Resize();
    if (!_core.Init(error)) return false;

    emscripten_set_mousedown_callback(kCanvas, this, EM_TRUE, &OnMouse);
    // Moves and the release are heard on the whole window, so a drag that
    // leaves the canvas still steers and still ends.
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, &OnMouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, &OnMouse);
    emscripten_set_touchstart_callback(kCanvas, this, EM_TRUE, &OnTouch);
    emscripten_set_touchmove_callback(kCanvas, this, EM_TRUE, &OnTouch);
    emscripten_set_touchend_callback(kCanvas, this, EM_TRUE, &OnTouch);
    emscripten_set_touchcancel_callback(kCanvas, this, EM_TRUE, &OnTouch);
    emscripten_set_visibilitychange_callback(this, EM_TRUE, &OnVisibility);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, &OnBlur);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, &OnKey);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, &OnKey);
    emscripten_request_animation_frame_loop(&OnAnimationFrame, this);
    return true;
}

EM_BOOL WebFrontEnd::OnAnimationFrame(double time, void* self) {
    return static_cast<WebFrontEnd*>(self)->Frame(time) ? EM_TRUE : EM_FALSE;
}

const std::string& WebFrontEnd::StatusLine() const {
    static const std::string none;
    return _status ? *_status : none;
}

void WebFrontEnd::SetFixedStep(bool on) {
    _fixedStep = on;
    ChooseQuality();
}

void WebFrontEnd::ChooseQuality() {
    // Animation frames wait for the display: a frame that fits reads as the whole budget.
    _core.ChooseQuality(_fixedStep, true);
}

bool WebFrontEnd::Frame(double timeMs) {
    // The display may refresh faster than the game asks for (120 Hz phones):
    // skip callbacks until a frame is due, with a little slack for jitter.
    const int target = _engine.time.targetFrameRate > 0 ? _engine.time.targetFrameRate : 60;
    _pace.AddCallback(timeMs);
    if (!_fixedStep && _lastFrameTime >= 0 && !_pace.Due(timeMs - _lastFrameTime, target)) return true;
    // The gap since the last drawn frame is this display's frame time, but not
    // across a hidden page (no callbacks at all) or the first frame.
    const double interval = _measured && _lastFrameTime >= 0 ? timeMs - _lastFrameTime : 0;
    if (interval > 0) {
        if (_core.JudgeFrame(_pace.FrameSeconds(interval, target), 1.0 / target)) {
            const QualityGovernor& quality = _core.Quality();
            char line[160];
            std::snprintf(line, sizeof line,
                          "render: quality level %d of %d (a median frame took %.0f%% of the %.1f ms this display paces)",
                          quality.Level(), kTopQuality, quality.LastMedian() * target * 100.0,
                          _pace.OnTimeMs(target));
            _engine.log.Write(line);
        }
    }
    const double workStart = emscripten_get_now();
    if (_lastTime < 0) _lastTime = timeMs;
    // A hidden page gets no callbacks at all; the step cap keeps the first
    // frame back from jumping.
    float dt = std::clamp(static_cast<float>((timeMs - _lastTime) / 1000.0), 0.0f, 0.25f);
    if (_fixedStep) dt = kFixedStep;
    _lastTime = _lastFrameTime = timeMs;

    Resize();
    _engine.screenSize = _drawable;
    const bool runs = _core.Advance(dt, _steps);
    _core.Draw(_drawable, runs ? _engine.time.deltaTime : 0.0f, StatusLine());
    // Blending leaves alpha below 1 where see-through things were drawn; the
    // page would show through there, so the canvas's alpha is made opaque.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    ++_frames;
    _measured = true;
    if (interval > 0) _core.FrameShown(interval / 1000.0, (emscripten_get_now() - workStart) / 1000.0);
    return true;
}

void WebFrontEnd::Resize() {
    double rect[4] = {0, 0, 0, 0};
    web_canvas_rect(rect);
    _cssOrigin = {static_cast<float>(rect[0]), static_cast<float>(rect[1])};
    const double cssW = std::max(1.0, rect[2]), cssH = std::max(1.0, rect[3]);
    _cssSize = {static_cast<float>(cssW), static_cast<float>(cssH)};
    double ratio = emscripten_get_device_pixel_ratio();
    if (!(ratio > 0)) ratio = 1;
    ratio = std::min(ratio, kMaxSide / std::max(cssW, cssH));
    const int w = std::max(1, static_cast<int>(std::lround(cssW * ratio)));
    const int h = std::max(1, static_cast<int>(std::lround(cssH * ratio)));
    int cw = 0, ch = 0;
    emscripten_get_canvas_element_size(kCanvas, &cw, &ch);
    if (cw != w || ch != h) emscripten_set_canvas_element_size(kCanvas, w, h);
    _drawable = {static_cast<float>(w), static_cast<float>(h)};
}

Vec2 WebFrontEnd::ToClient(Vec2 p) const {
    return {_cssOrigin.x + p.x * _cssSize.x / _drawable.x, _cssOrigin.y + (_drawable.y - p.y) * _cssSize.y / _drawable.y};
}

// Client coordinates (CSS pixels from the page's top left) to drawable pixels
// from the canvas's bottom left, as the engine's input expects.
Vec2 WebFrontEnd::ToDrawable(double clientX, double clientY) const {
    const double x = (clientX - _cssOrigin.x + 0.5) * _drawable.x / _cssSize.x;
    const double y = (clientY - _cssOrigin.y + 0.5) * _drawable.y / _cssSize.y;
    return {static_cast<float>(x), static_cast<float>(_drawable.y - y)};
}

EM_BOOL WebFrontEnd::OnMouse(int type, const EmscriptenMouseEvent* e, void* self) {
    auto& f = *static_cast<WebFrontEnd*>(self);
    if (f._touchDown) return EM_FALSE;  // a finger is the pointer until it lifts
    const Vec2 p = f.ToDrawable(static_cast<double>(e->clientX), static_cast<double>(e->clientY));
    switch (type) {
        case EMSCRIPTEN_EVENT_MOUSEDOWN:
            if (e->button != 0 || f._mouseDown) return EM_FALSE;
            f._mouseDown = true;
            f.Press(p);
            return EM_TRUE;  // no text selection or drag of the canvas image
        case EMSCRIPTEN_EVENT_MOUSEMOVE:
            if (f._mouseDown) f.Move(p);
            return EM_FALSE;
        case EMSCRIPTEN_EVENT_MOUSEUP:
            if (e->button != 0 || !f._mouseDown) return EM_FALSE;
            f._mouseDown = false;
            f.Release(p);
            return EM_FALSE;
        default:
            return EM_FALSE;
    }
}

// The first finger down is the pointer; later fingers are ignored until it
// lifts. Every touch on the canvas is the game's: taking them stops the page
// from scrolling or zooming and the browser from making mouse events of them.
EM_BOOL WebFrontEnd::OnTouch(int type, const EmscriptenTouchEvent* e, void* self) {
    auto& f = *static_cast<WebFrontEnd*>(self);
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        if (!t.isChanged) continue;
        const Vec2 p = f.ToDrawable(static_cast<double>(t.clientX), static_cast<double>(t.clientY));
        if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
            if (f._touchDown || f._mouseDown) continue;
            f._touchDown = true;
            f._touchId = static_cast<int>(t.identifier);
            f.Press(p);
        } else if (f._touchDown && static_cast<int>(t.identifier) == f._touchId) {
            if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
                f.Move(p);
            } else {
                f._touchDown = false;
                f.Release(p);
            }
        }
    }
    return EM_TRUE;
}

EM_BOOL WebFrontEnd::OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* self) {
    static_cast<WebFrontEnd*>(self)->SetFocus(!e->hidden);
    return EM_FALSE;
}

// The button may come up in another window: let go now rather than steer forever.
EM_BOOL WebFrontEnd::OnBlur(int, const EmscriptenFocusEvent*, void* self) {
    static_cast<WebFrontEnd*>(self)->LetGo();
    return EM_FALSE;
}

EM_BOOL WebFrontEnd::OnKey(int type, const EmscriptenKeyboardEvent* e, void* self) {
    auto& f = *static_cast<WebFrontEnd*>(self);
    const bool down = type == EMSCRIPTEN_EVENT_KEYDOWN;
    if (std::strcmp(e->code, "Space") == 0) {
        f._engine.feed.spaceHeld = down;
        return EM_TRUE;  // not a page scroll
    }
    if (!down || e->repeat) return EM_FALSE;
    if (std::strcmp(e->code, "Escape") == 0) {
        f._core.TogglePause();  // refused outside the run and under a full-screen ad
        return EM_TRUE;
    }
    if (std::strcmp(e->code, "F3") == 0) {
        f._core.ToggleDebugLines();
        return EM_TRUE;
    }
    return EM_FALSE;
}

void WebFrontEnd::Press(Vec2 p) {
    _core.Route({PointerEvent::Kind::Down, p}, _drawable);
}

void WebFrontEnd::Move(Vec2 p) {
    _core.Route({PointerEvent::Kind::Move, p}, _drawable);
}

void WebFrontEnd::Release(Vec2 p) {
    _core.Route({PointerEvent::Kind::Up, p}, _drawable);
}

void WebFrontEnd::LetGo() {
    _mouseDown = _touchDown = false;
    _core.LetGo();
}

void WebFrontEnd::SetFocus(bool focused) {
    if (!_core.SetFocus(focused)) return;
    if (!focused) _mouseDown = _touchDown = false;
    // The page comes back after any length of time: measure the next step from then.
    _lastTime = -1;
    _measured = false;
}
