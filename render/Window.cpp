#include <epoxy/gl.h>

#include "render/Window.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/services/LocalAdsSdk.h"
#include "render/Font.h"
#include "render/FrameBuilder.h"
#include "render/GlRenderer.h"
#include "render/Overlays.h"
#include "render/PointerInput.h"
#include "render/Screenshot.h"

namespace {

constexpr float kScreenshotStep = 1.0f / 60.0f;

std::string NumberedPath(const std::string& path, int frame) {
    const std::string stem = path.size() > 4 && path.compare(path.size() - 4, 4, ".png") == 0
                                 ? path.substr(0, path.size() - 4)
                                 : path;
    return stem + "-" + std::to_string(frame) + ".png";
}

// SDL falls back to an invisible offscreen or dummy driver when there is no
// display; a player would then stare at nothing, so that counts as no display
// unless someone asked for such a driver on purpose.
bool NoRealDisplay() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver) return true;
    const bool invisible = std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
    return invisible && !std::getenv("SDL_VIDEODRIVER");
}

void SayNoDisplay(const char* why) {
    std::fprintf(stderr,
                 "swaystack: there is no display to open the game window on (%s).\n"
                 "swaystack: run `swaystack --headless --autopilot` to play the game without a window,\n"
                 "           or start it under `xvfb-run -a` for a virtual display.\n",
                 why);
}

// Portrait at the asked size, scaled down to fit the desktop if needed.
void FitToDisplay(int& w, int& h) {
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) return;
    const float s = std::min({1.0f, static_cast<float>(usable.w) * 0.95f / static_cast<float>(w),
                              static_cast<float>(usable.h) * 0.92f / static_cast<float>(h)});
    w = std::max(1, static_cast<int>(static_cast<float>(w) * s));
    h = std::max(1, static_cast<int>(static_cast<float>(h) * s));
}

struct SdlVideo {
    bool ok = false;
    SdlVideo() { ok = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0; }
    ~SdlVideo() {
        if (ok) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
};

struct WindowHandle {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    ~WindowHandle() {
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
    }
};

class FrontEnd {
public:
    FrontEnd(Engine& engine, const WindowOptions& opt, SDL_Window* window)
        : _engine(engine), _opt(opt), _window(window), _builder(&_font) {}

    int Setup() {
        std::string error;
        if (!_font.Load(kDefaultFontPath, error) || !_renderer.Init(_font, error)) {
            std::fprintf(stderr, "swaystack: %s\n", error.c_str());
            return 4;
        }
        UpdateSizes();
        return 0;
    }

    int Run(const std::function<void(Engine&)>& beforeFrame) {
        const bool shot = !_opt.screenshotPath.empty();
        const int frames = std::max(1, _opt.frames);
        const Uint64 frequency = SDL_GetPerformanceFrequency();
        Uint64 last = SDL_GetPerformanceCounter();
        const Uint64 started = last;
        double drawCalls = 0;
        for (int frame = 1;; ++frame) {
            if (!PollEvents(shot)) return 0;
            UpdateSizes();
            _engine.screenSize = _drawable;

            const Uint64 now = SDL_GetPerformanceCounter();
            float dt = static_cast<float>(static_cast<double>(now - last) / static_cast<double>(frequency));
            last = now;
            if (shot) dt = kScreenshotStep;
            dt = std::clamp(dt, 0.0f, 0.25f);

            const bool paused = !shot && (_userPaused || _focusPaused);
            if (!paused) {
                if (beforeFrame) beforeFrame(_engine);
                _engine.Frame(dt);
            }
            Draw(paused ? 0.0f : _engine.time.deltaTime, paused);
            drawCalls += _renderer.Stats().drawCalls;

            if (_screenshotRequested) {
                _screenshotRequested = false;
                SaveScreenshot(NewScreenshotPath(_engine.dataDirectory), false);
            }
            if (shot && std::find(_opt.alsoAtFrames.begin(), _opt.alsoAtFrames.end(), frame) != _opt.alsoAtFrames.end())
                SaveScreenshot(NumberedPath(_opt.screenshotPath, frame), true);
            if (shot && frame >= frames) {
                const double seconds =
                    static_cast<double>(SDL_GetPerformanceCounter() - started) / static_cast<double>(frequency);
                std::fprintf(stderr, "swaystack: %d frames in %.2f s (%.1f fps), %.1f draw calls per frame\n", frame,
                             seconds, seconds > 0 ? frame / seconds : 0.0, drawCalls / frame);
                return SaveScreenshot(_opt.screenshotPath, true) ? 0 : 5;
            }
            SDL_GL_SwapWindow(_window);
            if (!shot) Pace(now, frequency);
        }
    }

private:
    void UpdateSizes() {
        int w = 0, h = 0, dw = 0, dh = 0;
        SDL_GetWindowSize(_window, &w, &h);
        SDL_GL_GetDrawableSize(_window, &dw, &dh);
        _windowSize = {static_cast<float>(std::max(w, 1)), static_cast<float>(std::max(h, 1))};
        _drawable = {static_cast<float>(std::max(dw, 1)), static_cast<float>(std::max(dh, 1))};
    }

    LocalAdsSdk* Ads() const { return dynamic_cast<LocalAdsSdk*>(_engine.ads); }

    void SetFocus(bool focused) {
        if (_focusPaused == !focused) return;
        _focusPaused = !focused;
        _engine.SetApplicationPaused(!focused);
    }

