// The windowed game, as the game executable starts it. Window builds keep the
// window front end (SDL2, GLES3, the sound device, the tuning panel) in a
// module beside the executable (swaystack-window.so), loaded here only when a
// window is asked for: a headless run never loads a window or sound library.
// Builds without a window call WindowedMain (which says there is none).
#pragma once

#include "app/WindowedGame.h"

// Loads the module and runs WindowedMain in it; when the module is missing or
// broken, says so on stderr and returns kExitWindowFailed.
int StartWindowedGame(const WindowedOptions& options);

// The module's entry point (app/WindowModuleEntry.cpp): WindowedMain.
extern "C" int swaystack_windowed_main(const WindowedOptions* options);
