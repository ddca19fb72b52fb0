#include <gtest/gtest.h>

#include <cmath>

#include "common/Math.h"

namespace {

testing::AssertionResult Near(Vec3 a, Vec3 b, float tol = 1e-5f) {
    if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", "
                                       << b.y << ", " << b.z << ")";
}

// Two quaternions are the same rotation when they agree up to sign.
testing::AssertionResult SameRotation(const Quat& a, const Quat& b, float tolDegrees = 0.01f) {
    float angle = AngleBetween(a, b);
    if (angle <= tolDegrees) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "rotations differ by " << angle << " degrees";
}

// Degrees between two angles, the short way round (179.99 and -180 are close).
float AngleGap(float a, float b) {
    float d = std::fmod(std::fabs(a - b), 360.0f);
    return d > 180.0f ? 360.0f - d : d;
}

}  // namespace

// Single-axis turns fix the handedness: each one, by +90, takes the next axis
// into the one after (right-handed, y up, z forward).
TEST(Euler, SingleAxisTurnsAreRightHanded) {
    EXPECT_TRUE(Near(FromEuler({90, 0, 0}) * Vec3::Up(), Vec3::Forward()));
    EXPECT_TRUE(Near(FromEuler({0, 90, 0}) * Vec3::Forward(), Vec3::Right()));
    EXPECT_TRUE(Near(FromEuler({0, 0, 90}) * Vec3::Right(), Vec3::Up()));
}

// Roll (z) applies first, then pitch (x), then yaw (y).
TEST(Euler, ComposesZThenXThenY) {
    // Pitch takes up to forward, then yaw takes forward to right.
    EXPECT_TRUE(Near(FromEuler({90, 90, 0}) * Vec3::Up(), Vec3::Right()));
    // Roll takes right to up, which yaw leaves alone.
    EXPECT_TRUE(Near(FromEuler({0, 90, 90}) * Vec3::Right(), Vec3::Up()));
    // Roll takes right to up, pitch takes up to forward.
    EXPECT_TRUE(Near(FromEuler({90, 0, 90}) * Vec3::Right(), Vec3::Forward()));
}

TEST(Euler, RoundTripsAwayFromGimbalLock) {
    const Vec3 angles[] = {{0, 0, 0},      {10, 20, 30},   {-45, 170, -120}, {89, -179, 5},
                           {-60, 90, 180}, {30, -90, -90}, {0, 180, 0},      {-89.5f, 33, 77}};
    for (Vec3 e : angles) {
        Vec3 back = ToEuler(FromEuler(e));
        SCOPED_TRACE(testing::Message() << e.x << ", " << e.y << ", " << e.z);
        EXPECT_LT(AngleGap(back.x, e.x), 2e-2f);
        EXPECT_LT(AngleGap(back.y, e.y), 2e-2f);
        EXPECT_LT(AngleGap(back.z, e.z), 2e-2f);
        // Each angle is reported in (-180, 180].
        EXPECT_GT(back.y, -180.0f);
        EXPECT_LE(back.y, 180.0f);
    }
}

TEST(Euler, GimbalLockStillGivesTheSameRotation) {
    const Vec3 angles[] = {{90, 30, 40}, {-90, -20, 75}};
    for (Vec3 e : angles) {
        Quat q = FromEuler(e);
        Vec3 back = ToEuler(q);
        EXPECT_TRUE(SameRotation(FromEuler(back), q, 0.1f)) << e.x << ", " << e.y << ", " << e.z;
    }
}

TEST(LookRotation, ForwardMapsToPlusZ) {
    const Vec3 forwards[] = {{0, 0, 1}, {1, 0, 0}, {0, 0, -1}, {3, 1, -2}, {-0.2f, -0.9f, 0.1f}};
    for (Vec3 f : forwards) {
        Quat q = LookRotation(f);
        EXPECT_TRUE(Near(q * Vec3::Forward(), Normalize(f)));
        // Its up stays perpendicular to forward and leans toward world up.
        Vec3 up = q * Vec3::Up();
        EXPECT_NEAR(Dot(up, Normalize(f)), 0.0f, 1e-5f);
        EXPECT_GE(up.y, 0.0f);
    }
    EXPECT_TRUE(SameRotation(LookRotation(Vec3::Forward()), Quat::Identity()));
}

