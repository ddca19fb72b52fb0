// What the command line asks for, short of a window: the help and refusals,
// the scene check and the headless game. Shared by the desktop executable and
// the browser build's node verifier (web/NodeMain.cpp), which has no window.
#pragma once

#include "app/CommandLine.h"

// Runs the command and sets its exit code; false (nothing run) when the
// command line asks for the windowed game.
bool RunCommandWithoutWindow(const CommandLine& cl, int& exitCode);
