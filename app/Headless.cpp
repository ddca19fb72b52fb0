#include "app/Headless.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <vector>

#include "app/Autopilot.h"
#include "app/GameSetup.h"
#include "level/Global.h"
#include "level/StoredKeys.h"
#include "platform/Engine.h"
#include "platform/Settings.h"
#include "runner/PlayerController.h"
#include "tower/TowerController.h"

namespace {
std::string MakeTempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "swaystack-run-XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) return {};
    return buf.data();
}

bool Active(const Ref<SceneObject>& o) { return o && o->ActiveInHierarchy(); }

// The run's share of the track and the tower's size, redrawn in place.
void DrawProgress(double t, const Global& global) {
    const TowerController* tower = global.OurTower ? global.OurTower->Get<TowerController>() : nullptr;
    int boxes = tower ? tower->NumberOfBox() : 0;
    float fraction = global.DistanceToTravel > 0 ? global.DistanceTraveled / global.DistanceToTravel : 0;
    int filled = static_cast<int>(Clamp01(fraction) * 30.0f + 0.5f);
    std::fprintf(stderr, "\r[%.*s%.*s] %3d%%  %6.1fs  boxes %3d", filled, "##############################",
                 30 - filled, "..............................", static_cast<int>(Clamp01(fraction) * 100), t,
                 boxes);
    std::fflush(stderr);
}
}  // namespace

std::string HeadlessResult::ToJson() const {
    std::ostringstream s;
    s << "{\"result\": \"" << result << "\", \"level\": " << level << ", \"boxes\": " << boxesAtFinish
      << ", \"height\": " << heightReached << ", \"score\": " << score << ", \"coins\": " << coins
      << ", \"simulatedSeconds\": " << simulatedSeconds << ", \"wallSeconds\": " << wallSeconds << "}";
    return s.str();
}

bool PlayHeadless(const HeadlessOptions& options, HeadlessResult& out) {
    auto wallStart = std::chrono::steady_clock::now();
    bool ownDir = options.dataDirectory.empty();
    std::string dir = ownDir ? MakeTempDir() : options.dataDirectory;
    if (dir.empty() || !EnsureDirectory(dir)) {
        std::fprintf(stderr, "swaystack: cannot use \"%s\" as the data directory\n",
                     dir.empty() ? "a temporary directory" : dir.c_str());
        return false;
    }
    bool ok = false;
    {
        GameOptions g;
        g.dataDirectory = dir;
        g.scenePath = options.scenePath;
        g.seed = options.seed ? options.seed : 1;
        g.level = options.level;
        std::vector<std::string> errors;
        std::unique_ptr<Game> game = CreateGame(g, errors);
        if (!game) {
            for (const auto& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
        } else {
            ok = true;
            Engine& e = *game->engine;
            out.level = e.settings->Read(StoredKeys::CurrentLevel, 1);
            Autopilot pilot;
            // The bar redraws itself in place on a terminal; a log gets the last state only.
            const bool live = options.progress && isatty(fileno(stderr));
            const float dt = 1.0f / 60.0f;
            double finishedAt = -1;
            bool finished = false, over = false;
            int frame = 0;
            while (e.time.realTime < options.maxSeconds) {
                if (options.autopilot) pilot.BeforeFrame(e);
                e.Frame(dt);
                ++frame;
                Global* global = Global::Main();
                if (!global) continue;
                auto* pc = global->Player ? global->Player->Get<PlayerController>() : nullptr;
                auto* tower = global->OurTower ? global->OurTower->Get<TowerController>() : nullptr;
                if (!finished && !over) {
                    if (Active(global->EndGameCanvas)) {
                        finished = true;
                        out.boxesAtFinish = tower ? tower->NumberOfBox() : 0;
                    } else if (Active(global->GameOverCanvas)) {
                        over = true;
                        finishedAt = e.time.realTime;
                    }
                }
                // A won level ends once the character has stopped and the result panel has counted up.
                if (finished && finishedAt < 0 && pc && !pc->IsLevelEnded() && pc->Zspeed == 0.0f)
                    finishedAt = e.time.realTime + 3.5 + out.boxesAtFinish * 0.05;
                if (finishedAt >= 0 && e.time.realTime >= finishedAt + 1.0) break;
                if (live && frame % 30 == 0) DrawProgress(e.time.realTime, *global);
            }
            Global* global = Global::Main();
            if (options.progress && global) {
                DrawProgress(e.time.realTime, *global);
                std::fprintf(stderr, "\n");
            }
            out.result = finished ? "finish" : over ? "game over" : "unfinished";
            if (global && global->Player)
                if (auto* pc = global->Player->Get<PlayerController>()) out.heightReached = pc->MaxHeighReached;
            out.score = Global::CurrentScore;
            out.coins = e.settings->Read(StoredKeys::CoinsSaved, 0);
            out.simulatedSeconds = e.time.realTime;
        }
    }
    if (ownDir) {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    out.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    return ok;
}

int HeadlessMain(const HeadlessOptions& options) {
    HeadlessResult r;
    if (!PlayHeadless(options, r)) return 2;
    std::printf("%s\n", r.ToJson().c_str());
    return 0;
}
