#include "app/WindowedGame.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "app/Autopilot.h"
#include "app/GameSetup.h"
#include "platform/Engine.h"

#ifdef SWAYSTACK_HAS_WINDOW
#include "render/ControllerHaptics.h"
#include "render/Window.h"
#endif

int WindowedMain(const WindowedOptions& options) {
#ifdef SWAYSTACK_HAS_WINDOW
    GameOptions g;
    g.dataDirectory = options.dataDirectory;
    // A screenshot run never touches the player's saved progress unless asked to.
    std::string scratch;
    if (!options.screenshotPath.empty() && g.dataDirectory.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "swaystack-shot-XXXXXX").string();
        if (mkdtemp(pattern.data())) scratch = g.dataDirectory = pattern;
    }
    struct RemoveScratch {
        std::string dir;
        ~RemoveScratch() {
            std::error_code ec;
            if (!dir.empty()) std::filesystem::remove_all(dir, ec);
        }
    } cleanup{scratch};
    g.scenePath = options.scenePath;
    g.seed = options.seed;
    g.level = options.level;
    g.logToStderr = true;
    // In a screenshot run nobody is there to close an interstitial.
    g.headlessAds = !options.screenshotPath.empty();
    std::vector<std::string> errors;
    std::unique_ptr<Game> game = CreateGame(g, errors, std::make_unique<ControllerHaptics>());
    if (!game) {
        for (const auto& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
        return 2;
    }
    WindowOptions w;
    w.screenshotPath = options.screenshotPath;
    w.frames = options.frames;
    w.autopilot = options.autopilot;
    Autopilot pilot;
    return RunWindowed(*game->engine, w, [&](Engine& e) {
        if (options.autopilot) pilot.BeforeFrame(e);
    });
#else
    (void)options;
    std::fprintf(stderr,
                 "swaystack: this build has no window; run `swaystack --headless --autopilot` to play headless\n");
    return 3;
#endif
}
