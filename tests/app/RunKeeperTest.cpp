// The windowed game keeps the replays of the last and the best run; here the
// same keeper runs on a headless game played through the pointer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/Autopilot.h"
#include "app/GameSetup.h"
#include "app/Headless.h"
#include "app/Replay.h"
#include "app/ReplayRecorder.h"
#include "app/RunKeeper.h"
#include "level/Global.h"
#include "level/TapToContinueButton.h"
#include "platform/Engine.h"
#include "platform/Ui.h"

namespace {
namespace fs = std::filesystem;

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

SceneObject* ContinueButton(Engine& e) {
    SceneObject* found = nullptr;
    e.scene.ForEachObject([&](SceneObject& o) {
        if (!found && o.ActiveInHierarchy() && o.Get<TapToContinueButton>()) found = &o;
    });
    return found;
}

bool Verifies(const fs::path& replay, std::string& result) {
    HeadlessOptions o;
    o.replayPath = replay.string();
    o.progress = false;
    HeadlessResult r;
    if (!PlayHeadless(o, r)) return false;
    result = r.result;
    if (!r.verified) ADD_FAILURE() << r.mismatch;
    return r.verified;
}

TEST(RunKeeper, KeepsTheLastAndTheBestRunAsReplaysThatVerify) {
    std::string pattern = (fs::temp_directory_path() / "swaystack-keeper-XXXXXX").string();
    ASSERT_TRUE(mkdtemp(pattern.data()));
    const fs::path dir = pattern;
    {
        GameOptions g;
        g.dataDirectory = (dir / "data").string();
        g.seed = 12;
        std::vector<std::string> errors;
        auto game = CreateGame(g, errors);
        ASSERT_TRUE(game);
        Engine& e = *game->engine;
        ReplayRecorder recorder;
        std::string error;
        ASSERT_TRUE(recorder.Begin(*game, "", error)) << error;
        RunKeeper keeper(recorder, e.dataDirectory);
        Autopilot pilot;
        const float dt = 1.0f / 60;
        auto frame = [&] {
            recorder.BeforeFrame(e, dt);
            e.Frame(dt);
            recorder.AfterFrame(e);
            keeper.AfterFrame(e);
        };
        // Level 1 to its result panel, then a tap on the continue control once it has slid in.
        const int loads = e.SceneLoads();
        int onScreenFor = 0;
        bool tapped = false;
        for (int i = 0; i < 60 * 120 && e.SceneLoads() == loads; ++i) {
            SceneObject* button = ContinueButton(e);
            UiRect r;
            const bool onScreen = button && UiScreenRect(*button, e.screenSize, r);
            onScreenFor = onScreen ? onScreenFor + 1 : 0;
            if (!tapped && onScreenFor == 30) {
                tapped = true;
                e.feed.Release();
                frame();
                e.feed.Press({(r.x0 + r.x1) * 0.5f, (r.y0 + r.y1) * 0.5f});
            } else if (!button) {
                pilot.BeforeFrame(e);
            }
            frame();
        }
        ASSERT_EQ(e.SceneLoads(), loads + 1);
        ASSERT_TRUE(fs::exists(keeper.LastPath()));
        ASSERT_TRUE(fs::exists(keeper.BestPath()));
        EXPECT_EQ(ReadAll(keeper.LastPath()), ReadAll(keeper.BestPath()));
        fs::copy_file(keeper.LastPath(), dir / "first.swayreplay");
        const std::string best = ReadAll(keeper.BestPath());

        // The next run is left half-way when the game closes: it is the last run, not the best.
        Autopilot second;
        for (int i = 0; i < 60 * 8; ++i) {
            second.BeforeFrame(e);
            frame();
        }
        ASSERT_FALSE(Global::GameStop);
        keeper.Close(e);
        EXPECT_EQ(ReadAll(keeper.BestPath()), best);
        EXPECT_NE(ReadAll(keeper.LastPath()), best);
    }
    // Played back once the game is gone (one engine at a time).
    std::string result;
    EXPECT_TRUE(Verifies(dir / "first.swayreplay", result));
    EXPECT_EQ(result, "finish");
    EXPECT_TRUE(Verifies(dir / "data" / "replays" / "last-run.swayreplay", result));
    EXPECT_EQ(result, "unfinished");
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace
