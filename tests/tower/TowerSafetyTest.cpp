// Set-up faults that would divide by zero are refused with the scene, and no
// input, however wild, puts a non-finite number into a body or a transform.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "tower/TowerFixture.h"

namespace {

std::vector<std::string> Faults(const std::string& towerFields) {
    const std::string text = R"({"objects": [{"name": "Player", "children": [{"name": "Tower", "components": [
        {"type": "TowerController", "fields": )" +
                             towerFields + "}]}]}]}";
    return fixture::SceneFaults(text);
}

struct SetUpCase {
    const char* name;
    std::string fields;
    std::string fragment;  // empty: the scene is accepted
};
// Printed by name, so a test's listing says which case it is.
void PrintTo(const SetUpCase& c, std::ostream* os) { *os << c.name; }

class TowerSetUpTest : public ::testing::TestWithParam<SetUpCase> {};

TEST_P(TowerSetUpTest, DivisorsMustBePositive) {
    const SetUpCase& c = GetParam();
    std::vector<std::string> errors = Faults(c.fields);
    if (c.fragment.empty()) {
        EXPECT_TRUE(errors.empty()) << ::testing::PrintToString(errors);
        return;
    }
    ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
    EXPECT_NE(errors[0].find("/Player/Tower (TowerController)"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find(c.fragment), std::string::npos) << errors[0];
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TowerSetUpTest,
    ::testing::Values(
        SetUpCase{
            "SuggestedTuning",
            R"({"BreakDistanceZ": 2, "forceScale": 0.5, "topForceScale": 1, "difficultyWindScale": 0.1})",
            ""},
        SetUpCase{"BreakDistanceZLeftAtItsDefault", "{}", "BreakDistanceZ must be positive"},
        SetUpCase{"BreakDistanceZNegative", R"({"BreakDistanceZ": -1})", "BreakDistanceZ must be positive"},
        SetUpCase{"TopBalanceLossZero", R"({"BreakDistanceZ": 2, "topBalanceLoss": 0})",
                  "topBalanceLoss must be positive"},
        SetUpCase{"BreakAngleReachesZero", R"({"BreakDistanceZ": 2, "breakAngles": [[0, 15], [50, 0]]})",
                  "breakAngles must be positive at every box index (it divides the lean); at index 50"},
        // The curve holds its last value beyond index 150 too; the check follows it there.
        SetUpCase{"BreakAngleFallsBelowZeroLate",
                  R"({"BreakDistanceZ": 2, "breakAngles": [[0, 15], [400, -1]]})", "at index 340 "},
        // Steep tangents carry the spline below zero between two positive keys.
        SetUpCase{"BreakAngleDipsBetweenPositiveKeys",
                  R"({"BreakDistanceZ": 2, "breakAngles": [[0, 1, -100, -100], [10, 1, 0, 0]]})",
                  "at index 1 "},
        SetUpCase{"BreakAnglesWithoutKeys", R"({"BreakDistanceZ": 2, "breakAngles": []})",
                  "breakAngles has no keys"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CameraSetUpTest, KeyFramesMustFrameEveryTowerSize) {
    auto faults = [](const std::string& frames) {
        return fixture::ComponentFaults("Cam", "CameraFollow", R"({"OurFrameReferences": )" + frames + "}");
    };
    const std::string k0 = R"({"CurrentHeight": 0, "CamPosForThisFrame": [0, 8, -12]})";
    EXPECT_TRUE(faults("[" + k0 + R"(, {"CurrentHeight": 45}, {"CurrentHeight": 90}])").empty());
    auto two = faults("[" + k0 + R"(, {"CurrentHeight": 45}])");
    ASSERT_EQ(two.size(), 1u);
    EXPECT_NE(two[0].find("at least three key frames"), std::string::npos) << two[0];
    auto zero = faults("[" + k0 + R"(, {"CurrentHeight": 0}, {"CurrentHeight": 90}])");
    ASSERT_EQ(zero.size(), 1u);
    EXPECT_NE(zero[0].find("OurFrameReferences[1].CurrentHeight"), std::string::npos) << zero[0];
    auto same = faults("[" + k0 + R"(, {"CurrentHeight": 45}, {"CurrentHeight": 45}])");
    ASSERT_EQ(same.size(), 1u);
    EXPECT_NE(same[0].find("OurFrameReferences[2].CurrentHeight"), std::string::npos) << same[0];
}

// Checks every body, transform and record of the level after each step.
class Finiteness {
public:
    explicit Finiteness(fixture::World& w) : world(w) {}
    void Check(int step) {
        world.engine.scene.ForEachObject([&](SceneObject& o) {
            Pose p = o.WorldPose();
            if (!IsFinite(p.position) || !IsFinite(p.rotation)) Fail(step, o.name + " transform");
            if (auto* b = o.Get<PhysicsBody>())
                if (!IsFinite(b->Velocity()) || !IsFinite(b->AngularVelocity()) || !IsFinite(b->Position()))
                    Fail(step, o.name + " body");
        });
        const TowerController& t = *world.tower;
        if (!IsFinite(t.topPosition) || !IsFinite(t.topVel)) Fail(step, "top point");
        for (auto& rec : t.boxes)
            if (!IsFinite(rec->position) || !IsFinite(rec->vel) || !std::isfinite(rec->instability))
                Fail(step, "record " + std::to_string(rec->idx));
    }
    int failures = 0;

private:
    void Fail(int step, const std::string& what) {
        if (failures++ < 5) ADD_FAILURE() << "step " << step << ": " << what << " is not finite";
    }
    fixture::World& world;
};

// A running tower of settled boxes on the field defaults (only BreakDistanceZ
// set): the tuning the model says runs away.
void RunDefaultTower(fixture::World& world, int boxes) {
    TowerController& t = *world.tower;
    t.forceScale = 0.075f;
    t.topForceScale = 0.075f;
    t.difficultyWindScale = 0.8f;
    world.Start();
    world.BuildTower(boxes);
    world.global->StartGame();
}

TEST(TowerRunawayTest, FranticSteeringWithDefaultTuningStaysFinite) {
    fixture::World world;
    RunDefaultTower(world, 30);
    world.player->SensivityFactor = 6;
    Finiteness check(world);
    const float w = world.engine.screenSize.x;
    world.engine.feed.Press(Vec2(w / 2, 300));
    for (int frame = 0; frame < 1500 && check.failures == 0; ++frame) {
        // The finger jumps from edge to edge every other frame.
        world.engine.feed.MoveTo(Vec2((frame / 2) % 2 ? 0.0f : w, 300));
        world.engine.Frame(0.02f);
        check.Check(frame);
    }
    EXPECT_EQ(check.failures, 0);
}

TEST(TowerRunawayTest, BottomBoxHeldFarFromItsRestPointRecoversWhenReleased) {
    // The bottom box cannot be broken off: pinned far to the side its
    // instability grows without bound until the push stops.
    fixture::World world;
    RunDefaultTower(world, 1);
    world.player->Zspeed = 0;
    Finiteness check(world);
    TowerController& t = *world.tower;
    SceneObject& bottom = t.boxes[0]->obj->Object();
    const Vec3 rest = bottom.Position();
    float peak = 0;
    for (int step = 0; step < 200; ++step) {
        bottom.SetPosition(rest + Vec3(8, -1, 0));
        world.engine.Frame(0.02f);
        check.Check(step);
        peak = std::max(peak, t.boxes[0]->instability);
    }
    EXPECT_GT(peak, 1e30f);
    for (int step = 0; step < 60; ++step) {
        bottom.SetPosition(rest);
        t.boxes[0]->vel = Vec3{};
        world.engine.Frame(0.02f);
        check.Check(200 + step);
    }
    EXPECT_LT(t.boxes[0]->instability, 1.0f);
    EXPECT_EQ(check.failures, 0);
}

TEST(TowerRunawayTest, TopSpringTunedPastStabilityStaysFinite) {
    fixture::World world;
    world.tower->topForceScale = 400;  // k far above the spring's stable range
    world.Start();
    world.BuildTower(8);
    world.global->StartGame();
    // Boxes that have just landed cannot break, so no break pulls the top point back.
    for (auto& rec : world.tower->boxes) rec->updateZError = false;
    Finiteness check(world);
    world.tower->topPosition = world.towerRoot->Position() + Vec3(1, 8, 0);
    for (int step = 0; step < 400 && check.failures == 0; ++step) {
        world.engine.Frame(0.02f);
        check.Check(step);
    }
    EXPECT_EQ(check.failures, 0);
}

}  // namespace