TEST(LookRotation, ZeroForwardIsIdentity) {
    Quat q = LookRotation(Vec3::Zero());
    EXPECT_EQ(q, Quat::Identity());
}

TEST(LookRotation, UpHintTurnsAboutForward) {
    Quat q = LookRotation(Vec3::Forward(), Vec3::Right());
    EXPECT_TRUE(Near(q * Vec3::Forward(), Vec3::Forward()));
    EXPECT_TRUE(Near(q * Vec3::Up(), Vec3::Right()));
    // A hint along forward still gives a valid rotation with the right forward.
    Quat p = LookRotation(Vec3::Up(), Vec3::Up());
    EXPECT_TRUE(IsFinite(p));
    EXPECT_TRUE(Near(p * Vec3::Forward(), Vec3::Up()));
}

TEST(Nlerp, TakesTheShorterArc) {
    Quat a = AngleAxis(10, Vec3::Up());
    // The same rotation as 350 degrees the other way, stored with the opposite sign.
    Quat b = AngleAxis(-10, Vec3::Up());
    Quat flipped{-b.x, -b.y, -b.z, -b.w};
    Quat mid = Nlerp(a, flipped, 0.5f);
    EXPECT_TRUE(SameRotation(mid, Quat::Identity()));
    EXPECT_NEAR(Dot(mid, mid), 1.0f, 1e-5f);
}

TEST(Nlerp, ClampsItsParameter) {
    Quat a = AngleAxis(0, Vec3::Up()), b = AngleAxis(80, Vec3::Up());
    EXPECT_TRUE(SameRotation(Nlerp(a, b, -1), a));
    EXPECT_TRUE(SameRotation(Nlerp(a, b, 2), b));
    EXPECT_NEAR(AngleBetween(Nlerp(a, b, 0.5f), a), 40.0f, 0.01f);
}

TEST(Lerp, ClampsUnlessUnclamped) {
    EXPECT_FLOAT_EQ(Lerp(2.0f, 4.0f, 0.25f), 2.5f);
    EXPECT_FLOAT_EQ(Lerp(2.0f, 4.0f, 1.5f), 4.0f);
    EXPECT_FLOAT_EQ(Lerp(2.0f, 4.0f, -1.0f), 2.0f);
    EXPECT_FLOAT_EQ(LerpUnclamped(2.0f, 4.0f, 1.5f), 5.0f);
    EXPECT_TRUE(Near(Lerp(Vec3{0, 0, 0}, Vec3{2, 4, 6}, 3.0f), {2, 4, 6}));
    EXPECT_TRUE(Near(LerpUnclamped(Vec3{0, 0, 0}, Vec3{2, 4, 6}, -0.5f), {-1, -2, -3}));
    Color c = Lerp(Color::Red(), Color::Green(), 7.0f);
    EXPECT_EQ(c, Color::Green());
}

TEST(Normalize, ZeroStaysZero) {
    EXPECT_EQ(Normalize(Vec3::Zero()), Vec3::Zero());
    EXPECT_TRUE(Near(Normalize({0, 3, 4}), {0, 0.6f, 0.8f}));
    EXPECT_EQ(Normalize(Quat{0, 0, 0, 0}), Quat::Identity());
}

TEST(AngleBetween, VectorsInDegreesZeroWithAZeroVector) {
    EXPECT_NEAR(AngleBetween(Vec3::Right(), Vec3::Up()), 90.0f, 1e-4f);
    EXPECT_NEAR(AngleBetween(Vec3{1, 1, 0}, Vec3::Right()), 45.0f, 1e-4f);
    EXPECT_NEAR(AngleBetween(Vec3::Forward(), -Vec3::Forward()), 180.0f, 1e-4f);
    EXPECT_EQ(AngleBetween(Vec3::Zero(), Vec3::Up()), 0.0f);
    EXPECT_EQ(AngleBetween(Vec3::Up(), Vec3::Zero()), 0.0f);
    // Nearly parallel vectors must not produce NaN from acos of 1 + rounding.
    EXPECT_FALSE(std::isnan(AngleBetween(Vec3{1, 1e-7f, 0}, Vec3{3, 0, 0})));
}

