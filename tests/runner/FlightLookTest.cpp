// The drawn flight of a picked box: it starts where the box stood, steps out
// beside the tower, climbs, and ends on its place square to the tower.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

#include "runner/FlightLook.h"

namespace {

// One flight to check. The side is -1 or 1 and multiplies the x offset from the tower in the
// checks, so one comparison serves both sides.
struct LookCase {
    const char* name;
    float side;
    float spin;
    float halfWidth;
    float duration;
};
void PrintTo(const LookCase& c, std::ostream* os) { *os << c.name; }

class FlightLookTest : public ::testing::TestWithParam<LookCase> {
protected:
    // Builds the same flight at any progress, with the case's values filled in. The box must turn
    // from identity to a tower yawed 10 degrees, so a pose that never turned would fail the check
    // at the end.
    FlightLookInput Input(float progress) const {
        const LookCase& c = GetParam();
        FlightLookInput in;
        in.start = Vec3(-1.2f, 0.6f, 12.8f);
        in.place = Vec3(0.3f, 9.4f, 12.0f);
        in.startRotation = Quat::Identity();
        in.towerRotation = AngleAxis(10.0f, Vec3::Up());
        in.progress = progress;
        in.duration = c.duration;
        in.spin = c.spin;
        in.side = c.side;
        in.halfWidth = c.halfWidth;
        return in;
    }
    // The tower's centre straight under the place.
    Vec3 Column(float height) const { return Vec3(0.3f, height, 12.0f); }
    // The height is worked out first, because the pose needs the tower's centre at that same
    // height.
    FlightLookPose At(float progress) const {
        const FlightLookInput in = Input(progress);
        const float h = FlightLookHeight(in);
        return FlightLookAt(in, h, Column(h));
    }
};

TEST_P(FlightLookTest, StartsWhereTheBoxStood) {
    const FlightLookPose p = At(0);
    EXPECT_LT(Distance(p.position, Input(0).start), 1e-5f);
    // A quaternion and its negation are the same rotation, so the sign of the dot product is
    // dropped.
    EXPECT_GT(std::fabs(Dot(p.rotation, Quat::Identity())), 0.99999f);
}

TEST_P(FlightLookTest, EndsOnItsPlaceSquareToTheTower) {
    const FlightLookPose p = At(1);
    EXPECT_LT(Distance(p.position, Input(1).place), 1e-5f);
    // Square to the tower: each axis along the tower's, a half turn allowed
    // (a box looks the same after it).
    const Quat q = Input(1).towerRotation;
    // Comparing axis by axis accepts a half turn, which only flips signs, while 0.9999 still
    // limits the error to about 0.8 degrees.
    for (Vec3 axis : {Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1)})
        EXPECT_GT(std::fabs(Dot(p.rotation * axis, q * axis)), 0.9999f);
}

TEST_P(FlightLookTest, ClimbsBesideTheTowerClearOfItsWidestBox) {
    const LookCase& c = GetParam();
    const float clear = kFlightTowerHalfWidth + c.halfWidth;
    float lastHeight = -1e9f;
    for (float u = 0.2f; u < 0.7f; u += 0.05f) {
        const FlightLookPose p = At(u);
        const float h = FlightLookHeight(Input(u));
        EXPECT_GT(c.side * (p.position.x - Column(h).x), clear) << "at " << u;
        EXPECT_NEAR(p.position.z, Column(h).z, 1e-4f) << "at " << u;
        EXPECT_GT(p.position.y, lastHeight) << "at " << u;  // always up
        lastHeight = p.position.y;
    }
}

TEST_P(FlightLookTest, IsLevelWithItsPlaceBeforeItSlidesIn) {
    const LookCase& c = GetParam();
    // The slide takes the last kFlightSlideTime of the flight but starts no earlier than halfway:
    // a flight of 0.72 would start it at 0.5 if the slide time were 0.36 or more.
    const float slideFrom = std::max(0.5f, 1 - kFlightSlideTime / c.duration);
    EXPECT_NEAR(FlightLookHeight(Input(slideFrom)), Input(0).place.y, 1e-4f);
    // Until then it is still out beside the tower.
    const FlightLookPose p = At(slideFrom);
    EXPECT_GT(c.side * (p.position.x - Input(0).place.x), kFlightTowerHalfWidth + c.halfWidth);
}

INSTANTIATE_TEST_SUITE_P(Cases, FlightLookTest,
                         ::testing::Values(LookCase{"left_narrow_spinning_right", -1, 300, 0.48f, 1.9f},
                                           LookCase{"right_wide_spinning_left", 1, -450, 0.96f, 1.2f},
                                           LookCase{"right_unspun_short_flight", 1, 0, 0.48f, 0.72f}),
                         [](const ::testing::TestParamInfo<LookCase>& i) { return std::string(i.param.name); });

// Offsets of -1.5 and 1.5 from the centre's x settle the side by themselves. At 2.1 the box is
// only 0.1 off, so the last argument decides, and the neighbouring numbers 4 and 5 must give
// different sides.
TEST(FlightSideTest, TheSideTheBoxStoodOnOrByTurnsInFrontOfTheMiddle) {
    const Vec3 centre(2, 1, 10);
    EXPECT_EQ(FlightSide(Vec3(0.5f, 0, 11), centre, 3), -1.0f);
    EXPECT_EQ(FlightSide(Vec3(3.5f, 0, 11), centre, 4), 1.0f);
    EXPECT_NE(FlightSide(Vec3(2.1f, 0, 11), centre, 4), FlightSide(Vec3(2.1f, 0, 11), centre, 5));
}

}  // namespace
