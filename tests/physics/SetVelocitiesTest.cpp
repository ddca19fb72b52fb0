// SetVelocities(v, w) is SetVelocity(v) followed by SetAngularVelocity(w) in one
// call (the tower drives every box with it each step): each part is taken or
// refused on its own, frozen axes drop their spin, a resting body wakes. Each
// case runs the one call on one body and the two calls on a twin beside it;
// both must read back the worked values and end the steps in the same place.
#include <cmath>
#include <limits>
#include <ostream>

#include "physics/PhysicsFixture.h"

namespace {

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

struct VelocityCase {
    const char* name;
    Kind kind;
    bool freezeX, freezeZ;          // rotation locks about world x and z
    Vec3 v, w;                      // handed to the body after it has run at (1, 0, 0), spin 0
    Vec3 velocityRead, spinRead;    // what the body reads back right after
    Vec3 moved;                     // where it is one step later, from (0, 5, 0) plus the first step
};
void PrintTo(const VelocityCase& c, std::ostream* os) { *os << c.name; }

class SetVelocitiesTest : public PhysicsTest, public ::testing::WithParamInterface<VelocityCase> {
protected:
    SceneObject* Body(const char* name, float x) {
        const VelocityCase& c = GetParam();
        SceneObject* o = Box(name, {x, 5, 0}, Vec3::One(), c.kind);
        BodyOf(o).SetUseGravity(false);
        BodyOf(o).SetFreezeRotation(c.freezeX, false, c.freezeZ);
        return o;
    }
};

TEST_P(SetVelocitiesTest, OneCallDoesWhatTheTwoDo) {
    const VelocityCase& c = GetParam();
    SceneObject* one = Body("one", 0);
    SceneObject* two = Body("two", 10);  // far enough apart never to touch
    for (SceneObject* o : {one, two}) BodyOf(o).SetVelocity({1, 0, 0});
    Steps(1);  // 0.02 along x for the dynamic pair
    if (c.kind == Kind::Kinematic) Steps(10);  // long enough to rest
    BodyOf(one).SetVelocities(c.v, c.w);
    BodyOf(two).SetVelocity(c.v);
    BodyOf(two).SetAngularVelocity(c.w);
    for (SceneObject* o : {one, two}) {
        EXPECT_EQ(BodyOf(o).Velocity(), c.velocityRead) << o->name;
        EXPECT_EQ(BodyOf(o).AngularVelocity(), c.spinRead) << o->name;
    }
    Steps(1);
    EXPECT_NEAR(one->Position().x, c.moved.x, 1e-5f);
    EXPECT_NEAR(one->Position().y, c.moved.y, 1e-5f);
    EXPECT_NEAR(one->Position().z, c.moved.z, 1e-5f);
    const Vec3 apart = two->Position() - one->Position();  // 10 along x to within rounding
    EXPECT_NEAR(apart.x, 10, 1e-5f);
    EXPECT_EQ(apart.y, 0);
    EXPECT_EQ(apart.z, 0);
    EXPECT_EQ(one->Rotation(), two->Rotation());
    EXPECT_EQ(BodyOf(one).Velocity(), BodyOf(two).Velocity());
    EXPECT_EQ(BodyOf(one).AngularVelocity(), BodyOf(two).AngularVelocity());
}

// From x 0.02 after the first step at 1 m/s: (3, -2, 0.5) m/s adds (0.06, -0.04, 0.01).
// A kinematic body goes where its object is put; a speed handed to it lasts
// until the next step and does not move it (it rests at x 0, where it was made).
INSTANTIATE_TEST_SUITE_P(
    Cases, SetVelocitiesTest,
    ::testing::Values(
        VelocityCase{"BothTaken", Kind::Dynamic, false, false, {3, -2, 0.5f}, {0, 2, 0}, {3, -2, 0.5f},
                     {0, 2, 0}, {0.08f, 4.96f, 0.01f}},
        VelocityCase{"FrozenAxesDropTheirSpin", Kind::Dynamic, true, true, {3, -2, 0.5f}, {1, 2, 3},
                     {3, -2, 0.5f}, {0, 2, 0}, {0.08f, 4.96f, 0.01f}},
        VelocityCase{"NonFiniteVelocityKeepsTheOldOneTakesTheSpin", Kind::Dynamic, false, false,
                     {kNan, 0, 0}, {0, 2, 0}, {1, 0, 0}, {0, 2, 0}, {0.04f, 5, 0}},
        VelocityCase{"InfiniteSpinKeepsTheOldOneTakesTheVelocity", Kind::Dynamic, false, false,
                     {3, -2, 0.5f}, {0, kInf, 0}, {3, -2, 0.5f}, {0, 0, 0}, {0.08f, 4.96f, 0.01f}},
        VelocityCase{"NeitherTaken", Kind::Dynamic, false, false, {0, kNan, 0}, {kInf, 0, 0}, {1, 0, 0},
                     {0, 0, 0}, {0.04f, 5, 0}},
        VelocityCase{"RestingKinematicBodyWakes", Kind::Kinematic, false, false, {3, 0, 0}, {0, 2, 0},
                     {3, 0, 0}, {0, 2, 0}, {0, 5, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
