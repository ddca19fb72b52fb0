// VirtualDisplay: what the tests that photograph the game window need to know
// before and after they re-run themselves under `xvfb-run -a`: whether a
// virtual X display can be started here at all, and whether a job's output
// says it never got one (xvfb-run may still run the job, and then report the
// failed server as its own exit status, which is not the game's fault).
#pragma once

#include <string>

// Why no virtual display can be started here (a program missing, with its
// package), or empty when one can.
std::string MissingVirtualDisplay();

// True when the output of a job run under xvfb-run shows there was no display
// for it: the server did not start, or the game found none to open its window on.
bool OutputSaysNoDisplay(const std::string& output);
