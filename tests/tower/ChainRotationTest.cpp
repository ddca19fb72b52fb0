// The closed-form chain rotation against the rule written out
// (LookRotation -> ToEuler -> FromEuler without the pitch), on worked cases and
// on random chains that include upright, hanging, flat and near-degenerate boxes.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <random>

#include "tower/ChainRotation.h"

namespace {

// Largest component difference, up to the sign of the quaternion (q and -q are one rotation).
float Difference(const Quat& a, const Quat& b) {
    float same = 0, flipped = 0;
    const float av[4] = {a.x, a.y, a.z, a.w}, bv[4] = {b.x, b.y, b.z, b.w};
    for (int i = 0; i < 4; ++i) {
        same = std::max(same, std::fabs(av[i] - bv[i]));
        flipped = std::max(flipped, std::fabs(av[i] + bv[i]));
    }
    return std::min(same, flipped);
}

struct WorkedCase {
    const char* name;
    Vec3 up, down;
    Quat expected;
};
// Printed by name, so a test's listing says which case it is.
void PrintTo(const WorkedCase& c, std::ostream* os) { *os << c.name; }

class ChainRotationWorkedTest : public ::testing::TestWithParam<WorkedCase> {};

TEST_P(ChainRotationWorkedTest, MatchesTheWorkedRotation) {
    const WorkedCase& c = GetParam();
    EXPECT_LT(Difference(ChainRotation(c.up, c.down), c.expected), 1e-6f);
    EXPECT_LT(Difference(ChainRotationLiteral(c.up, c.down), c.expected), 1e-6f);
}

// An upright chain reads back yaw 180: a half turn about y. A 45 degree
// sideways lean has the up hint half way to world up, so the roll is 22.5
// degrees: (sin 11.25, cos 11.25, 0, 0). A forward lean is pure pitch and is
// dropped. A box hanging down and 45 degrees forward reads back yaw 0 and roll
// 180: a half turn about z. A chain along x has no forward at all (the identity).
INSTANTIATE_TEST_SUITE_P(
    Cases, ChainRotationWorkedTest,
    ::testing::Values(WorkedCase{"Upright", Vec3(0, 3, 0), Vec3(0, 2, 0), Quat(0, 1, 0, 0)},
                      WorkedCase{"Lean45Right", Vec3(1, 1, 0), Vec3(0, 0, 0), Quat(0.1950903f, 0.9807853f, 0, 0)},
                      WorkedCase{"Lean45Left", Vec3(-1, 1, 0), Vec3(0, 0, 0),
                                 Quat(-0.1950903f, 0.9807853f, 0, 0)},
                      WorkedCase{"LeanForwardIsDropped", Vec3(0, 1, 1), Vec3(0, 0, 0), Quat(0, 1, 0, 0)},
                      WorkedCase{"HangingForward", Vec3(0, -1, 1), Vec3(0, 0, 0), Quat(0, 0, 1, 0)},
                      WorkedCase{"AlongX", Vec3(2, 0, 0), Vec3(0, 0, 0), Quat(0, 0, 0, 1)},
                      WorkedCase{"SamePoint", Vec3(1, 2, 3), Vec3(1, 2, 3), Quat(0, 0, 0, 1)}),
    [](const auto& info) { return std::string(info.param.name); });

struct Family {
    const char* name;
    Vec3 mean;     // the chain direction the family scatters around
    float spread;  // per-component scatter added to it
};
// Printed by name, so a test's listing says which case it is.
void PrintTo(const Family& c, std::ostream* os) { *os << c.name; }

class ChainRotationRandomTest : public ::testing::TestWithParam<Family> {};

TEST_P(ChainRotationRandomTest, ClosedFormEqualsTheLiteralRule) {
    const Family& f = GetParam();
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> u(-1, 1), len(0.3f, 3), place(-20, 20);
    float worst = 0;
    for (int i = 0; i < 20000; ++i) {
        const Vec3 d = f.mean + Vec3(u(rng), u(rng), u(rng)) * f.spread;
        const Vec3 down(place(rng), place(rng) + 20, place(rng));
        const Vec3 up = down + Normalize(d) * len(rng);
        const Quat closed = ChainRotation(up, down);
        const Quat literal = ChainRotationLiteral(up, down);
        ASSERT_TRUE(IsFinite(closed)) << i;
        ASSERT_NEAR(Dot(closed, closed), 1.0f, 1e-5f) << i;
        const float diff = Difference(closed, literal);
        worst = std::max(worst, diff);
        ASSERT_LT(diff, 1e-5f) << "chain " << i << " direction (" << d.x << ", " << d.y << ", " << d.z << ")";
    }
    RecordProperty("worst", std::to_string(worst));
}

INSTANTIATE_TEST_SUITE_P(Chains, ChainRotationRandomTest,
                         ::testing::Values(Family{"AnyDirection", Vec3(0, 0, 0), 1},
                                           Family{"NearVertical", Vec3(0, 1, 0), 0.05f},
                                           Family{"AlmostExactlyVertical", Vec3(0, 1, 0), 1e-4f},
                                           Family{"UpsideDown", Vec3(0, -1, 0), 0.05f},
                                           Family{"AlmostExactlyUpsideDown", Vec3(0, -1, 0), 1e-3f},
                                           Family{"LyingSideways", Vec3(1, 0, 0), 0.05f},
                                           Family{"LyingAlongTheRun", Vec3(0, 0, 1), 0.05f},
                                           Family{"SidewaysAndDown", Vec3(0.7f, -0.7f, 0), 0.05f}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
