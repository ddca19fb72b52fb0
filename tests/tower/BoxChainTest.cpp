// The chain step of one box (SetPos, SetRot) and the tuning snapshot.
#include <gtest/gtest.h>

#include <limits>
#include <ostream>

#include "tower/TowerFixture.h"

namespace {

constexpr float kEps = 1e-4f;

void ExpectNear(Vec3 a, Vec3 b, float eps = kEps) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// A record on a loose box object, with a hand-set snapshot: no drag, no wobble,
// no sway, the whole spring (one box), a flat 15 degree break curve.
class BoxChainTest : public ::testing::Test {
protected:
    void SetUp() override {
        world.Start();
        curve = AngleCurve({{0, 15, 0, 0}});
        Box::height = 1;
        Box::forceScale = 1;
        Box::zSway = 0;
        Box::drag = 0;
        Box::stiffness = 0;
        Box::wobble = 0;
        Box::maxZerror = 1;
        Box::speed = 0;
        Box::SetSpine(kOrigin, kOrigin);
        Box::breakAngles = &curve;
    }

    Box& Record(Vec3 at, int idx = 0) {
        SceneObject* o = world.SpawnLooseBox(at);
        records.push_back(std::make_unique<Box>(at, *o, idx));
        return *records.back();
    }

    static constexpr Vec3 kOrigin{0, 2.5f, 0};
    fixture::World world;
    AngleCurve curve;
    std::vector<std::unique_ptr<Box>> records;
};

TEST_F(BoxChainTest, ConstructorPlacesTheRecordAndSwitchesGravityOff) {
    SceneObject* o = world.SpawnLooseBox(Vec3(1, 2, 3));
    o->Get<PhysicsBody>()->SetUseGravity(true);
    Box b(Vec3(1, 2, 3), *o, 4);
    EXPECT_EQ(b.idx, 4);
    EXPECT_EQ(b.position, Vec3(1, 2, 3));
    EXPECT_EQ(b.yDefault, 2);
    EXPECT_FALSE(b.update);
    EXPECT_FALSE(b.updateZError);
    EXPECT_EQ(b.obj.Get(), o->Get<PhysicsBody>());
    EXPECT_FALSE(o->Get<PhysicsBody>()->UseGravity());
}

TEST_F(BoxChainTest, SingleBoxTakesTheWholeSpringTowardItsTarget) {
    // Sideways the box lands on its target in one step; in height the rest
    // point's correction (0.6 of the gap to origin) comes on top of the spring.
    Box& b = Record(kOrigin + Vec3(0.3f, 0.2f, 0));
    b.SetPos(kOrigin, Vec3{});
    ExpectNear(b.position, kOrigin + Vec3(0, -0.12f, 0));
    ExpectNear(b.vel, Vec3(-0.3f, -0.2f, 0));
    EXPECT_NEAR(b.LastBreakRatio(), 0, kEps);
}

TEST_F(BoxChainTest, RestPointsShareTheSpineEvenly) {
    // With no spring and no velocity a box moves by 0.6 of its height gap and
    // the whole of its depth gap to its rest point.
    Box::height = 3;
    Box::SetSpine(Vec3{}, Vec3(0, 4, 4));
    for (int idx = 0; idx < 3; ++idx) {
        Box& b = Record(Vec3{}, idx);
        b.SetPos(Vec3{}, Vec3{});
        const float share = static_cast<float>(idx) / 2;
        ExpectNear(b.position, Vec3(0, 0.6f * 4 * share, 4 * share));
    }
}

struct RatioCase {
    const char* name;
    int idx;
    Vec3 offset;  // from origin; the box's target is its own place, so no spring acts
    float zSway, maxZ;
    float expected;
};
// Printed by name, so a test's listing says which case it is.
void PrintTo(const RatioCase& c, std::ostream* os) { *os << c.name; }

class BreakRatioTest : public BoxChainTest, public ::testing::WithParamInterface<RatioCase> {};

TEST_P(BreakRatioTest, LeanAndDepthMakeTheRatio) {
    const RatioCase& c = GetParam();
    Box::zSway = c.zSway;
    Box::maxZerror = c.maxZ;
    Box::height = c.idx + 1;
    curve = AngleCurve({{0, 15, 0, 0}, {50, 1, 0, 0}});
    Box& b = Record(kOrigin + c.offset, c.idx);
    b.SetPos(kOrigin + c.offset, Vec3{});
    EXPECT_NEAR(b.LastBreakRatio(), c.expected, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Cases, BreakRatioTest,
                         ::testing::Values(RatioCase{"Upright", 0, Vec3(0, 1, 0), 0, 1, 0},
                                           RatioCase{"Lean45AtIndex0", 0, Vec3(2, 0, 0), 0, 1, 3},
                                           RatioCase{"Lean45AtIndex50", 50, Vec3(2, 0, 0), 0, 1, 45},
                                           RatioCase{"AtThePivotLeanIsZero", 0, Vec3(0, -2, 0), 0, 1, 0},
                                           RatioCase{"BehindItsRestPoint", 0, Vec3(0, 0, -1), 0, 2, 0.5f},
                                           RatioCase{"SwayBendsTheRestPointBack", 0, Vec3(0, 47.5f, 0), 0.4f,
                                                     2, 0.2f}),
                         [](const auto& info) { return std::string(info.param.name); });

struct MemoryCase {
    const char* name;
    float before;
    float depthGap;  // r, from a box this far behind its rest point
    bool fever;
    float expected;
};
// Printed by name, so a test's listing says which case it is.
void PrintTo(const MemoryCase& c, std::ostream* os) { *os << c.name; }

class InstabilityMemoryTest : public BoxChainTest, public ::testing::WithParamInterface<MemoryCase> {};

TEST_P(InstabilityMemoryTest, DecayThenGain) {
    const MemoryCase& c = GetParam();
    Box& b = Record(kOrigin - Vec3(0, 0, c.depthGap));
    b.update = true;
    b.FeverEnabledbox = c.fever;
    b.instability = c.before;
    b.SetPos(kOrigin, Vec3{});
    EXPECT_NEAR(b.instability, c.expected, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InstabilityMemoryTest,
    ::testing::Values(
        // r <= 0.25 wipes the memory before r is added back.
        MemoryCase{"SteadyForgets", 7, 0.2f, false, 0.2f},
        MemoryCase{"AtTheThreshold", 7, 0.25f, false, 0.25f},
        // 7 * 0.25 * (0.45 - 0.25) + 0.45
        MemoryCase{"UnsteadyRemembers", 7, 0.45f, false, 0.8f},
        MemoryCase{"FeverOnlyDecays", 7, 0.45f, true, 0.35f},
        // A box that has run away still comes back to a plain number.
        MemoryCase{"RunawayForgets", std::numeric_limits<float>::infinity(), 0.2f, false, 0.2f},
        MemoryCase{"SaturatedForgets", std::numeric_limits<float>::max(), 0.1f, false, 0.1f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BoxChainTest, RunawayInstabilitySaturatesInsteadOfOverflowing) {
    Box& b = Record(kOrigin + Vec3(6, 0, 0));  // lean about 72 degrees: r near 4.9
    b.update = true;
    b.instability = std::numeric_limits<float>::max();
    b.SetPos(kOrigin + Vec3(6, 0, 0), Vec3{});
    EXPECT_TRUE(std::isfinite(b.instability));
    EXPECT_GT(b.instability, 1e30f);
}

TEST_F(BoxChainTest, LandedBoxIsDrivenThroughItsBodyWithTheKick) {
    // r = 0.2 from the depth gap: the kick takes 2 r^2 off vel.y, and the body
    // gets the step displacement per second.
    Box& b = Record(kOrigin - Vec3(0, 0, 0.2f));
    b.update = true;
    b.obj->SetAngularVelocity(Vec3(1, 2, 3));
    const Vec3 wind(0.05f, 0, 0);
    b.SetPos(kOrigin, wind);
    // Per second at the 0.02 s fixed step.
    ExpectNear(b.obj->Velocity(), Vec3(2.5f, -4, 10), 1e-3f);
    ExpectNear(b.obj->AngularVelocity(), Vec3{});
    ExpectNear(b.position, kOrigin + Vec3(0.05f, -0.08f, 0));
}

TEST_F(BoxChainTest, FlyingBoxOnlyIntegratesItsRecord) {
    Box& b = Record(kOrigin + Vec3(0.5f, 0, 0));
    Box::speed = 0.4f;
    b.obj->SetVelocity(Vec3(0, 0, 0));
    b.instability = 3;
    b.SetPos(kOrigin, Vec3{});
    ExpectNear(b.obj->Velocity(), Vec3{});
    EXPECT_LT(b.instability, 3.0f);  // only decays
    // The record moves by its displacement and by the forward run.
    EXPECT_NEAR(b.position.x, kOrigin.x, kEps);
    EXPECT_NEAR(b.position.z, kOrigin.z + 0.4f, kEps);
}

TEST_F(BoxChainTest, FeverPutsTheRecordOnItsTarget) {
    Box& b = Record(kOrigin + Vec3(0.7f, 0.3f, -0.2f));
    b.update = true;
    b.FeverEnabledbox = true;
    const Vec3 target = kOrigin + Vec3(0.1f, 0.2f, 0.3f);
    b.SetPos(target, Vec3(0.2f, 0, 0));
    EXPECT_EQ(b.position, target);
    EXPECT_NE(b.obj->Velocity(), Vec3{});  // the body is still driven
}

TEST_F(BoxChainTest, ZVelocityOnlyDecays) {
    Box::drag = 0.1f;
    Box& b = Record(kOrigin);
    b.vel = Vec3(0, 0, 1);
    b.SetPos(kOrigin + Vec3(0, 0, 5), Vec3{});
    b.SetPos(kOrigin + Vec3(0, 0, 5), Vec3{});
    EXPECT_NEAR(b.vel.z, 0.81f, kEps);
    Box& still = Record(kOrigin);
    still.SetPos(kOrigin + Vec3(0, 0, 5), Vec3{});
    EXPECT_EQ(still.vel.z, 0);
}

struct TurnCase {
    const char* name;
    Vec3 up, down;
    Vec3 boxUp;  // where the box's own up axis points afterwards
};
// Printed by name, so a test's listing says which case it is.
void PrintTo(const TurnCase& c, std::ostream* os) { *os << c.name; }

class SetRotTest : public BoxChainTest, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(SetRotTest, TurnsAlongTheChainWithoutPitch) {
    const TurnCase& c = GetParam();
    Box& b = Record(kOrigin);
    b.update = true;
    b.SetRot(c.up, c.down);
    ExpectNear(b.obj->Object().Rotation() * Vec3::Up(), c.boxUp, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Cases, SetRotTest,
                         ::testing::Values(TurnCase{"Straight", Vec3(0, 2, 0), Vec3(0, 0, 0), Vec3(0, 1, 0)},
                                           // The up hint is half way between the chain and world up.
                                           TurnCase{"LeansSideways", Vec3(1, 1, 0), Vec3(0, 0, 0),
                                                    Normalize(Normalize(Vec3(1, 1, 0)) + Vec3::Up())},
                                           // A lean along the run is pitch: it is dropped.
                                           TurnCase{"LeansForward", Vec3(0, 1, 1), Vec3(0, 0, 0),
                                                    Vec3(0, 1, 0)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BoxChainTest, FlyingBoxKeepsItsRotation) {
    Box& b = Record(kOrigin);
    const Quat before = FromEuler(Vec3(0, 30, 0));
    b.obj->Object().SetRotation(before);
    b.SetRot(Vec3(1, 1, 0), Vec3(0, 0, 0));
    EXPECT_LT(AngleBetween(b.obj->Object().Rotation(), before), 1e-3f);
}

TEST_F(BoxChainTest, MatIsAPrivateCopyMadeOnce) {
    Box& a = Record(kOrigin);
    Box& b = Record(kOrigin + Vec3(0, 1, 0));
    Material* ma = a.Mat();
    ASSERT_NE(ma, nullptr);
    EXPECT_NE(ma, world.sharedBoxMaterial.get());
    EXPECT_EQ(a.Mat(), ma);
    ma->color = Color::Red();
    EXPECT_NE(b.Mat(), ma);
    EXPECT_EQ(world.sharedBoxMaterial->color, Color::White());
}

struct SnapshotCase {
    int boxes;
    float forceScale, stiffness;  // with the tower's 0.5 and 0.5
};
// Printed by name, so a test's listing says which case it is.
void PrintTo(const SnapshotCase& c, std::ostream* os) { *os << c.boxes << " boxes"; }

class SnapshotTest : public BoxChainTest, public ::testing::WithParamInterface<SnapshotCase> {};

TEST_P(SnapshotTest, ConfigureBoxesBlendsTowardTheTowerFromSixBoxes) {
    const SnapshotCase& c = GetParam();
    TowerController& t = *world.tower;
    t.stiffness = 0.5f;
    t.zSway = 0.3f;
    t.topPosition = Vec3(1, 9, 2);
    world.player->Zspeed = 25;
    for (int i = 0; i < c.boxes; ++i)
        t.boxes.push_back(std::make_shared<Box>(kOrigin, *world.SpawnLooseBox(kOrigin), i));
    Box::ConfigureBoxes(t);
    EXPECT_EQ(Box::height, c.boxes);
    EXPECT_NEAR(Box::forceScale, c.forceScale, 1e-5f);
    EXPECT_NEAR(Box::stiffness, c.stiffness, 1e-5f);
    EXPECT_NEAR(Box::speed, 0.5f, 1e-6f);
    EXPECT_EQ(Box::zSway, 0.3f);
    EXPECT_EQ(Box::maxZerror, t.BreakDistanceZ);
    EXPECT_EQ(Box::breakAngles, &t.breakAngles);
    const Vec3 origin = world.towerRoot->Position() + t.towerOffset;
    ExpectNear(Box::origin, origin);
    EXPECT_EQ(Box::topPosition, t.topPosition);
    ExpectNear(Box::axis, t.topPosition - origin);
}

INSTANTIATE_TEST_SUITE_P(Heights, SnapshotTest,
                         ::testing::Values(SnapshotCase{1, 1, 0}, SnapshotCase{5, 0.6f, 0.4f},
                                           SnapshotCase{6, 0.5f, 0.5f}, SnapshotCase{8, 0.5f, 0.5f}),
                         [](const auto& info) { return std::to_string(info.param.boxes) + "Boxes"; });

}  // namespace
