/*
 * Opens the game window and runs the loop that plays in it until the window closes or a screenshot
 * run ends, and returns the process's exit code. Each pass of the loop polls input, measures the
 * frame, steps the engine through the shared core, draws, saves the pictures that are due, swaps,
 * and then sleeps off what is left of the frame's time. The engine and the core can be replaced
 * between two frames, while the window, the options and the step callbacks stay for the whole run.
 * A signal handler shares one flag with the loop, which reads it once per frame.
 */
#include "render/Window.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>
#include <signal.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Engine.h"
#include "render/FrontEndCore.h"
#include "render/GlWindow.h"
#include "render/PointerInput.h"
#include "render/RenderQuality.h"
#include "render/Screenshot.h"
#include "render/WindowTool.h"

namespace {

constexpr float kScreenshotStep = 1.0f / 60.0f;

// For frame 30, both "shot.png" and "shot" give "shot-30.png". A path that is nothing but ".png"
// is too short to count as having an extension and is kept whole as the stem.
std::string NumberedPath(const std::string& path, int frame) {
    const std::string stem = path.size() > 4 && path.compare(path.size() - 4, 4, ".png") == 0
                                 ? path.substr(0, path.size() - 4)
                                 : path;
    return stem + "-" + std::to_string(frame) + ".png";
}

// A signal may interrupt at any instruction, so the handler does no more than set a flag of the
// type the language lets it write. PollEvents acts on it at the start of the next frame.
volatile std::sig_atomic_t g_quitSignal = 0;
void OnQuitSignal(int) {
    g_quitSignal = 1;
}

// Ctrl+C or a polite kill closes the window like its close button. SA_RESTART
// lets the X calls the signal lands in carry on instead of failing.
class QuitSignals {
public:
    QuitSignals() {
        // Clears a signal left from an earlier window in the same process, which would otherwise
        // close this one on its first frame.
        g_quitSignal = 0;
        struct sigaction sa {};
        sa.sa_handler = OnQuitSignal;
        sa.sa_flags = SA_RESTART;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGINT, &sa, &_int);
        sigaction(SIGTERM, &sa, &_term);
    }
    // Puts back the handlers that were in place before, so the two signals act as they used to
    // once the window is gone.
    ~QuitSignals() {
        sigaction(SIGINT, &_int, nullptr);
        sigaction(SIGTERM, &_term, nullptr);
    }

private:
    struct sigaction _int {
    }, _term{};
};

void SayNoDisplay(const char* why) {
    std::fprintf(stderr,
                 "swaystack: there is no display to open the game window on (%s).\n"
                 "swaystack: run `swaystack --headless --autopilot` to play the game without a window,\n"
                 "           or start it under `xvfb-run -a` for a virtual display.\n",
                 why);
}

// Call Setup first, Run only if Setup returned 0, and Close in either case. The options and the
// window are held by reference and must outlive this object; the engine is held by pointer because
// a switch of game points it at another one.
class FrontEnd {
public:
    FrontEnd(Engine& engine, const WindowOptions& opt, GlWindow& window,
             std::function<void(Engine&, float)> beforeFrame)
        : _engine(&engine), _opt(opt), _window(window) {
        MakeCore();
        _steps.before = std::move(beforeFrame);
        _steps.after = _opt.afterFrame;
        _steps.playback = _opt.playback;
    }

    int Setup() {
        std::string error;
        if (!InitCore()) return 4;
        if (_tool && !_tool->Open(_window.Handle(), error)) {
            std::fprintf(stderr, "swaystack: the tuning panel is not available: %s\n", error.c_str());
            // A panel that fails to open does not stop the game. With the pointer null, each later
            // use is skipped, including the one in Close.
            _tool = nullptr;
        }
        // Must come before WarmUp, which would otherwise be given the default 720 x 1280 instead
        // of the window's real pixels.
        UpdateSizes();
        // The window is still hidden: the driver's first-draw work goes here, not into the first frames.
        _core->WarmUp(_drawable);
        return 0;
    }

    void Close() {
        if (_tool) _tool->Close();
        _tool = nullptr;
    }

    int Run() {
        const bool shot = !_opt.screenshotPath.empty();
        // A count of 0 or less still draws one frame, so there is a picture to save.
        const int frames = std::max(1, _opt.frames);
        const Uint64 frequency = SDL_GetPerformanceFrequency();
        Uint64 last = SDL_GetPerformanceCounter();
        const Uint64 started = last;
        double drawCalls = 0;
        for (int frame = 1;; ++frame) {
            if (!PollEvents(shot)) return 0;
            UpdateSizes();
            // A replay keeps the screen size it was recorded at: the game's layout depends on it.
            if (!_opt.playback) _engine->screenSize = _drawable;

            // Measured from the start of one frame to the start of the next, so the interval
            // includes the swap and the sleep in Pace.
            const Uint64 now = SDL_GetPerformanceCounter();
            const double interval = static_cast<double>(now - last) / static_cast<double>(frequency);
            float dt = static_cast<float>(interval);
            last = now;
            if (shot && !_opt.realFrameTimes) dt = kScreenshotStep;
            // A stall of 2 s reaches the game as a step of 0.25 s, so it slows down instead of
            // leaping ahead. The unclamped interval still goes to FrameShown.
            dt = std::clamp(dt, 0.0f, 0.25f);

            const float realDt = dt;
            if (_tool) dt = _tool->Advance(*_engine, dt);
            const Uint64 frameStart = SDL_GetPerformanceCounter();
            const bool runs = _core->Advance(dt, _steps, dt <= 0);
            const double frameSeconds =
                static_cast<double>(SDL_GetPerformanceCounter() - frameStart) / static_cast<double>(frequency);
            std::string status;
            if (_opt.status) status = _opt.status();
            _core->Draw(_drawable, runs ? _engine->time.deltaTime : 0.0f, status);
            if (_tool) _tool->Draw(*_engine, _core->RenderStatsOfLastFrame(), realDt, frameSeconds);
            drawCalls += _core->RenderStatsOfLastFrame().drawCalls;

            // The saves sit between the draw and Swap because GL leaves the back buffer's content
            // undefined after a swap. The flag set by F12 is read in the same pass that polled the
            // key, so the picture shows that very frame.
            if (_screenshotRequested) {
                _screenshotRequested = false;
                SaveScreenshot(NewScreenshotPath(_engine->dataDirectory), false);
            }
            if (shot && std::find(_opt.alsoAtFrames.begin(), _opt.alsoAtFrames.end(), frame) !=
                            _opt.alsoAtFrames.end())
                SaveScreenshot(NumberedPath(_opt.screenshotPath, frame), true);
            // With 120 frames and copies asked for at 60 and 120, the run leaves shot-60.png,
            // shot-120.png and shot.png; the last two show the same frame.
            if (shot && frame >= frames) {
                const double seconds = static_cast<double>(SDL_GetPerformanceCounter() - started) /
                                       static_cast<double>(frequency);
                std::fprintf(stderr, "swaystack: %d frames in %.2f s (%.1f fps), %.1f draw calls per frame\n",
                             frame, seconds, seconds > 0 ? frame / seconds : 0.0, drawCalls / frame);
                return SaveScreenshot(_opt.screenshotPath, true) ? 0 : 5;
            }
            _window.Swap();
            // The frame's own cost (update, draw, present), not the sleep that holds the frame rate.
            const double work =
                static_cast<double>(SDL_GetPerformanceCounter() - now) / static_cast<double>(frequency);
            // Without a target rate the frame is judged against 1/60 s, about 16.7 ms, although
            // Pace then holds nothing back.
            const int rate = _engine->time.targetFrameRate > 0 ? _engine->time.targetFrameRate : 60;
            if (_core->JudgeFrame(work, 1.0 / rate)) LogQuality(1.0 / rate);
            _core->FrameShown(interval, work);
            if (!shot && _opt.switchGame && _opt.switchGame()) {
                // The game before is let go of first; then the next one plays from the next frame.
                _core.reset();
                _pointer.Reset();
                _engine = &_opt.nextGame();
                MakeCore();
                if (!InitCore()) return 4;
                UpdateSizes();
                // The new core has drawn nothing yet, so it is warmed up like the first. The time
                // the switch takes lands in the next frame's interval, where the clamp keeps the
                // new game's first step to 0.25 s at most.
                _core->WarmUp(_drawable);
            }
            if (!shot) Pace(now, frequency);
        }
    }

private:
    // Serves both the constructor and a switch of game. Init is left to InitCore, whose result can
    // be turned into an exit code.
    void MakeCore() {
        _core = std::make_unique<FrontEndCore>(*_engine);
        // Play adapts the render quality to the machine unless a level is
        // fixed; a screenshot run keeps one level so its picture does not
        // depend on how busy the machine is.
        _core->ChooseQuality(!_opt.screenshotPath.empty(), _window.VsyncOn());
        if (_opt.onHold) _core->SetHoldListener(_opt.onHold);
    }

