#include "app/WindowModule.h"

#ifdef SWAYSTACK_WINDOW_MODULE
#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/ExitCode.h"

namespace {
// The module's path: beside the running executable.
std::string ModulePath() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return SWAYSTACK_WINDOW_MODULE;
    return (self.parent_path() / SWAYSTACK_WINDOW_MODULE).string();
}
}  // namespace

int StartWindowedGame(const WindowedOptions& options) {
    const std::string path = ModulePath();
    // Every symbol bound now: a module that does not fit this executable is
    // refused here with the linker's reason, not halfway through a frame.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::fprintf(stderr, "swaystack: cannot load the window (%s): %s\n", path.c_str(), dlerror());
        return kExitWindowFailed;
    }
    auto* entry = reinterpret_cast<int (*)(const WindowedOptions*)>(dlsym(module, "swaystack_windowed_main"));
    if (!entry) {
        std::fprintf(stderr, "swaystack: %s is not this game's window module: %s\n", path.c_str(), dlerror());
        return kExitWindowFailed;
    }
    // The module stays loaded to the end: its threads and exit handlers run there.
    return entry(&options);
}
#else
int StartWindowedGame(const WindowedOptions& options) { return WindowedMain(options); }
#endif
