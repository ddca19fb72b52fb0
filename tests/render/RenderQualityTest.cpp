#include "render/RenderQuality.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

constexpr double kBudget = 1.0 / 60.0;  // 16.7 ms

// Feeds n frames of the same time; returns how many of them changed the level.
int Feed(QualityGovernor& g, int n, double seconds) {
    int changes = 0;
    for (int i = 0; i < n; ++i) changes += g.AddFrame(seconds, kBudget) ? 1 : 0;
    return changes;
}

// A governor past its start-up frames, at a level.
QualityGovernor Warm(int level) {
    QualityGovernor g(kQualityAuto, level);
    Feed(g, QualityGovernor::kWarmUpFrames, 1.0);  // start-up is never judged, however slow
    return g;
}

constexpr int kWindow = QualityGovernor::kWindow;

TEST(QualityLadderTest, RunsFromCheapToTheFullLook) {
    const QualityLevel& top = QualityFor(kTopQuality);
    EXPECT_EQ(top.resolutionScale, 1.0f);
    EXPECT_EQ(top.samples, 4);
    EXPECT_EQ(top.shadowMapSize, 2048);
    EXPECT_EQ(top.shadowTaps, 12);
    for (int level = 1; level <= kTopQuality; ++level) {
        const QualityLevel& lo = QualityFor(level - 1);
        const QualityLevel& hi = QualityFor(level);
        // No step up makes anything cheaper.
        EXPECT_LE(lo.resolutionScale, hi.resolutionScale) << "level " << level;
        EXPECT_LE(lo.samples, hi.samples) << "level " << level;
        EXPECT_LE(lo.shadowMapSize, hi.shadowMapSize) << "level " << level;
        EXPECT_LE(lo.shadowTaps, hi.shadowTaps) << "level " << level;
        EXPECT_TRUE(lo.resolutionScale < hi.resolutionScale || lo.samples < hi.samples ||
                    lo.shadowMapSize < hi.shadowMapSize || lo.shadowTaps < hi.shadowTaps)
            << "level " << level << " is the same as the one below";
    }
    EXPECT_GE(QualityFor(0).resolutionScale, 0.5f) << "below half resolution the text of the world blurs away";
    // Out-of-range levels are clamped, never read past the ladder.
    EXPECT_EQ(QualityFor(-3).resolutionScale, QualityFor(0).resolutionScale);
    EXPECT_EQ(QualityFor(99).samples, top.samples);
}

TEST(QualityGovernorTest, AFixedLevelNeverMoves) {
    QualityGovernor g(2);
    EXPECT_FALSE(g.Automatic());
    EXPECT_EQ(Feed(g, 300, 0.2), 0);
    EXPECT_EQ(g.Level(), 2);
    EXPECT_EQ(Feed(g, 300, 0.001), 0);
    EXPECT_EQ(g.Level(), 2);
    EXPECT_DOUBLE_EQ(g.LastMedian(), 0.001);  // still measured, for the overlay
}

// Frames of `seconds` fed to an unproven start at `level` until the level
// changes (or 200 frames); how many it took.
int FramesUntilAChange(QualityGovernor& g, double seconds) {
    for (int i = 1; i <= 200; ++i)
        if (g.AddFrame(seconds, kBudget)) return i;
    return -1;
}

QualityGovernor Unproven(int level) {
    QualityGovernor g(kQualityAuto, level);
    g.SetStartUnproven(true);
    return g;
}

// At 150 ms a frame: 0.5 s of start-up is four frames, then three very slow
// ones step down two levels at once.
TEST(QualityGovernorTest, AnUnprovenStartFarTooHighStepsDownWithinASecond) {
    QualityGovernor g = Unproven(kTopQuality);
    EXPECT_EQ(FramesUntilAChange(g, 0.150), 4 + QualityGovernor::kUnprovenRun);
    EXPECT_EQ(g.Level(), kTopQuality - 2);
    EXPECT_DOUBLE_EQ(g.LastMedian(), 0.150);
    // Still very slow after the settling frames (never cut short): two more down.
    EXPECT_EQ(FramesUntilAChange(g, 0.150), QualityGovernor::kSettleFrames + QualityGovernor::kUnprovenRun);
    EXPECT_EQ(g.Level(), kTopQuality - 4);
}

TEST(QualityGovernorTest, AProvenStartKeepsItsStartUpFramesUnjudged) {
    QualityGovernor g(kQualityAuto, kTopQuality);
    EXPECT_EQ(FramesUntilAChange(g, 0.150), QualityGovernor::kWarmUpFrames + kWindow);
}

