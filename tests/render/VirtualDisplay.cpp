/*
 * Asks the shell which programs a virtual X display needs are missing, and searches a finished
 * job's output for phrases that mean it had no display.
 */
#include "render/VirtualDisplay.h"

#include <cstdlib>

namespace {

bool Have(const std::string& program) {
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace

std::string MissingVirtualDisplay() {
    for (const char* program : {"xvfb-run", "Xvfb", "xauth"})
        if (!Have(program)) return std::string(program) + " is not installed (packages xvfb, xauth)";
    return "";
}

bool OutputSaysNoDisplay(const std::string& output) {
    // One of these phrases anywhere in the output is enough.
    for (const char* sign : {"xvfb-run: error", "Fatal server error", "there is no display to open the game window on"})
        if (output.find(sign) != std::string::npos) return true;
    return false;
}
