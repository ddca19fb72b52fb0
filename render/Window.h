// The windowed front end: an SDL2 window with an OpenGL ES 3.0 context, the
// primary pointer and keys fed to the engine, and the renderer drawing the
// scene after every engine frame. The window supplies the platform's part;
// stepping, composing and drawing the frame, the press routing, the pause and
// the render quality are the FrontEndCore that the browser page shares.
//
// Presses go through PressRouter: ads first, then the pause control and the
// pause screen (a press anywhere resumes), then the game.
// Keys: Esc pauses and resumes (not while a full-screen ad is up), F3 switches debug lines, F12 saves a PNG to the
// data directory, space is held for the tower's debug box drop. Losing focus
// pauses the application (the engine's pause callback, so the ads SDK hears it).
#pragma once

#include <functional>
#include <string>
#include <vector>

class Engine;
class WindowTool;

struct WindowOptions {
    std::string screenshotPath;  // non-empty: run `frames` frames at 1/60 s each, save a PNG there, return
    int frames = 0;
    bool autopilot = false;  // shown in the title; the caller's beforeFrame does the driving
    int width = 720;         // the window's size in screen units (portrait by default)
    int height = 1280;
    // Screenshot runs: frames at which a numbered copy (FILE-<frame>.png) is
    // saved on the way, for looking at a whole level in one run.
    std::vector<int> alsoAtFrames;
    // Screenshot runs: the engine gets the real, uneven frame times instead of
    // 1/60 s each (a recorded run that shows the game's own timing).
    bool realFrameTimes = false;
    // Called right after each engine frame (replay recording).
    std::function<void(Engine&)> afterFrame;
    // Replay playback. When set, the front end runs no engine frame itself and
    // passes none of the window's pointer, focus or space key to the game: each
    // displayed frame it hands its real time to this, which runs the recorded
    // frames due. Esc still pauses (and then this is not called).
    std::function<void(Engine&, float realDt)> playback;
    // Keys the front end has no use of its own for, by SDL key name (replay speed).
    std::function<void(const std::string& key)> onKey;
    // A line shown along the top of the screen while it returns text.
    std::function<std::string()> status;
    // Called when the game stops playing (the pause screen, the window losing
    // focus, a held tuning panel) and when it goes on again.
    std::function<void(bool held)> onHold;
    // Between two frames of play (not in screenshot runs): true when the game
    // is to make way for a new one. The front end then lets go of the game's
    // engine and asks nextGame for the new game's, which plays from the next
    // frame on in the same window (the leaderboard's next run, fresh).
    std::function<bool()> switchGame;
    std::function<Engine&()> nextGame;
    // A development tool over the game (the tuning panel), or none.
    WindowTool* tool = nullptr;
};

// Opens the window and runs the game until it is closed (or the screenshot is
// written). Returns 0 on success, 3 when there is no display to open a window
// on (with a message that points to the headless game), 4 when the window, the
// GL context, the font or the shaders cannot be set up, 5 when the screenshot
// cannot be written. beforeFrame runs right before each engine frame with the
// real step that frame gets.
int RunWindowed(Engine& engine, const WindowOptions& opt, std::function<void(Engine&, float dt)> beforeFrame);