// The first frame within reach of the budget ends the doubt: from then on a
// level changes by whole windows only.
TEST(QualityGovernorTest, AnUnprovenStartThatHoldsIsJudgedByWindows) {
    QualityGovernor g = Unproven(4);
    Feed(g, 4, 0.150);                         // the start-up, cut short
    EXPECT_FALSE(g.AddFrame(0.020, kBudget));  // slow, but not very slow
    EXPECT_EQ(Feed(g, QualityGovernor::kUnprovenRun * 2, 0.150), 0) << "no short run counts any more";
    EXPECT_EQ(g.Level(), 4);
    EXPECT_EQ(FramesUntilAChange(g, 0.150), kWindow - 1 - QualityGovernor::kUnprovenRun * 2);
    EXPECT_EQ(g.Level(), 2) << "a very slow window steps down two";
}

TEST(QualityGovernorTest, AnUnprovenStartAtTheBottomStaysThere) {
    QualityGovernor g = Unproven(0);
    EXPECT_EQ(Feed(g, 100, 0.150), 0);
    EXPECT_EQ(g.Level(), 0);
}

TEST(QualityGovernorTest, StartUpFramesAreNotJudged) {
    QualityGovernor g(kQualityAuto, kTopQuality);
    EXPECT_EQ(Feed(g, QualityGovernor::kWarmUpFrames, 0.5), 0);
    EXPECT_EQ(g.Level(), kTopQuality);
}

TEST(QualityGovernorTest, ASlowWindowStepsDownOnceAndAVerySlowOneTwice) {
    // 20 ms is 1.2 budgets: one step.
    QualityGovernor g = Warm(kTopQuality);
    EXPECT_EQ(Feed(g, kWindow - 1, 0.020), 0);
    EXPECT_TRUE(g.AddFrame(0.020, kBudget));
    EXPECT_EQ(g.Level(), kTopQuality - 1);
    // 40 ms is 2.4 budgets: two steps, after the frames that settle the new targets.
    QualityGovernor h = Warm(kTopQuality);
    Feed(h, kWindow, 0.040);
    EXPECT_EQ(h.Level(), kTopQuality - 2);
    EXPECT_EQ(Feed(h, QualityGovernor::kSettleFrames, 0.040), 0);
    Feed(h, kWindow, 0.040);
    EXPECT_EQ(h.Level(), kTopQuality - 4);
    Feed(h, QualityGovernor::kSettleFrames + kWindow * 3, 0.040);
    EXPECT_EQ(h.Level(), 0) << "the bottom of the ladder holds";
}

TEST(QualityGovernorTest, AHitchInAWindowChangesNothing) {
    QualityGovernor g = Warm(3);
    // Eleven 10 ms frames and one of 200 ms: the median is 10 ms.
    Feed(g, kWindow - 1, 0.010);
    EXPECT_FALSE(g.AddFrame(0.200, kBudget));
    EXPECT_EQ(g.Level(), 3);
    EXPECT_DOUBLE_EQ(g.LastMedian(), 0.010);
}

TEST(QualityGovernorTest, FramesAtTheBudgetHoldTheLevel) {
    // 16.5 ms, as a display's vertical sync paces the frames: neither slow nor fast.
    QualityGovernor g = Warm(3);
    EXPECT_EQ(Feed(g, kWindow * 50, 0.0165), 0);
    EXPECT_EQ(g.Level(), 3);
    // 17.5 ms (57 fps) is under 60 fps but within the slack of 8 %: still held.
    EXPECT_EQ(Feed(g, kWindow * 10, 0.0175), 0);
    // 18.5 ms (54 fps) is not.
    Feed(g, kWindow, 0.0185);
    EXPECT_EQ(g.Level(), 2);
}

TEST(QualityGovernorTest, StepsUpOnlyAfterSeveralFastWindows) {
    // 10 ms is 0.6 budgets: fast. Four fast windows step up once.
    QualityGovernor g = Warm(2);
    Feed(g, kWindow * QualityGovernor::kFastWindows - 1, 0.010);
    EXPECT_EQ(g.Level(), 2);
    EXPECT_TRUE(g.AddFrame(0.010, kBudget));
    EXPECT_EQ(g.Level(), 3);
    // 13 ms (0.78 budgets) is within the budget but not fast enough to climb.
    EXPECT_EQ(Feed(g, QualityGovernor::kSettleFrames + kWindow * 40, 0.013), 0);
    EXPECT_EQ(g.Level(), 3);
}

