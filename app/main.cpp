// swaystack: the game. `swaystack --help` lists the options; the exit codes
// are in app/CommandLine.h.
#include <cstdio>

#include "app/CheckScene.h"
#include "app/CommandLine.h"
#include "app/Headless.h"
#include "app/ShopCommand.h"
#include "app/WindowedGame.h"

int main(int argc, char** argv) {
    CommandLine cl = ParseCommandLine(argc, argv);
    switch (cl.mode) {
        case CommandLine::Mode::Exit:
            std::fputs(cl.out.c_str(), stdout);
            std::fputs(cl.err.c_str(), stderr);
            return cl.exitCode;
        case CommandLine::Mode::CheckScene:
            return CheckSceneMain(cl.checkScenePath);
        case CommandLine::Mode::Shop:
            return ShopMain(cl.shopDataDirectory);
        case CommandLine::Mode::Buy:
            return BuyMain(cl.shopDataDirectory, cl.buyItem);
        case CommandLine::Mode::Headless:
            return HeadlessMain(cl.headless);
        case CommandLine::Mode::Window:
            break;
    }
    return WindowedMain(cl.windowed);
}
