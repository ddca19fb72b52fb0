// The break angle's short way against the expression it stands for,
// AngleBetween(Normalize(v), Vec3::Up()): equal to the last bit on worked
// directions, on the inputs where the short way must hand over (zero, tiny,
// huge, flat, non-finite) and on random leans of every size, as the tower's
// runs must stay bit for bit the same.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <ostream>
#include <random>

#include "tower/UprightAngle.h"

namespace {

std::uint32_t BitsOf(float f) {
    std::uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

float Literal(Vec3 v) {
    return AngleBetween(Normalize(v), Vec3::Up());
}

struct WorkedAngle {
    const char* name;
    Vec3 v;
    float degrees;  // NaN: no worked value, only the bit-for-bit check
};
void PrintTo(const WorkedAngle& c, std::ostream* os) { *os << c.name; }

class UprightAngleWorkedTest : public ::testing::TestWithParam<WorkedAngle> {};

TEST_P(UprightAngleWorkedTest, GivesTheWorkedAngleToTheLastBitOfTheExpression) {
    const WorkedAngle& c = GetParam();
    const float a = UprightAngle(c.v);
    EXPECT_EQ(BitsOf(a), BitsOf(Literal(c.v))) << a << " vs " << Literal(c.v);
    if (!std::isnan(c.degrees)) {
        EXPECT_NEAR(a, c.degrees, 2e-4f);
    }
}

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
const float kRoot3 = std::sqrt(3.0f);

// tan 30 = 1 / sqrt 3; a vector shorter than 1e-5 normalises to zero, and the
// angle to a zero vector is 0; a square that overflows makes the length
// infinite and the normalised vector zero. A height that is zero or subnormal
// next to a unit sideways part leaves the short way (the angle is 90).
INSTANTIATE_TEST_SUITE_P(
    Cases, UprightAngleWorkedTest,
    ::testing::Values(WorkedAngle{"StraightUp", {0, 2, 0}, 0}, WorkedAngle{"StraightDown", {0, -0.5f, 0}, 180},
                      WorkedAngle{"Lean45Right", {1, 1, 0}, 45}, WorkedAngle{"Lean45Left", {-3, 3, 0}, 45},
                      WorkedAngle{"Lean30", {1, kRoot3, 0}, 30}, WorkedAngle{"Lean60", {kRoot3, 1, 0}, 60},
                      WorkedAngle{"Hanging135", {1, -1, 0}, 135}, WorkedAngle{"Flat", {4, 0, 0}, 90},
                      WorkedAngle{"FlatNegativeZeroHeight", {4, -0.0f, 0}, 90},
                      WorkedAngle{"SubnormalHeight", {1, 1e-40f, 0}, 90},
                      WorkedAngle{"SmallestNormalHeight", {1, std::numeric_limits<float>::min(), 0}, 90},
                      WorkedAngle{"ForwardLean45", {0, 1, 1}, 45}, WorkedAngle{"Zero", {0, 0, 0}, 0},
                      WorkedAngle{"TooShortToNormalise", {3e-6f, 4e-6f, 0}, 0},
                      WorkedAngle{"JustLongEnough", {0, 1.1e-5f, 0}, 0},
                      WorkedAngle{"SquareOverflows", {3e19f, 4e19f, 0}, 0},
                      WorkedAngle{"HugeButFine", {3e18f, 4e18f, 0}, 36.869898f},
                      WorkedAngle{"NotANumber", {kNan, 1, 0}, kNan},
                      WorkedAngle{"InfiniteHeight", {0, kInf, 0}, kNan},
                      WorkedAngle{"InfiniteSideways", {kInf, 1, 0}, kNan}),
    [](const auto& info) { return std::string(info.param.name); });

struct LeanFamily {
    const char* name;
    float minX, maxX, minY, maxY, maxZ;  // x, y uniform in their ranges, z in [-maxZ, maxZ]
};
void PrintTo(const LeanFamily& c, std::ostream* os) { *os << c.name; }

class UprightAngleRandomTest : public ::testing::TestWithParam<LeanFamily> {};

TEST_P(UprightAngleRandomTest, EqualsTheExpressionBitForBit) {
    const LeanFamily& f = GetParam();
    std::mt19937 rng(20261224);
    std::uniform_real_distribution<float> x(f.minX, f.maxX), y(f.minY, f.maxY), z(-f.maxZ, f.maxZ);
    for (int i = 0; i < 200000; ++i) {
        const Vec3 v(x(rng), y(rng), f.maxZ > 0 ? z(rng) : 0.0f);
        const float a = UprightAngle(v), b = Literal(v);
        ASSERT_EQ(BitsOf(a), BitsOf(b)) << "lean " << i << " (" << v.x << ", " << v.y << ", " << v.z << "): " << a
                                        << " vs " << b;
    }
}

// Tower boxes lean a few units about a pivot two below the base; the others
// reach the rest of the range: any direction, nearly upright, nearly flat,
// hanging, tiny and huge vectors, and leans out of the x-y plane.
INSTANTIATE_TEST_SUITE_P(
    Leans, UprightAngleRandomTest,
    ::testing::Values(LeanFamily{"TowerBoxes", -3, 3, 2, 200, 0}, LeanFamily{"AnyDirection", -1, 1, -1, 1, 0},
                      LeanFamily{"NearlyUpright", -1e-3f, 1e-3f, 0.5f, 2, 0},
                      LeanFamily{"NearlyFlat", 0.5f, 2, -1e-3f, 1e-3f, 0},
                      LeanFamily{"Hanging", -1, 1, -3, -0.5f, 0}, LeanFamily{"Tiny", -1e-4f, 1e-4f, -1e-4f, 1e-4f, 0},
                      LeanFamily{"Huge", -1e15f, 1e15f, -1e15f, 1e15f, 0},
                      LeanFamily{"OutOfThePlane", -1, 1, -1, 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
