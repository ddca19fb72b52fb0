// A development tool drawn over the game window (the tuning panel). The window
// hands it every input event first, asks it each frame how much game time to
// play, and lets it draw over the finished picture before it is shown (so a
// screenshot holds it too). Without a tool the window runs the game as always.
#pragma once

#include <string>

union SDL_Event;
struct SDL_Window;
class Engine;
struct RenderStats;

class WindowTool {
public:
    virtual ~WindowTool() = default;
    // The window's GL context is current. False, with the reason, leaves the
    // tool out and the game runs on without it.
    virtual bool Open(SDL_Window* window, std::string& error) = 0;
    // True when the tool takes the event, so the game does not see it.
    virtual bool Event(const SDL_Event& e) = 0;
    // The seconds of game to play for a frame of dt real seconds: dt as it is,
    // less for slow motion, one fixed step, or 0 to hold the game.
    virtual float Advance(Engine& engine, float dt) = 0;
    // Draws over the game into the window's framebuffer; realDt is the real
    // time of the frame, frameSeconds what the engine's frame took to run.
    virtual void Draw(Engine& engine, const RenderStats& stats, float realDt, double frameSeconds) = 0;
    // Before the GL context goes.
    virtual void Close() = 0;
};
