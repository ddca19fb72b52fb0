// The autopilot's path planner, on hand-made stretches of track: where it goes
// through walls, what it does with a bar over a tall and a short tower, which
// boxes it fetches, and how it steers when nothing is in the way.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/TrackPlanner.h"

namespace {

using Bounds = TrackView::Bounds;

// A wall across the road from x0 to x1 at z, 0.8 deep and 2.2 tall, as the scene builds them.
Bounds Wall(float x0, float x1, float z) { return {{x0, 0, z - 0.4f}, {x1, 2.2f, z + 0.4f}}; }
// A bar at height y from x0 to x1 at z, 0.5 thick.
Bounds Bar(float x0, float x1, float z, float y) { return {{x0, y - 0.25f, z - 0.25f}, {x1, y + 0.25f, z + 0.25f}}; }
// A loose box (1 × 0.5 × 1) standing on the road.
Bounds Box(float x, float z) { return {{x - 0.5f, 0, z - 0.5f}, {x + 0.5f, 0.5f, z + 0.5f}}; }

// A tower of n boxes, 0.5 tall each, the first at y 1.35 over the character's hands, standing straight.
std::vector<TrackView::TowerBox> Tower(int n) {
    std::vector<TrackView::TowerBox> t;
    for (int i = 0; i < n; ++i) t.push_back({0.0f, 1.35f + 0.5f * static_cast<float>(i)});
    return t;
}

// The planned x when the character is level with z, read off the path.
float XAt(const TrackPlanner& p, const TrackView& v, float z) {
    const auto& path = p.Path();
    const float step = v.forwardSpeed * p.tuning().slice;
    const float k = (z - v.character.z) / step;
    const int i = static_cast<int>(std::floor(k));
    if (i < 0) return path.front();
    if (i + 1 >= static_cast<int>(path.size())) return path.back();
    const float f = k - static_cast<float>(i);
    return path[static_cast<size_t>(i)] * (1 - f) + path[static_cast<size_t>(i) + 1] * f;
}

struct GapCase {
    const char* name;
    float speed;  // the level's forward speed: 26 + level / 3
    float startX;
    std::vector<Bounds> walls;
    // Where the path must be as it passes each wall: the gap less the body's radius.
    std::vector<std::pair<float, float>> gaps;
};
// Printed by name, so a case's listing says which it is.
void PrintTo(const GapCase& c, std::ostream* os) { *os << c.name; }

class TrackPlannerGaps : public ::testing::TestWithParam<GapCase> {};

TEST_P(TrackPlannerGaps, PassesEveryWallThroughItsGap) {
    const GapCase& c = GetParam();
    TrackView v;
    v.character = {c.startX, 0, 0};
    v.forwardSpeed = c.speed;
    v.walls = c.walls;
    TrackPlanner p;
    p.Plan(v);
    EXPECT_FALSE(p.Blocked());
    for (size_t i = 0; i < c.walls.size(); ++i) {
        const Bounds& w = c.walls[i];
        // Every point of the path while the body overlaps the wall's depth.
        for (float z = w.min.z - 0.45f; z <= w.max.z + 0.45f; z += 0.1f) {
            const float x = XAt(p, v, z);
            EXPECT_GE(x, c.gaps[i].first) << "wall " << i << " at z " << z;
            EXPECT_LE(x, c.gaps[i].second) << "wall " << i << " at z " << z;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Walls, TrackPlannerGaps,
    ::testing::Values(
        // The left half closed 20 units ahead at level 1: 3.2 units to the right in 0.75 s.
        GapCase{"LeftHalfClosedAtLevelOne", 26.33f, -3.0f, {Wall(-5, -0.6f, 20)}, {{-0.15f, 4.55f}}},
        GapCase{"RightHalfClosedAtLevelOne", 26.33f, 3.0f, {Wall(0.6f, 5, 20)}, {{-4.55f, 0.15f}}},
        // A wall in the middle of the road with room on both sides: either side will do.
        GapCase{"MiddleClosed", 30.0f, 0.0f, {Wall(-1.5f, 1.5f, 15)}, {{-4.55f, 4.55f}}},
        // The slalom's gates 18 units apart at level 60 (46 units/s): 0.39 s from one gap to the next,
        // 3.6 units apart at their nearest edges.
        GapCase{"SlalomAtLevelSixty", 46.0f, 3.0f,
                {Wall(-5, 1, 18), Wall(-1, 5, 36), Wall(-5, 1, 54)},
                {{1.45f, 4.55f}, {-4.55f, -1.45f}, {1.45f, 4.55f}}},
        // A gate barely in view at level 60: 14 units ahead, 0.3 s, and the character on the wrong side.
        GapCase{"LateGateAtLevelSixty", 46.0f, -3.0f, {Wall(-5, 1, 14)}, {{1.45f, 4.55f}}}),
    [](const ::testing::TestParamInfo<GapCase>& info) { return std::string(info.param.name); });

TEST(TrackPlanner, ASlowFrameHoldsTheTargetForTheWholeFrame) {
    // Frames of 0.2 s (a slow window) at level 20 (32.67 units/s): the target chosen now
    // stands for 6.5 units of track. The right half is closed 4 units ahead and a box waits
    // at x 3 behind it: the held x must keep the body clear of the wall (x <= 0.6 - 0.45).
    TrackView v;
    v.character = {0, 0, 0};
    v.forwardSpeed = 32.67f;
    v.frameTime = 0.2f;
    v.walls = {Wall(0.6f, 5, 4)};
    v.boxes = {Box(3, 9)};
    TrackPlanner p;
    const float x = p.Plan(v);
    EXPECT_LE(x, 0.15f);
    // Six slices of 1/30 s make the frame: slices 1 to 5 keep the first one's x.
    ASSERT_GT(p.Path().size(), 6u);
    for (size_t k = 1; k <= 5; ++k) EXPECT_FLOAT_EQ(p.Path()[k], x) << "slice " << k;
    EXPECT_FALSE(p.Blocked());
}

TEST(TrackPlanner, AnOpenRoadKeepsTheHandStill) {
    TrackView v;
    v.character = {1.25f, 0, 40};
    v.forwardSpeed = 30;
    TrackPlanner p;
    EXPECT_FLOAT_EQ(p.Plan(v), 1.25f);
    for (float x : p.Path()) EXPECT_FLOAT_EQ(x, 1.25f);
}

TEST(TrackPlanner, AWallAcrossTheWholeRoadIsReportedAsBlocked) {
    TrackView v;
    v.character = {0, 0, 0};
    v.forwardSpeed = 30;
    v.walls = {Wall(-5, 5, 20)};
    TrackPlanner p;
    p.Plan(v);
    EXPECT_TRUE(p.Blocked());
}

TEST(TrackPlanner, ATallTowerGoesRoundABarAndAShortOneIgnoresIt) {
    // The bar of the bar chunk: 7 units up over x -5..1.6, 20 units ahead.
    TrackView v;
    v.character = {0, 0, 0};
    v.forwardSpeed = 30;
    v.bars = {Bar(-5, 1.6f, 20, 7)};
    // 16 boxes reach y 8.85: the top five (y 6.85 and up, their tops over the bar's
    // underside at 6.75) would be knocked off. The tower's boxes, half a unit either
    // side of the character, must clear the bar's end: x >= 1.6 + 0.5 = 2.1.
    v.tower = Tower(16);
    TrackPlanner p;
    p.Plan(v);
    EXPECT_GE(XAt(p, v, 20), 2.1f);
    // 8 boxes reach y 4.85, under the bar's underside at 6.75: no reason to move.
    v.tower = Tower(8);
    EXPECT_FLOAT_EQ(p.Plan(v), 0.0f);
    EXPECT_FLOAT_EQ(XAt(p, v, 20), 0.0f);
}

TEST(TrackPlanner, ALeaningTowerGoesFurtherRound) {
    // The same bar; the tower's upper boxes lean 1 unit to the left of the character,
    // so the character itself must be 1 unit further right: x >= 3.1.
    TrackView v;
    v.character = {0, 0, 0};
    v.forwardSpeed = 30;
    v.bars = {Bar(-5, 1.6f, 20, 7)};
    v.tower = Tower(16);
    for (auto& b : v.tower)
        if (b.y > 6) b.dx = -1.0f;
    TrackPlanner p;
    p.Plan(v);
    EXPECT_GE(XAt(p, v, 20), 3.1f);
}

TEST(TrackPlanner, FetchesABoxWithinReach) {
    // A box 2.5 units to the right, 18 units ahead. The pick-up area (1.6 wide, 0.95 ahead
    // of the character) must cover it when its centre passes z 18, that is when the
    // character is at z 17.05: the area and the box overlap while |x - 2.5| < 0.8 + 0.5 = 1.3.
    TrackView v;
    v.character = {0, 0, 0};
    v.forwardSpeed = 28;
    v.boxes = {Box(2.5f, 18)};
    TrackPlanner p;
    EXPECT_GT(p.Plan(v), 0.0f);  // it sets off toward the box at once
    EXPECT_NEAR(XAt(p, v, 17.05f), 2.5f, 1.3f);
}

TEST(TrackPlanner, NeverBuysABoxWithAWall) {
    // A box right behind the left wall: picking it up means crossing the wall's lane
    // when the wall is level with the character. The path keeps to the gap.
    TrackView v;
    v.character = {2, 0, 0};
    v.forwardSpeed = 30;
    v.walls = {Wall(-5, -0.6f, 20)};
    v.boxes = {Box(-3, 21)};
    TrackPlanner p;
    p.Plan(v);
    EXPECT_FALSE(p.Blocked());
    for (float z = 19.15f; z <= 20.85f; z += 0.1f) EXPECT_GE(XAt(p, v, z), -0.15f) << "at z " << z;
}

TEST(TrackPlanner, TakesTheBoxesOnTheWayRatherThanNone) {
    // Two columns of boxes: three on the left at x -2.8 and one on the right at 2.8.
    // Starting in the middle, the left column is worth more.
    TrackView v;
    v.character = {0, 0, 0};
    v.forwardSpeed = 28;
    v.boxes = {Box(-2.8f, 14), Box(-2.8f, 17.5f), Box(-2.8f, 21), Box(2.8f, 14)};
    TrackPlanner p;
    EXPECT_LT(p.Plan(v), 0.0f);
    EXPECT_NEAR(XAt(p, v, 16.55f), -2.8f, 1.3f);
    EXPECT_NEAR(XAt(p, v, 20.05f), -2.8f, 1.3f);
}

}  // namespace
