// A browser page's frame times for the quality choice: on 60, 90 and 120 Hz
// displays a frame drawn on the game's pace reads as exactly its budget, a
// frame a refresh late reads late by that share, and a page too slow to show
// the display's refresh is judged against the target frame.
#include <gtest/gtest.h>

#include <ostream>

#include "render/DisplayPace.h"

namespace {

struct PaceCase {
    const char* name;
    double callbackGapMs;  // the browser's callbacks come this far apart
    double intervalMs;     // the drawn frame judged
    double onTimeMs;       // the display's on-time gap between drawn frames at 60 fps
    double frameSeconds;   // what the governor is told, against its budget of 1/60 s
};
void PrintTo(const PaceCase& c, std::ostream* os) { *os << c.name; }

class DisplayPaceTest : public ::testing::TestWithParam<PaceCase> {};

TEST_P(DisplayPaceTest, ReadsAFrameAgainstThePaceTheDisplayAllows) {
    const PaceCase& c = GetParam();
    DisplayPace pace;
    for (int i = 0; i <= 3 * DisplayPace::kWindow; ++i) pace.AddCallback(1000.0 + i * c.callbackGapMs);
    EXPECT_NEAR(pace.OnTimeMs(60), c.onTimeMs, 1e-3);
    EXPECT_NEAR(pace.FrameSeconds(c.intervalMs, 60), c.frameSeconds, 1e-5);
}

// 1/60 s = 0.016667; budgets for late frames are the share of the on-time gap.
INSTANTIATE_TEST_SUITE_P(
    Displays, DisplayPaceTest,
    ::testing::Values(PaceCase{"At60HzAFrameOnTime", 1000.0 / 60, 1000.0 / 60, 16.6667, 0.016667},
                      PaceCase{"At60HzAFrameARefreshLate", 1000.0 / 60, 2000.0 / 60, 16.6667, 0.033333},
                      PaceCase{"At90HzEverySecondRefreshIsOnTime", 1000.0 / 90, 2000.0 / 90, 22.2222, 0.016667},
                      PaceCase{"At90HzThreeRefreshesAreHalfLate", 1000.0 / 90, 3000.0 / 90, 22.2222, 0.025},
                      PaceCase{"At120HzEverySecondRefreshIsOnTime", 1000.0 / 120, 2000.0 / 120, 16.6667,
                               0.016667},
                      PaceCase{"At120HzThreeRefreshesAreHalfLate", 1000.0 / 120, 3000.0 / 120, 16.6667, 0.025},
                      PaceCase{"APageTooSlowForTheRefreshIsJudgedOnTheTarget", 100, 100, 16.6667, 0.1}),
    [](const ::testing::TestParamInfo<PaceCase>& i) { return std::string(i.param.name); });

TEST(DisplayPace, SlowFramesLaterDoNotHideTheRefreshSeenBefore) {
    DisplayPace pace;
    double t = 0;
    for (int i = 0; i <= DisplayPace::kWindow; ++i) pace.AddCallback(t += 1000.0 / 90);
    // Then the page falls to one frame per three refreshes.
    for (int i = 0; i < 4 * DisplayPace::kWindow; ++i) pace.AddCallback(t += 3000.0 / 90);
    EXPECT_NEAR(pace.RefreshMs(60), 11.1111, 1e-3);
    EXPECT_NEAR(pace.FrameSeconds(3000.0 / 90, 60), 0.025, 1e-5);
}

TEST(DisplayPace, OneCallbackSoonAfterAnotherIsNoRefresh) {
    DisplayPace pace;
    double t = 0;
    // 60 Hz, but once the browser calls twice 1 ms apart (and the next comes on the beat).
    for (int i = 0; i <= 2 * DisplayPace::kWindow; ++i) {
        pace.AddCallback(t += 1000.0 / 60);
        if (i == 20) pace.AddCallback(t + 1);
    }
    EXPECT_NEAR(pace.RefreshMs(60), 16.6667, 1e-3);
    EXPECT_NEAR(pace.FrameSeconds(1000.0 / 60, 60), 0.016667, 1e-5);
}

struct DueCase {
    const char* name;
    double sinceLastFrameMs;
    int targetRate;
    bool due;
};
void PrintTo(const DueCase& c, std::ostream* os) { *os << c.name; }

class DisplayPaceDueTest : public ::testing::TestWithParam<DueCase> {};

TEST_P(DisplayPaceDueTest, AFrameIsDueOnceItsTargetTimeHasAlmostPassed) {
    const DueCase& c = GetParam();
    DisplayPace pace;
    EXPECT_EQ(pace.Due(c.sinceLastFrameMs, c.targetRate), c.due);
}

// 60 fps: due from 16.667 - 2 = 14.667 ms; 30 fps from 31.333 ms.
INSTANTIATE_TEST_SUITE_P(Callbacks, DisplayPaceDueTest,
                         ::testing::Values(DueCase{"OneRefreshAt120HzIsTooSoon", 8.333, 60, false},
                                           DueCase{"OneRefreshAt90HzIsTooSoon", 11.111, 60, false},
                                           DueCase{"AJitteryEarly60HzCallbackDraws", 14.8, 60, true},
                                           DueCase{"TwoRefreshesAt90HzDraw", 22.222, 60, true},
                                           DueCase{"OneRefreshAt60HzIsTooSoonFor30Fps", 16.667, 30, false},
                                           DueCase{"TwoRefreshesAt60HzDrawAt30Fps", 33.333, 30, true}),
                         [](const ::testing::TestParamInfo<DueCase>& i) { return std::string(i.param.name); });

}  // namespace
