// Boxes a break knocks off the tower fall away behind and beside the runner: they
// do not keep the runner's pace, ride along inside the new tower or follow it
// to the finish. The autopilot builds a tower of 25 boxes on level 1, and a
// wild swing of the finger breaks it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/Autopilot.h"
#include "app/GameSetup.h"
#include "level/Global.h"
#include "platform/Engine.h"
#include "platform/Physics.h"
#include "runner/BoxBehaviour.h"
#include "tower/Box.h"
#include "tower/TowerController.h"
#include "TempDir.h"

namespace {

TEST(BrokenOffBoxes, FallBehindTheRunnerInsteadOfRidingAlong) {
    TempDir dir;
    GameOptions g;
    g.dataDirectory = dir.path;
    g.seed = 7;
    g.level = 1;
    std::vector<std::string> errors;
    auto game = CreateGame(g, errors);
    for (const auto& e : errors) ADD_FAILURE() << e;
    ASSERT_TRUE(game);
    Engine& e = *game->engine;
    const float dt = 1.0f / 60;
    Autopilot pilot;
    TowerController* tower = nullptr;
    int before = 0, peak = 0;
    bool broke = false;
    // The autopilot builds a tall tower; then the finger swings from one side of
    // the screen to the other until the tower breaks (as a person's wild drag does).
    auto watch = [&] {
        Global* global = Global::Main();
        if (!tower && global && global->Player && global->Player->Child(0))
            tower = global->Player->Child(0)->Get<TowerController>();
        if (!tower) return;
        const int n = tower->NumberOfBox();
        peak = std::max(peak, n);
        if (n + 10 <= before) broke = true;
        before = std::max(before, n);
    };
    for (int i = 0; i < 60 * 60 && !broke && peak < 25; ++i) {
        pilot.BeforeFrame(e);
        e.Frame(dt);
        watch();
    }
    const float W = e.screenSize.x, y = e.screenSize.y * 0.6f;
    for (int i = 0; i < 60 * 4 && !broke; ++i) {
        const bool right = (i / 20) % 2 == 0;
        e.feed.MoveTo({right ? W * 0.9f : W * 0.1f, y});
        e.Frame(dt);
        watch();
    }
    ASSERT_TRUE(broke) << "no break of ten boxes or more; the tallest tower held " << peak;
    SceneObject* runner = Global::Main()->Player.Get();
    std::vector<SceneObject*> fallen;
    e.scene.ForEachObject([&](SceneObject& o) {
        auto* bb = o.Get<BoxBehaviour>();
        if (bb && bb->KnockedOff()) fallen.push_back(&o);
    });
    ASSERT_GE(fallen.size(), 10u);
    // The tower's footprint around the runner: boxes are at most two units wide.
    constexpr float kTowerHalfWidth = 1.5f;
    for (int f = 1; f <= 60 * 3; ++f) {
        pilot.BeforeFrame(e);
        e.Frame(dt);
        const Vec3 r = runner->Position();
        int inside = 0;
        for (SceneObject* o : fallen) {
            if (!o->ActiveSelf()) continue;
            const Vec3 p = o->Position();
            const bool inTheTower = std::fabs(p.x - r.x) < kTowerHalfWidth && std::fabs(p.z - r.z) < kTowerHalfWidth;
            // Half a second to clear the runner's column.
            if (f > 30 && inTheTower) ++inside;
            // A second after the break every box is behind the runner, none rides ahead with it.
            if (f > 60) {
                EXPECT_LT(p.z, r.z - kTowerHalfWidth) << o->name << " " << f << " frames after the break";
            }
        }
        EXPECT_EQ(inside, 0) << "boxes in the new tower's column " << f << " frames after the break";
        if (HasFailure()) break;
    }
}
}  // namespace