    bool InitCore() {
        std::string error;
        if (_core->Init(error, &_engine->log)) return true;
        std::fprintf(stderr, "swaystack: %s\n", error.c_str());
        return false;
    }

    // The window's size is in screen units and the drawable's in pixels; on a display scaled by
    // two, 720 x 1280 units are 1440 x 2560 pixels. Pointer translation needs both. The minimum of
    // 1 keeps either from being zero.
    void UpdateSizes() {
        int w = 0, h = 0, dw = 0, dh = 0;
        SDL_GetWindowSize(_window.Handle(), &w, &h);
        SDL_GL_GetDrawableSize(_window.Handle(), &dw, &dh);
        _windowSize = {static_cast<float>(std::max(w, 1)), static_cast<float>(std::max(h, 1))};
        _drawable = {static_cast<float>(std::max(dw, 1)), static_cast<float>(std::max(dh, 1))};
    }

    // A change of level is rare (the governor waits ever longer before a step up): each one is logged.
    void LogQuality(double budget) {
        const QualityGovernor& quality = _core->Quality();
        char line[128];
        std::snprintf(line, sizeof line, "render: quality level %d of %d (a median frame of %.1f ms for %.1f ms)",
                      quality.Level(), kTopQuality, quality.LastMedian() * 1000.0, budget * 1000.0);
        _engine->log.Write(line);
    }

    void SetFocus(bool focused) {
        // A replay plays the pauses it recorded, not this window's.
        if (!_core->SetFocus(focused, !_opt.playback)) return;
        // The button may come up where this window never hears of it: let go now.
        if (!focused) _pointer.Reset();
    }

