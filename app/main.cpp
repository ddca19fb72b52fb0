// swaystack: the game. `swaystack --help` lists the options; the exit codes
// are in app/CommandLine.h.
#include "app/CommandLine.h"
#include "app/CommandWithoutWindow.h"
#include "app/ShopCommand.h"
#include "app/WindowModule.h"

int main(int argc, char** argv) {
    CommandLine cl = ParseCommandLine(argc, argv);
    // The shop works on the player's own store: the desktop game's alone.
    if (cl.mode == CommandLine::Mode::Shop) return ShopMain(cl.shopDataDirectory);
    if (cl.mode == CommandLine::Mode::Buy) return BuyMain(cl.shopDataDirectory, cl.buyItem);
    int exitCode = 0;
    if (RunCommandWithoutWindow(cl, exitCode)) return exitCode;
    return StartWindowedGame(cl.windowed);
}
