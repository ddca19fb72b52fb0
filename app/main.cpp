// swaystack: the game. `swaystack --help` lists the options; the exit codes
// are in app/CommandLine.h.
#include "app/CommandLine.h"
#include "app/CommandWithoutWindow.h"
#include "app/WindowedGame.h"

int main(int argc, char** argv) {
    CommandLine cl = ParseCommandLine(argc, argv);
    int exitCode = 0;
    if (RunCommandWithoutWindow(cl, exitCode)) return exitCode;
    return WindowedMain(cl.windowed);
}
