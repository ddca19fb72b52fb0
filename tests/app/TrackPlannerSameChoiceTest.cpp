// The autopilot's planner against the same search written out literally
// (LiteralTrackPlanner.h): on many stretches of track, drawn at random from a
// fixed seed, it must pick exactly the same path, bit for bit, and the same
// verdict on whether the road is blocked. The planner only looks at the walls,
// bars and boxes that can touch each slice of track; any fault in that sorting
// (a wall left out of the slice it reaches, an edge of a slice taken on the
// wrong side, a box counted twice, a cost summed in another order) shows as a
// different path somewhere in these stretches, or a blocked road not seen.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "LiteralTrackPlanner.h"
#include "app/TrackPlanner.h"

namespace {

using Bounds = TrackView::Bounds;

struct Stretch {
    const char* name;
    uint32_t seed;
    float minSpeed, maxSpeed;  // the character's forward speed, units per second
    int maxWalls, maxBars, maxBoxes, maxTower;
    std::vector<float> frameTimes;  // drawn from, one per view
    // Obstacles placed so that their ends fall exactly on slice boundaries.
    bool onSliceEdges;
};
void PrintTo(const Stretch& s, std::ostream* os) { *os << s.name; }

class TrackPlannerSameChoice : public ::testing::TestWithParam<Stretch> {};

TEST_P(TrackPlannerSameChoice, ChoosesTheLiteralSearchsPathOnEveryView) {
    const Stretch& st = GetParam();
    std::mt19937 rng(st.seed);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    auto upTo = [&](int n) { return std::uniform_int_distribution<int>(0, n)(rng); };

    TrackPlanner planner;  // one planner for every view: what one plan leaves must not change the next
    const TrackPlanner::Tuning& t = planner.tuning();
    int blockedViews = 0, movedViews = 0;
    for (int view = 0; view < 120; ++view) {
        TrackView v;
        v.character = {uniform(-5.0f, 5.0f), 0, uniform(0, 900)};
        v.forwardSpeed = uniform(st.minSpeed, st.maxSpeed);
        v.frameTime = st.frameTimes[static_cast<size_t>(upTo(static_cast<int>(st.frameTimes.size()) - 1))];
        const float speed = std::max(v.forwardSpeed, 1.0f);
        const float ahead = std::max(t.minLookAhead, speed * t.horizon);
        const float step = speed * t.slice;
        const float z = v.character.z;
        // Somewhere ahead; on a slice boundary (shifted as the search tests it) when asked.
        auto along = [&](float shift) {
            if (!st.onSliceEdges) return z + uniform(-1.0f, ahead);
            const int k = upTo(static_cast<int>(ahead / step));
            return z + static_cast<float>(k) * step + shift;
        };
        for (int i = upTo(st.maxWalls); i > 0; --i) {
            // Gates as the scene builds them (one side or the middle closed), and now and then the whole road.
            const float a = uniform(-5.0f, 4.0f), b = upTo(6) == 0 ? 5.0f : uniform(a + 0.5f, 5.0f);
            const float z0 = along(-t.bodyRadius);
            v.walls.push_back({{a, 0, z0}, {b, 2.2f, z0 + uniform(0.4f, 2.0f)}});
        }
        for (int i = upTo(st.maxBars); i > 0; --i) {
            const float a = uniform(-5.0f, 2.0f), y = uniform(2.0f, 12.0f);
            const float z0 = along(0.5f + t.pickupAhead);
            v.bars.push_back({{a, y - 0.25f, z0}, {uniform(a + 1.0f, 5.0f), y + 0.25f, z0 + 0.5f}});
        }
        for (int i = upTo(st.maxBoxes); i > 0; --i) {
            const float x = uniform(-4.5f, 4.5f), bz = along(t.pickupAhead);
            v.boxes.push_back({{x - 0.5f, 0, bz - 0.5f}, {x + 0.5f, 0.5f, bz + 0.5f}});
        }
        for (int i = 0, n = upTo(st.maxTower); i < n; ++i)
            v.tower.push_back({uniform(-0.08f, 0.08f) * static_cast<float>(i) * 0.1f, 1.35f + 0.5f * static_cast<float>(i)});

        const float x1 = planner.Plan(v);
        const LiteralPlan literal = PlanLiterally(t, v);
        ASSERT_EQ(planner.Path().size(), literal.path.size()) << "view " << view;
        for (size_t k = 0; k < literal.path.size(); ++k)
            ASSERT_EQ(planner.Path()[k], literal.path[k]) << "view " << view << ", slice " << k;
        ASSERT_EQ(planner.Blocked(), literal.blocked) << "view " << view;
        ASSERT_EQ(x1, literal.path[1]) << "view " << view;
        blockedViews += literal.blocked;
        movedViews += literal.path.back() != literal.path.front();
    }
    // The stretches must make the search work: paths that steer, and (with walls) roads it cannot pass.
    EXPECT_GT(movedViews, 0) << "no view made the path move: the stretch tests nothing";
    if (st.maxWalls >= 4) {
        EXPECT_GT(blockedViews, 0) << "no view was blocked: the walls test nothing";
    }
}

const std::vector<float> kFrames{0.0f, 1.0f / 60, 1.0f / 30, 0.05f, 0.2f};
INSTANTIATE_TEST_SUITE_P(
    Views, TrackPlannerSameChoice,
    ::testing::Values(
        Stretch{"WallsAtLevelSpeeds", 11, 26, 60, 6, 0, 0, 0, kFrames, false},
        Stretch{"BoxesToFetch", 12, 26, 60, 0, 0, 14, 0, kFrames, false},
        Stretch{"BarsOverTowersOfEveryHeight", 13, 26, 60, 0, 3, 0, 40, kFrames, false},
        Stretch{"EverythingAtOnce", 14, 26, 60, 6, 3, 14, 40, kFrames, false},
        Stretch{"ObstaclesOnSliceEdges", 15, 26, 60, 6, 3, 14, 40, kFrames, true},
        // Starting and stopping: a slow character looks many slices ahead.
        Stretch{"StandingStartAndFinish", 16, 0, 8, 5, 2, 10, 30, kFrames, false},
        Stretch{"SlowFramesOnly", 17, 26, 60, 6, 3, 14, 40, {0.1f, 0.2f, 0.25f}, false}),
    [](const ::testing::TestParamInfo<Stretch>& info) { return std::string(info.param.name); });

}  // namespace