TEST(QualityGovernorTest, AStepUpThatProvesTooSlowDoublesTheWait) {
    QualityGovernor g = Warm(2);
    Feed(g, kWindow * QualityGovernor::kFastWindows, 0.010);
    ASSERT_EQ(g.Level(), 3);
    // Level 3 is too slow: back to 2 at the first window after settling.
    Feed(g, QualityGovernor::kSettleFrames + kWindow, 0.020);
    ASSERT_EQ(g.Level(), 2);
    // Fast again at level 2: four windows are no longer enough, eight are.
    Feed(g, QualityGovernor::kSettleFrames + kWindow * QualityGovernor::kFastWindows, 0.010);
    EXPECT_EQ(g.Level(), 2);
    Feed(g, kWindow * QualityGovernor::kFastWindows, 0.010);
    EXPECT_EQ(g.Level(), 3);
    // A slowdown long after a step up that held is the machine getting busy: no longer wait.
    Feed(g, QualityGovernor::kSettleFrames + kWindow * 10, 0.013);
    Feed(g, kWindow, 0.020);
    ASSERT_EQ(g.Level(), 2);
    Feed(g, QualityGovernor::kSettleFrames + kWindow * QualityGovernor::kFastWindows * 2 - 1, 0.010);
    EXPECT_EQ(g.Level(), 2);
    Feed(g, 1, 0.010);
    EXPECT_EQ(g.Level(), 3) << "the wait stays at eight windows: it only ever grows";
}

TEST(QualityGovernorTest, UnderVerticalSyncALongSteadyStretchTriesOneLevelUp) {
    // Vertical sync makes every frame that fits read as 16.5 ms. Without sync that is a
    // machine at its limit (held above); with it, a try up is due after twenty steady windows.
    const int steady = QualityGovernor::kSyncedWindows;
    QualityGovernor g = Warm(3);
    g.SetPresentationSynced(true);
    EXPECT_EQ(Feed(g, kWindow * steady - 1, 0.0165), 0);
    EXPECT_TRUE(g.AddFrame(0.0165, kBudget));
    ASSERT_EQ(g.Level(), 4);
    // Level 4 misses the sync: every frame takes two intervals (33 ms, 2 budgets: two steps down).
    Feed(g, QualityGovernor::kSettleFrames + kWindow, 0.033);
    ASSERT_EQ(g.Level(), 2);
    // Steady again. The failed try doubled the wait: forty windows now, not twenty.
    Feed(g, QualityGovernor::kSettleFrames + kWindow * steady * 2 - 1, 0.0165);
    EXPECT_EQ(g.Level(), 2);
    EXPECT_TRUE(g.AddFrame(0.0165, kBudget));
    EXPECT_EQ(g.Level(), 3);
}

TEST(QualityGovernorTest, TheTopOfTheLadderHolds) {
    QualityGovernor g = Warm(kTopQuality);
    EXPECT_EQ(Feed(g, kWindow * 40, 0.002), 0);
    EXPECT_EQ(g.Level(), kTopQuality);
}

// The stored setting and the environment variable, as a table.
struct ChoiceCase {
    const char* name;
    const char* environment;  // null: unset
    int stored;
    int expected;
};
// Printed by name, so a case's listing says which it is.
void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

class ChosenQualityTest : public ::testing::TestWithParam<ChoiceCase> {
protected:
    void TearDown() override { unsetenv(kQualityEnvironment); }
};

TEST_P(ChosenQualityTest, PicksTheLevelAskedFor) {
    const ChoiceCase& c = GetParam();
    if (c.environment)
        setenv(kQualityEnvironment, c.environment, 1);
    else
        unsetenv(kQualityEnvironment);
    EXPECT_EQ(ChosenQuality(c.stored), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChosenQualityTest,
    ::testing::Values(ChoiceCase{"NothingSetIsAutomatic", nullptr, kQualityAuto, kQualityAuto},
                      ChoiceCase{"StoredLevel", nullptr, 2, 2},
                      ChoiceCase{"StoredTopLevel", nullptr, kTopQuality, kTopQuality},
                      ChoiceCase{"StoredOutOfRangeIsAutomatic", nullptr, kTopQuality + 1, kQualityAuto},
                      ChoiceCase{"StoredNegativeIsAutomatic", nullptr, -7, kQualityAuto},
                      ChoiceCase{"EnvironmentBeatsStored", "1", 4, 1},
                      ChoiceCase{"EnvironmentAutoBeatsStored", "auto", 4, kQualityAuto},
                      ChoiceCase{"EnvironmentZero", "0", kQualityAuto, 0},
                      ChoiceCase{"EnvironmentOutOfRangeFallsBackToStored", "9", 3, 3},
                      ChoiceCase{"EnvironmentNotANumberFallsBackToStored", "high", 3, 3},
                      ChoiceCase{"EnvironmentTrailingJunkFallsBackToStored", "2x", 3, 3},
                      ChoiceCase{"EnvironmentEmptyFallsBackToStored", "", 1, 1}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return info.param.name; });

}  // namespace
