// The finish ladder of the shipped scene as a player sees it: no rung shows far
// down the track (where the labels would smear into a column of tiny text) or
// while the run's HUD is up (the ladder would run across it), and
// at the finish the rungs climb beside the tower from the ground up to a rung or
// two above its top, every reached rung among them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Autopilot.h"
#include "app/GameSetup.h"
#include "feedback/HeightAnimation.h"
#include "feedback/HeightLabelReveal.h"
#include "level/Global.h"
#include "level/InstantiateHeights.h"
#include "platform/Engine.h"
#include "tower/Box.h"
#include "tower/TowerController.h"
#include "TempDir.h"

namespace {
struct LadderCase {
    const char* name;
    int level;
    uint64_t seed;
};
void PrintTo(const LadderCase& c, std::ostream* os) { *os << c.name; }

class FinishLadder : public ::testing::TestWithParam<LadderCase> {};

TEST_P(FinishLadder, ShowsOnlyNearTheFinishAndUpToTheTowersTop) {
    const LadderCase c = GetParam();
    TempDir dir;
    GameOptions g;
    g.dataDirectory = dir.path;
    g.seed = c.seed;
    g.level = c.level;
    std::vector<std::string> errors;
    auto game = CreateGame(g, errors);
    for (const auto& e : errors) ADD_FAILURE() << e;
    ASSERT_TRUE(game);
    Engine& e = *game->engine;
    Autopilot pilot;

    std::vector<SceneObject*> rungs;
    constexpr float kRevealDistance = 6, kAboveTop = 1.5f, kRungSpacing = 1;
    float highestTop = 0;
    bool finished = false;
    for (int i = 0; i < 60 * 120 && !finished; ++i) {
        pilot.BeforeFrame(e);
        e.Frame(1.0f / 60);
        Global* global = Global::Main();
        ASSERT_TRUE(global);
        ASSERT_FALSE(global->GameOverCanvas->ActiveInHierarchy()) << "the autopilot crashed; pick another seed";
        if (rungs.empty())
            e.scene.ForEachObject([&](SceneObject& o) {
                if (o.Get<HeightAnimation>() && o.Get<HeightLabelReveal>()) rungs.push_back(&o);
            });
        const Vec3 player = global->Player->Position();
        const auto* tower = global->OurTower->Get<TowerController>();
        if (tower && tower->NumberOfBox() > 0 && !Global::GameStop)
            highestTop = std::max(highestTop, tower->boxes.back()->position.y);
        for (SceneObject* r : rungs) {
            const bool shows = r->Child(0)->ActiveInHierarchy();
            if (shows && global->InGameCanvas->ActiveInHierarchy()) {
                ADD_FAILURE() << "the rung at y " << r->Position().y << " shows over the run's HUD";
                return;
            }
            if (shows && r->Position().z - player.z > kRevealDistance + 0.5f) {
                ADD_FAILURE() << "the rung at y " << r->Position().y << " shows " << r->Position().z - player.z
                              << " units down the track";
                return;
            }
        }
        finished = global->EndGameCanvas->ActiveInHierarchy();
    }
    ASSERT_TRUE(finished) << "the autopilot never reached the finish";
    ASSERT_EQ(static_cast<int>(rungs.size()), InstantiateHeights::kMarkerCount);
    e.RunFrames(60 * 5, 1.0f / 60);

    std::sort(rungs.begin(), rungs.end(), [](SceneObject* a, SceneObject* b) { return a->Position().y < b->Position().y; });
    int shown = 0, reached = 0;
    bool gap = false;
    for (SceneObject* r : rungs) {
        const bool shows = r->Child(0)->ActiveInHierarchy();
        if (r->Get<HeightAnimation>()->Reached) {
            ++reached;
            EXPECT_TRUE(shows) << "the reached rung at y " << r->Position().y << " is hidden";
        }
        if (shows) {
            ++shown;
            EXPECT_FALSE(gap) << "the ladder has a hole under the rung at y " << r->Position().y;
            EXPECT_LE(r->Position().y, highestTop + kAboveTop + 1e-3f)
                << "a rung far over the tower's top (" << highestTop << ") shows";
        } else {
            gap = true;
        }
    }
    EXPECT_GT(reached, 0);
    // Up to a rung or two above the highest reached one, and not the whole ladder.
    EXPECT_GE(shown, reached);
    EXPECT_LE(shown, reached + static_cast<int>(kAboveTop / kRungSpacing) + 1);
    EXPECT_LT(shown, InstantiateHeights::kMarkerCount);
}

INSTANTIATE_TEST_SUITE_P(Levels, FinishLadder,
                         ::testing::Values(LadderCase{"LevelOne", 1, 3}, LadderCase{"LevelTwelve", 12, 2}),
                         [](const ::testing::TestParamInfo<LadderCase>& info) { return std::string(info.param.name); });
}  // namespace