    // False when the window was closed.
    bool PollEvents(bool shot) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
                case SDL_QUIT: return false;
                case SDL_WINDOWEVENT:
                    if (shot) break;  // a screenshot run does not depend on what the desktop does
                    if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST || e.window.event == SDL_WINDOWEVENT_MINIMIZED)
                        SetFocus(false);
                    else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
                        SetFocus(true);
                    break;
                case SDL_APP_WILLENTERBACKGROUND: SetFocus(false); break;
                case SDL_APP_DIDENTERFOREGROUND: SetFocus(true); break;
                case SDL_KEYDOWN:
                case SDL_KEYUP: Key(e.key, e.type == SDL_KEYDOWN); break;
                default: Pointer(e); break;
            }
        }
        return true;
    }

    void Key(const SDL_KeyboardEvent& k, bool down) {
        if (k.keysym.sym == SDLK_SPACE) {
            _engine.feed.spaceHeld = down;
            return;
        }
        if (!down || k.repeat) return;
        switch (k.keysym.sym) {
            case SDLK_ESCAPE: _userPaused = !_userPaused; break;
            case SDLK_F3: _engine.debug.enabled = !_engine.debug.enabled; break;
            case SDLK_F12: _screenshotRequested = true; break;
            default: break;
        }
    }

    void Pointer(const SDL_Event& e) {
        PointerEvent p = _pointer.Translate(e, _windowSize, _drawable);
        switch (p.kind) {
            case PointerEvent::Kind::Down:
                // A press on an ad belongs to the ad, and so does the drag that follows.
                _capturedByOverlay = overlays::HandlePress(Ads(), p.position, _drawable);
                if (!_capturedByOverlay && !_userPaused) _engine.feed.Press(p.position);
                break;
            case PointerEvent::Kind::Move:
                if (!_capturedByOverlay) _engine.feed.MoveTo(p.position);
                break;
            case PointerEvent::Kind::Up:
                if (_capturedByOverlay) _capturedByOverlay = false;
                else if (_engine.feed.down) {
                    _engine.feed.MoveTo(p.position);
                    _engine.feed.Release();
                }
                break;
            case PointerEvent::Kind::None: break;
        }
    }

    void Draw(float dt, bool paused) {
        const int w = static_cast<int>(_drawable.x), h = static_cast<int>(_drawable.y);
        _builder.Build(_engine, w, h, dt, _frame);
        overlays::BuildAds(Ads(), _font, _drawable, _frame.overlayUi);
        if (paused) overlays::BuildPause(_font, _drawable, _frame.overlayUi);
        _renderer.Draw(_frame);
    }

    bool SaveScreenshot(const std::string& path, bool quiet) {
        _renderer.ReadPixels(static_cast<int>(_drawable.x), static_cast<int>(_drawable.y), _pixels);
        std::string error;
        if (!WritePng(path, static_cast<int>(_drawable.x), static_cast<int>(_drawable.y), _pixels, error)) {
            std::fprintf(stderr, "swaystack: screenshot not saved: %s\n", error.c_str());
            return false;
        }
        if (!quiet) std::fprintf(stderr, "swaystack: screenshot saved to %s\n", path.c_str());
        return true;
    }

    // Holds the game's target frame rate when the display would run faster.
    void Pace(Uint64 frameStart, Uint64 frequency) {
        const int target = _engine.time.targetFrameRate;
        if (target <= 0) return;
        const double budget = 1.0 / target;
        for (;;) {
            const double spent =
                static_cast<double>(SDL_GetPerformanceCounter() - frameStart) / static_cast<double>(frequency);
            if (spent >= budget) break;
            const double left = budget - spent;
            if (left > 0.002) SDL_Delay(static_cast<Uint32>((left - 0.001) * 1000.0));
        }
    }

    Engine& _engine;
    const WindowOptions& _opt;
    SDL_Window* _window;
    Font _font;
    FrameBuilder _builder;
    FrameData _frame;
    GlRenderer _renderer;
    PointerInput _pointer;
    Vec2 _windowSize{720, 1280}, _drawable{720, 1280};
    std::vector<uint8_t> _pixels;
    bool _userPaused = false, _focusPaused = false;
    bool _capturedByOverlay = false;
    bool _screenshotRequested = false;
};

}  // namespace

int RunWindowed(Engine& engine, const WindowOptions& opt, std::function<void(Engine&)> beforeFrame) {
    const bool shot = !opt.screenshotPath.empty();
    // Touches arrive as fingers; SDL's mouse copies of them would press twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SdlVideo video;
    if (!video.ok) {
        SayNoDisplay(SDL_GetError());
        return 3;
    }
    if (NoRealDisplay()) {
        SayNoDisplay("SDL found only its invisible offscreen driver; is DISPLAY set?");
        return 3;
    }

    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The scene is drawn into a multisampled target of our own; the window needs no depth.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);

    int w = std::max(1, opt.width), h = std::max(1, opt.height);
    if (!shot) FitToDisplay(w, h);
    WindowHandle handle;
    const std::string title = opt.autopilot ? "Swaystack (autopilot)" : "Swaystack";
    handle.window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                     SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!handle.window) {
        std::fprintf(stderr, "swaystack: cannot open the game window: %s\n", SDL_GetError());
        return 4;
    }
    handle.context = SDL_GL_CreateContext(handle.window);
    if (!handle.context) {
        std::fprintf(stderr, "swaystack: cannot create an OpenGL ES 3.0 context: %s\n", SDL_GetError());
        return 4;
    }
    SDL_GL_MakeCurrent(handle.window, handle.context);
    // A screenshot run goes as fast as it can; play follows the display.
    SDL_GL_SetSwapInterval(shot ? 0 : 1);

    int result = 0;
    {
        FrontEnd front(engine, opt, handle.window);
        result = front.Setup();
        if (result == 0) result = front.Run(beforeFrame);
    }
    return result;
}
