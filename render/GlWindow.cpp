#include "render/GlWindow.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// SDL falls back to an invisible offscreen or dummy driver when there is no
// display; a player would then stare at nothing, so that counts as no display
// unless someone asked for such a driver on purpose.
bool InvisibleDriver() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver) return true;
    const bool invisible = std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
    return invisible && !std::getenv("SDL_VIDEODRIVER");
}

// Without an X or Wayland display (and no driver named on purpose) there is
// nothing to probe; asking SDL anyway only prints the display libraries' noise.
bool NoDisplayNamed() {
    auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v;
    };
    return !set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("SDL_VIDEODRIVER");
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

// The context the game asks for: GL ES 3.0, double-buffered, bits per colour
// channel at least (0: any). The renderer draws into targets of its own, so
// the window needs neither depth nor multisampling.
void SetAttributes(int bits) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, bits);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, bits);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, bits);
}

}  // namespace

GlWindow::~GlWindow() {
    if (_context) SDL_GL_DeleteContext(_context);
    if (_window) SDL_DestroyWindow(_window);
    if (_video) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

GlWindow::Status GlWindow::Open(const char* title, int width, int height, bool fitToDisplay, bool vsync,
                                std::string& error) {
    if (NoDisplayNamed()) {
        error = "neither DISPLAY nor WAYLAND_DISPLAY is set";
        return Status::NoDisplay;
    }
    // Touches arrive as fingers; SDL's mouse copies of them would press twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // SDL's own Ctrl+C handler lets the signal break X calls in flight, which
    // Xlib treats as fatal; the game window installs a gentler one.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    _video = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
    if (!_video) {
        error = SDL_GetError();
        return Status::NoDisplay;
    }
    if (InvisibleDriver()) {
        error = "SDL found only its invisible offscreen driver";
        return Status::NoDisplay;
    }
    int w = std::max(1, width), h = std::max(1, height);
    if (fitToDisplay) FitToDisplay(w, h);
    // Eight bits a channel first; a display that has none (a 16-bit visual)
    // gets whatever it offers: the renderer draws its image into any format.
    for (int bits : {8, 0}) {
        SetAttributes(bits);
        _window = SDL_CreateWindow(
            title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
            SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
        if (!_window) {
            error = std::string("cannot open the game window: ") + SDL_GetError();
            continue;
        }
        _context = SDL_GL_CreateContext(_window);
        if (_context) break;
        error = std::string("cannot create an OpenGL ES 3.0 context: ") + SDL_GetError();
        SDL_DestroyWindow(_window);
        _window = nullptr;
    }
    if (!_context) return Status::Failed;
    error.clear();
    SDL_GL_MakeCurrent(_window, _context);
    SDL_GL_SetSwapInterval(vsync ? 1 : 0);
    return Status::Ok;
}

bool GlWindow::VsyncOn() const {
    return _context && SDL_GL_GetSwapInterval() != 0;
}

void GlWindow::Show() {
    if (_window) SDL_ShowWindow(_window);
}

void GlWindow::Swap() {
    SDL_GL_SwapWindow(_window);
}
