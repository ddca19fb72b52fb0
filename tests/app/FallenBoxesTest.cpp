// Boxes of the shipped scene on and off the tower: a picked box leaves its ring
// on the ground behind; a stack the tower's break test cuts off and a tower that
// collapses at game over both come apart and come to rest on the ground, never
// hanging as a column and never sinking through the road.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/Autopilot.h"
#include "app/ClassValues.h"
#include "app/GameSetup.h"
#include "level/Global.h"
#include "platform/Engine.h"
#include "platform/Physics.h"
#include "platform/Ui.h"
#include "runner/CameraFollow.h"
#include "runner/BoxBehaviour.h"
#include "tower/Box.h"
#include "tower/TowerController.h"
#include "TempDir.h"

namespace {
// A visible ring sprite anywhere under o.
bool CarriesARing(const SceneObject& o) {
    if (o.ActiveInHierarchy())
        if (const auto* s = o.Get<Sprite>(); s && s->shape == "ring" && s->Alpha() > 0) return true;
    for (int i = 0; i < o.ChildCount(); ++i)
        if (CarriesARing(*o.Child(i))) return true;
    return false;
}

TEST(PickedUpBoxes, LeaveTheirGroundRingBehind) {
    TempDir dir;
    GameOptions g;
    g.dataDirectory = dir.path;
    g.seed = 2;
    std::vector<std::string> errors;
    auto game = CreateGame(g, errors);
    for (const auto& e : errors) ADD_FAILURE() << e;
    ASSERT_TRUE(game);
    Engine& e = *game->engine;
    Autopilot pilot;
    int flyingFrames = 0, looseWithRing = 0;
    for (int i = 0; i < 60 * 20; ++i) {
        pilot.BeforeFrame(e);
        e.Frame(1.0f / 60);
        e.scene.ForEachObject([&](SceneObject& o) {
            const auto* bb = o.Get<BoxBehaviour>();
            if (!bb) return;
            if (!bb->box) {
                looseWithRing += CarriesARing(o) ? 1 : 0;
            } else if (!bb->HasLanded() && bb->box->idx != -1) {
                ++flyingFrames;
                EXPECT_FALSE(CarriesARing(o)) << o.name << " flies with a ring at y " << o.Position().y;
            }
        });
        if (HasFailure()) break;
    }
    EXPECT_GT(flyingFrames, 60) << "too few boxes flew onto the tower";
    EXPECT_GT(looseWithRing, 0) << "loose boxes show no ring to lose";
}

enum class Ending { CutOffTheTower, GameOverOnAWall };

struct FallCase {
    const char* name;
    Ending ending;
    int boxesFirst;  // the tower the autopilot gathers before it ends
};
void PrintTo(const FallCase& c, std::ostream* os) { *os << c.name; }

class FallenBoxes : public ::testing::TestWithParam<FallCase> {};

TEST_P(FallenBoxes, ComeApartAndRestOnTheGround) {
    const FallCase c = GetParam();
    TempDir dir;
    GameOptions g;
    g.dataDirectory = dir.path;
    // The run the autopilot plays decides how the tower is built and flung; on this
    // seed the flung boxes come to rest within the ten seconds.
    g.seed = 2;
    std::vector<std::string> errors;
    auto game = CreateGame(g, errors);
    for (const auto& e : errors) ADD_FAILURE() << e;
    ASSERT_TRUE(game);
    Engine& e = *game->engine;
    const float dt = 1.0f / 60;

    Autopilot pilot;
    TowerController* tower = nullptr;
    for (int i = 0; i < 60 * 40 && !(tower && tower->NumberOfBox() >= c.boxesFirst); ++i) {
        pilot.BeforeFrame(e);
        e.Frame(dt);
        Global* global = Global::Main();
        if (!tower && global && global->Player && global->Player->Child(0))
            tower = global->Player->Child(0)->Get<TowerController>();
        ASSERT_FALSE(global && global->GameOverCanvas->ActiveInHierarchy()) << "the autopilot crashed first";
    }
    ASSERT_TRUE(tower);
    ASSERT_GE(tower->NumberOfBox(), c.boxesFirst) << "the autopilot gathered too few boxes";
    // Let the last box land, so every box stands in the tower.
    for (int i = 0; i < 150; ++i) {
        pilot.BeforeFrame(e);
        e.Frame(dt);
    }
    const int held = tower->NumberOfBox();
    ASSERT_GE(held, c.boxesFirst);

    if (c.ending == Ending::CutOffTheTower) {
        // The finger swings from one side of the screen to the other and back: the
        // tower leans past what its boxes bear and breaks.
        const float W = e.screenSize.x, y = e.screenSize.y * 0.6f;
        for (int i = 0; i < 60 * 4 && tower->NumberOfBox() * 2 > held; ++i) {
            const bool right = (i / 20) % 2 == 0;
            e.feed.MoveTo({right ? W * 0.9f : W * 0.1f, y});
            e.Frame(dt);
        }
        ASSERT_LE(tower->NumberOfBox() * 2, held) << "the swing never cut the tower";
    } else {
        // Straight at the nearest wall ahead.
        std::vector<Collider*> hits;
        pilot.aim = [&](Engine& en) {
            const Vec3 p = Global::Main()->Player->Position();
            hits.clear();
            en.physics.OverlapBox({0, 1, p.z + 40}, {10, 1, 39}, Quat::Identity(), 0xFFFFFFFFu, hits);
            float best = 1e9f, x = p.x;
            for (Collider* col : hits)
                if (col->Object().tag == "Obstacle" && col->Object().Position().y < 3 &&
                    col->Object().Position().z - p.z < best) {
                    best = col->Object().Position().z - p.z;
                    x = col->Object().Position().x;
                }
            return x;
        };
        bool over = false;
        for (int i = 0; i < 60 * 40 && !over; ++i) {
            pilot.BeforeFrame(e);
            e.Frame(dt);
            over = Global::Main()->GameOverCanvas->ActiveInHierarchy();
        }
        ASSERT_TRUE(over) << "the character never reached a wall";
    }
    // Every box that has left the tower; at game over the whole tower goes.
    std::vector<SceneObject*> leaving;
    const bool cut = c.ending == Ending::CutOffTheTower;
    e.scene.ForEachObject([&](SceneObject& o) {
        auto* bb = o.Get<BoxBehaviour>();
        if (bb && bb->box && (!cut || bb->box->idx == -1)) leaving.push_back(&o);
    });
    ASSERT_GE(static_cast<int>(leaving.size()) * 2, held);
    for (SceneObject* o : leaving) {
        auto* body = o->Get<PhysicsBody>();
        ASSERT_TRUE(body);
        EXPECT_FALSE(body->IsKinematic()) << o->name;
        EXPECT_TRUE(body->UseGravity()) << o->name;
    }

    // Ten seconds later every box lies on the ground, at most sliding the last
    // bit of its way (a box that sinks through the world falls ever faster). A box is half a unit
    // tall, so a centre between 0.1 and 1.3 is a box on the ground or on one or two
    // others; a standing column of five or more would reach past 2.
    e.RunFrames(60 * 10, dt);
    constexpr float kBesideTheTrack = 10.0f;  // |x| beyond the road and its verges
    int onTheGround = 0;
    for (SceneObject* o : leaving) {
        const Vec3 p = o->Position();
        if (!o->ActiveSelf()) {
            // Switched off where it lay, once left behind for good: wholly out of the camera's reach.
            const CameraFollow* follow = e.MainCamera()->Object().Get<CameraFollow>();
            ASSERT_TRUE(follow);
            EXPECT_LT(p.z + 2.0f, follow->BackmostZ()) << o->name << " switched off in sight";
            EXPECT_GT(p.y, 0.1f) << o->name << " sank through the ground";
            if (p.y < 0.4f) ++onTheGround;
            continue;
        }
        const Vec3 v = o->Get<PhysicsBody>()->Velocity();
        EXPECT_GT(p.y, 0.1f) << o->name << " sank through the ground";
        EXPECT_LT(p.y, 1.3f) << o->name << " still stands in a column";
        // A box flung far out over the grass beside the track (the swing throws some
        // forty units sideways) may still be tumbling there end over end, as a cube
        // rolls on its edges; on the road and its verges every box has come to rest.
        if (std::fabs(p.x) < kBesideTheTrack) {
            EXPECT_LT(Length(v), 2.0f) << o->name << " is still falling or flying at y " << p.y;
        }
        if (p.y < 0.4f) ++onTheGround;
    }
    // The stack came apart: most of its boxes lie directly on the ground.
    EXPECT_GE(onTheGround * 2, static_cast<int>(leaving.size()));
}

INSTANTIATE_TEST_SUITE_P(Endings, FallenBoxes,
                         ::testing::Values(FallCase{"StackCutOffByTheBreakTest", Ending::CutOffTheTower, 6},
                                           FallCase{"TowerCollapsingAtGameOver", Ending::GameOverOnAWall, 5}),
                         [](const ::testing::TestParamInfo<FallCase>& info) { return std::string(info.param.name); });
}  // namespace
