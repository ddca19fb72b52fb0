/*
 * Runs the modes handled here to their end and hands back their exit code; the return value tells
 * the caller whether the command was dealt with.
 */
#include "app/CommandWithoutWindow.h"

#include <cstdio>

#include "app/CheckScene.h"
#include "app/Headless.h"

bool RunCommandWithoutWindow(const CommandLine& cl, int& exitCode) {
    switch (cl.mode) {
        case CommandLine::Mode::Exit:
            std::fputs(cl.out.c_str(), stdout);
            std::fputs(cl.err.c_str(), stderr);
            exitCode = cl.exitCode;
            return true;
        case CommandLine::Mode::CheckScene:
            exitCode = CheckSceneMain(cl.checkScenePath);
            return true;
        case CommandLine::Mode::Headless:
            exitCode = HeadlessMain(cl.headless);
            return true;
        case CommandLine::Mode::Shop:
        case CommandLine::Mode::Buy:  // the desktop game's own (app/main.cpp)
        // For these modes exitCode is left untouched, and false tells the caller to carry on with
        // the command itself.
        case CommandLine::Mode::Window:
            break;
    }
    return false;
}
