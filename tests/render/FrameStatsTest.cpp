#include "render/FrameStats.h"

#include <gtest/gtest.h>

#include <string>

#include "render/GlRenderer.h"
#include "render/RenderQuality.h"

namespace {

std::string Line(const FrameStats& stats, const QualityGovernor& quality, const RenderStats& render) {
    char line[128];
    stats.Format(quality, render, line, sizeof line);
    return line;
}

TEST(FrameStatsTest, SteadyFramesReadAsTheirRateAndWork) {
    FrameStats stats;
    // 20 ms from frame to frame (50 fps), 8 ms of it work.
    for (int i = 0; i < 100; ++i) stats.AddFrame(0.020, 0.008);
    EXPECT_NEAR(stats.Fps(), 50.0, 1e-9);
    EXPECT_NEAR(stats.WorkMilliseconds(), 8.0, 1e-9);
    RenderStats render;
    render.renderWidth = 504;
    render.renderHeight = 896;
    render.samples = 0;
    EXPECT_EQ(Line(stats, QualityGovernor(2), render), "50 FPS  8.0 MS  QUALITY FIXED 2/6  504x896 X0");
    render.renderWidth = 720;
    render.renderHeight = 1280;
    render.samples = 4;
    EXPECT_EQ(Line(stats, QualityGovernor(kQualityAuto, kTopQuality), render),
              "50 FPS  8.0 MS  QUALITY AUTO 6/6  720x1280 X4");
}

TEST(FrameStatsTest, ARateChangeShowsWithinASecondAndOneHitchBarely) {
    FrameStats stats;
    for (int i = 0; i < 100; ++i) stats.AddFrame(0.020, 0.008);
    // One 250 ms hitch moves the smoothed interval by 6 % of the jump: 20 + 0.06 * 230 = 33.8 ms.
    stats.AddFrame(0.250, 0.008);
    EXPECT_NEAR(1.0 / stats.Fps(), 0.0338, 1e-9);
    // Then a steady 100 fps: after 100 frames (one second) 0.94^100 = 0.2 % of the gap is left, 99.5 fps.
    for (int i = 0; i < 100; ++i) stats.AddFrame(0.010, 0.004);
    EXPECT_NEAR(stats.Fps(), 99.5, 0.1);
    EXPECT_NEAR(stats.WorkMilliseconds(), 4.0, 0.05);
}

TEST(FrameStatsTest, NothingMeasuredReadsAsZero) {
    FrameStats stats;
    EXPECT_EQ(stats.Fps(), 0.0);
    EXPECT_EQ(stats.WorkMilliseconds(), 0.0);
}

}  // namespace