TEST(AngleCurve, DefaultBreakAnglesFollowTheHermiteSmoothstep) {
    AngleCurve curve({{0, 15, 0, 0}, {50, 1, 0, 0}});
    for (float index : {0.0f, 5.0f, 12.5f, 25.0f, 37.0f, 49.0f, 50.0f}) {
        float s = index / 50.0f;
        EXPECT_NEAR(curve.Evaluate(index), 15.0f - 14.0f * (3 * s * s - 2 * s * s * s), 1e-4f) << index;
    }
    EXPECT_FLOAT_EQ(curve.Evaluate(25), 8.0f);
}

TEST(AngleCurve, HoldsItsEndValues) {
    AngleCurve curve({{0, 15, 0, 0}, {50, 1, 0, 0}});
    EXPECT_FLOAT_EQ(curve.Evaluate(-10), 15.0f);
    EXPECT_FLOAT_EQ(curve.Evaluate(80), 1.0f);
    EXPECT_FLOAT_EQ(AngleCurve({{3, 7, 1, 1}}).Evaluate(100), 7.0f);
    EXPECT_FLOAT_EQ(AngleCurve().Evaluate(1), 0.0f);
}

TEST(AngleCurve, TangentsAreSlopesPerUnitOfTime) {
    // A straight line from (0, 0) to (10, 20) has slope 2 at both ends.
    AngleCurve line({{0, 0, 2, 2}, {10, 20, 2, 2}});
    for (float x : {1.0f, 2.5f, 7.0f}) EXPECT_NEAR(line.Evaluate(x), 2 * x, 1e-4f) << x;
    // Three keys: the middle segment is picked by x.
    AngleCurve three({{0, 0, 0, 0}, {1, 10, 0, 0}, {3, 10, 0, 0}});
    EXPECT_FLOAT_EQ(three.Evaluate(1), 10.0f);
    EXPECT_FLOAT_EQ(three.Evaluate(2), 10.0f);
    EXPECT_FLOAT_EQ(three.Evaluate(0.5f), 5.0f);
}

TEST(RotateAround, SwingsPositionAndTurnsRotation) {
    Vec3 position{2, 0, 0};
    Quat rotation = Quat::Identity();
    RotateAround(position, rotation, {1, 0, 0}, Vec3::Up(), 90);
    // Yaw by +90 takes +x offsets to -z.
    EXPECT_TRUE(Near(position, {1, 0, -1}));
    EXPECT_TRUE(SameRotation(rotation, AngleAxis(90, Vec3::Up())));
    // A second turn composes on the world axis.
    RotateAround(position, rotation, {0, 0, 0}, Vec3::Forward(), 180);
    EXPECT_TRUE(Near(position, {-1, 0, -1}));
    EXPECT_TRUE(Near(rotation * Vec3::Forward(), {-1, 0, 0}));
}

TEST(Pose, InverseTransformUndoesTransform) {
    Pose pose{{1, 2, 3}, FromEuler({20, -35, 60}), {2, 0.5f, 4}};
    const Vec3 points[] = {{0, 0, 0}, {1, -1, 2}, {-3, 0.25f, 7}};
    for (Vec3 p : points) {
        EXPECT_TRUE(Near(pose.InverseTransformPoint(pose.TransformPoint(p)), p, 1e-4f));
        EXPECT_TRUE(Near(pose.InverseTransformDirection(pose.TransformDirection(p)), p, 1e-4f));
    }
    EXPECT_TRUE(Near(pose.TransformPoint({0, 0, 0}), {1, 2, 3}));
    // Scale applies in the local frame, before the rotation.
    Pose yaw{{0, 0, 0}, AngleAxis(90, Vec3::Up()), {3, 1, 1}};
    EXPECT_TRUE(Near(yaw.TransformPoint({1, 0, 0}), {0, 0, -3}));
}

TEST(Pose, ZeroScaleAxisDoesNotProduceNaN) {
    Pose flat{{0, 0, 0}, Quat::Identity(), {1, 0, 1}};
    EXPECT_TRUE(IsFinite(flat.InverseTransformPoint({1, 5, 2})));
}
