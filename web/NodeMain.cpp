// swaystack-node: the browser build's simulation under node, headless only.
// The desktop's command line and exit codes (app/CommandLine.h): --headless
// with --replay, --record, --autopilot, --seed, --level, --scene and the rest;
// there is no window here, so a windowed start exits as one without a display.
// scripts/web-verify.sh runs it on a replay.
#include <cstdio>

#include "app/CommandLine.h"
#include "app/CommandWithoutWindow.h"
#include "app/ExitCode.h"

int main(int argc, char** argv) {
    CommandLine cl = ParseCommandLine(argc, argv);
    int exitCode = 0;
    if (RunCommandWithoutWindow(cl, exitCode)) return exitCode;
    std::fputs("swaystack-node: there is no window under node; add --headless\n", stderr);
    return kExitNoDisplay;
}