    // False when the window was closed.
    bool PollEvents(bool shot) {
        if (g_quitSignal) return false;
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            // The tool sees events before the game and keeps those it claims. Quit is withheld
            // from it, so a tool cannot keep the window open.
            if (_tool && e.type != SDL_QUIT && _tool->Event(e)) continue;
            switch (e.type) {
                case SDL_QUIT:
                    return false;
                case SDL_WINDOWEVENT:
                    if (shot) break;  // a screenshot run does not depend on what the desktop does
                    if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
                        e.window.event == SDL_WINDOWEVENT_MINIMIZED)
                        SetFocus(false);
                    else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
                        SetFocus(true);
                    break;
                case SDL_APP_WILLENTERBACKGROUND:
                    SetFocus(false);
                    break;
                case SDL_APP_DIDENTERFOREGROUND:
                    SetFocus(true);
                    break;
                case SDL_KEYDOWN:
                case SDL_KEYUP:
                    Key(e.key, e.type == SDL_KEYDOWN);
                    break;
                default:
                    Pointer(e);
                    break;
            }
        }
        return true;
    }

    void Key(const SDL_KeyboardEvent& k, bool down) {
        // Handled before the test for repeats and releases because the release has to clear
        // spaceHeld. During playback space falls through and reaches onKey like any other
        // unclaimed key.
        if (k.keysym.sym == SDLK_SPACE && !_opt.playback) {
            _engine->feed.spaceHeld = down;
            return;
        }
        if (!down || k.repeat) return;
        switch (k.keysym.sym) {
            case SDLK_ESCAPE:
                _core->TogglePause();
                break;
            case SDLK_F3:
                _core->ToggleDebugLines();
                break;
            case SDLK_F12:
                _screenshotRequested = true;
                break;
            default:
                if (_opt.onKey) _opt.onKey(SDL_GetKeyName(k.keysym.sym));
                break;
        }
    }

    void Pointer(const SDL_Event& e) {
        // Translated even during playback, so _pointer keeps following the real events while none
        // of them is routed.
        const PointerEvent p = _pointer.Translate(e, _windowSize, _drawable);
        if (_opt.playback) return;  // the recorded finger plays, not this one
        _core->Route(p, _drawable);
    }

    // The read and the PNG use the same _drawable, so the buffer matches the size written. A
    // failure is printed even when quiet is set; the flag silences only the success message.
    bool SaveScreenshot(const std::string& path, bool quiet) {
        _core->Renderer().ReadPixels(static_cast<int>(_drawable.x), static_cast<int>(_drawable.y), _pixels);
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
        const int target = _engine->time.targetFrameRate;
        if (target <= 0) return;
        const double budget = 1.0 / target;
        for (;;) {
            const double spent = static_cast<double>(SDL_GetPerformanceCounter() - frameStart) /
                                 static_cast<double>(frequency);
            if (spent >= budget) break;
            const double left = budget - spent;
            if (left > 0.002) SDL_Delay(static_cast<Uint32>((left - 0.001) * 1000.0));
        }
    }

    Engine* _engine;
    const WindowOptions& _opt;
    GlWindow& _window;
    // Initialised from _opt, so it has to stay declared after it.
    WindowTool* _tool = _opt.tool;
    std::unique_ptr<FrontEndCore> _core;
    // Kept outside the core, so the same callbacks serve the next game's core after a switch.
    FrontEndCore::Steps _steps;
    PointerInput _pointer;
    Vec2 _windowSize{720, 1280}, _drawable{720, 1280};
    std::vector<uint8_t> _pixels;
    bool _screenshotRequested = false;
};

}  // namespace

int RunWindowed(Engine& engine, const WindowOptions& opt, std::function<void(Engine&, float dt)> beforeFrame) {
    const bool shot = !opt.screenshotPath.empty();
    GlWindow window;
    std::string error;
    // A screenshot run goes as fast as it can at exactly the asked size; play follows the display.
    switch (window.Open(opt.autopilot ? "Swaystack (autopilot)" : "Swaystack", opt.width, opt.height, !shot,
                        !shot, error)) {
        case GlWindow::Status::NoDisplay:
            SayNoDisplay(error.c_str());
            return 3;
        case GlWindow::Status::Failed:
            std::fprintf(stderr, "swaystack: %s\n", error.c_str());
            return 4;
        case GlWindow::Status::Ok:
            break;
    }
    // Created after the window, so these handlers replace any that SDL installed while opening it.
    // Locals are destroyed in reverse order: the front end and its core go first, while the window
    // still exists.
    QuitSignals signals;
    FrontEnd front(engine, opt, window, std::move(beforeFrame));
    int result = front.Setup();
    if (result == 0) {
        // Shown only after a successful Setup; when that fails, the window stays hidden and the
        // code is returned after Close.
        window.Show();
        result = front.Run();
    }
    front.Close();
    return result;
}
