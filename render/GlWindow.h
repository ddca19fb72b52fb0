// GlWindow: an SDL2 window with a current OpenGL ES 3.0 context, or a clear
// reason why there is none. Used by the game's window and by tools that need a
// GL context (the render benchmark).
#pragma once

#include <string>

struct SDL_Window;

class GlWindow {
public:
    enum class Status { Ok, NoDisplay, Failed };

    GlWindow() = default;
    ~GlWindow();
    GlWindow(const GlWindow&) = delete;
    GlWindow& operator=(const GlWindow&) = delete;

    // Opens a resizable, high-DPI aware window of width x height screen units
    // (shrunk to fit the desktop when fitToDisplay) and makes its context
    // current. NoDisplay when there is no display to show it on; Failed when
    // the window or the GL ES 3.0 context cannot be made. error says why.
    // The window opens hidden, so that what the first frame needs can be
    // made before anything shows; Show puts it on the screen.
    Status Open(const char* title, int width, int height, bool fitToDisplay, bool vsync, std::string& error);
    void Show();
    SDL_Window* Handle() const { return _window; }
    void Swap();
    // The swap waits for the display's vertical sync.
    bool VsyncOn() const;

private:
    bool _video = false;
    SDL_Window* _window = nullptr;
    void* _context = nullptr;
};
