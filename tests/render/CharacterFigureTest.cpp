/*
 * Poses the figure for a numeric state and checks where its part centres land, so the shape is
 * judged by position and not by joint angles. Many tests go through Posed, which turns a state,
 * phase and time into a pose and the pose into parts, and read the result with Measure or Hand.
 * The last three drive FigureAnimation instead, since pace and blending build up over updates.
 * Some checks pick parts by number and so depend on the order in which BuildFigure fills them.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "render/CharacterFigure.h"

namespace {

// Covers part centres only, not the size of the parts. The limits start inverted so that the first
// part replaces both.
struct Extent {
    float minY = 1e9f, maxY = -1e9f, meanX = 0;
};

Extent Measure(const FigureParts& parts) {
    Extent e;
    for (const FigurePart& p : parts) {
        e.minY = std::min(e.minY, p.position.y);
        e.maxY = std::max(e.maxY, p.position.y);
        e.meanX += p.position.x;
    }
    e.meanX /= static_cast<float>(parts.size());
    return e;
}

// Builds the state directly, with no blend from an earlier one, so the result is the state fully
// reached.
FigureParts Posed(int state, float phase = 0.1f, float time = 0.3f) {
    FigureParts parts;
    BuildFigure(PoseForState(state, phase, time), parts);
    return parts;
}

// Hands are parts 8 and 11 (left and right): after torso, head, hair, two eyes, and each arm's two segments.
Vec3 Hand(const FigureParts& p, int side) {
    return p[side == 0 ? 8 : 11].position;
}

TEST(CharacterFigureTest, StandingStatesKeepTheFeetOnTheGroundAndTheHeadUp) {
    for (int state : {0, 1, 2, 3, 4}) {
        const FigureParts parts = Posed(state);
        const Extent e = Measure(parts);
        EXPECT_GT(e.maxY, 1.4f) << "state " << state;
        // The lowest part centre (a shoe) sits just above the ground.
        EXPECT_GT(e.minY, 0.0f) << "state " << state;
        EXPECT_LT(e.minY, 0.25f) << "state " << state;
    }
}

TEST(CharacterFigureTest, CarryingHoldsTheHandsWhereTheTowerSits) {
    for (int state : {2, 3, 4}) {
        const FigureParts parts = Posed(state);
        for (int side : {0, 1}) {
            const Vec3 h = Hand(parts, side);
            // The hands must lie at y 1.18 to 1.48 and z 0.43 to 0.73. Their x is left free,
            // because states 2 and 3 lean sideways.
            EXPECT_NEAR(h.y, 1.33f, 0.15f) << "state " << state;
            EXPECT_NEAR(h.z, 0.58f, 0.15f) << "state " << state;
        }
    }
    // Running empty-handed the hands swing low at the sides.
    const FigureParts run = Posed(1);
    EXPECT_LT(Hand(run, 0).y, 1.2f);
}

TEST(CharacterFigureTest, SteeringStatesLeanToTheirSides) {
    EXPECT_GT(Measure(Posed(2)).meanX, 0.02f);
    EXPECT_LT(Measure(Posed(3)).meanX, -0.02f);
}

TEST(CharacterFigureTest, FallingTipsBackAndLyingIsFlat) {
    const Extent standing = Measure(Posed(0));
    const Extent falling = Measure(Posed(5));
    const Extent lying = Measure(Posed(6));
    EXPECT_LT(falling.maxY, standing.maxY - 0.2f);
    EXPECT_LT(lying.maxY, 0.6f);
    // Lying on the back: the head is behind the feet.
    const FigureParts p = Posed(6);
    // More than one unit along z shows that the body is stretched out and not merely low.
    EXPECT_LT(p[2].position.z, p[16].position.z - 1.0f);
}

TEST(CharacterFigureTest, TheRunCycleMovesTheLegsInTurn) {
    const FigureParts a = Posed(1, 0.25f), b = Posed(1, 0.75f);
    // Parts 14 and 17 are the feet; at opposite points of the stride they swap places along z.
    EXPECT_GT(a[17].position.z - a[14].position.z, 0.2f);
    EXPECT_LT(b[17].position.z - b[14].position.z, -0.2f);
}

TEST(CharacterFigureTest, RunPaceFollowsRunFactor) {
    FigureAnimation slow, fast, still;
    for (int i = 0; i < 10; ++i) {
        slow.Update(1, 1.0f, 0.01f);
        fast.Update(1, 2.0f, 0.01f);
        still.Update(1, 0.0f, 0.01f);
    }
    // Ten updates of 0.01 s make 0.1 s, so factor 1 gives a tenth of kCyclesPerRunFactor and
    // factor 2 twice that.
    EXPECT_NEAR(slow.RunPhase(), 0.1f * FigureAnimation::kCyclesPerRunFactor, 1e-4f);
    EXPECT_NEAR(fast.RunPhase(), 2 * slow.RunPhase(), 1e-4f);
    EXPECT_FLOAT_EQ(still.RunPhase(), 0.0f);
}

TEST(CharacterFigureTest, AStateChangeBlendsInsteadOfSnapping) {
    FigureAnimation a;
    // Gives the animation a standing pose to blend away from.
    a.Update(0, 0, 0.1f);
    const float standingTop = Measure([&] {
                                  FigureParts p;
                                  BuildFigure(a.CurrentPose(), p);
                                  return p;
                              }())
                                  .maxY;
    a.Update(6, 0, 0.02f);  // start lying down
    FigureParts p;
    BuildFigure(a.CurrentPose(), p);
    EXPECT_GT(Measure(p).maxY, standingTop - 0.3f) << "the figure dropped flat in one frame";
    // A further 40 * 0.02 = 0.8 s must finish the blend, since the limit is then the one for a
    // directly built lying pose.
    for (int i = 0; i < 40; ++i) a.Update(6, 0, 0.02f);
    BuildFigure(a.CurrentPose(), p);
    EXPECT_LT(Measure(p).maxY, 0.6f);
    EXPECT_EQ(a.State(), 6);
}

TEST(CharacterFigureTest, UnknownStatesStandIdle) {
    FigureAnimation a;
    a.Update(42, 1, 0.1f);
    EXPECT_EQ(a.State(), 0);
}

}  // namespace
