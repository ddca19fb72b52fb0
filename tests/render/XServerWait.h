// Waiting for the X server to have shown what a window drew, on an event
// rather than a guessed delay (apart from the tests' own sources: the X
// headers' macros would clash with theirs).
#pragma once

struct SDL_Window;

// Finishes every GL command of the current context, then makes a round trip
// to the window's X server, which answers only after it has handled every
// request sent before it. Does nothing for a window on another video driver.
void WaitForTheXServer(SDL_Window* window);
