// The feed of a browser's audio node: the mix split into left and right, a
// held feed silent with the mixer waiting, and the level of what was sent.
#include <gtest/gtest.h>

#include <vector>

#include "audio/Mixer.h"
#include "audio/PlanarFeed.h"

namespace {
// Pulls blocks from a Mixer through a PlanarFeed and checks the separate left and right buffers
// that Fill leaves behind. While the feed is held, Fill writes zeros and does not advance the
// mixer, so a clip resumes at its next sample. Held frames still count as sent and as measured.
// Peak and RMS cover what went out since the last Mark.
constexpr int kRate = 48000;

std::vector<float> Channel(const float* samples, int frames) {
    return std::vector<float>(samples, samples + frames);
}

TEST(PlanarFeed, TheMixReachesEachChannelsBuffer) {
    Mixer m(kRate);
    PlanarFeed feed(m);
    const std::vector<float> clip = {0.5f, -0.25f, 0.1f};
    m.Play(&clip, 1.0f);
    ASSERT_EQ(feed.Fill(4), 4);
    EXPECT_EQ(Channel(feed.Left(), 4), (std::vector<float>{0.5f, -0.25f, 0.1f, 0}));
    EXPECT_EQ(Channel(feed.Right(), 4), (std::vector<float>{0.5f, -0.25f, 0.1f, 0}));
    EXPECT_EQ(feed.FramesSent(), 4);
}

TEST(PlanarFeed, HeldItSendsSilenceAndTheClipGoesOnAfterwardsFromWhereItStopped) {
    Mixer m(kRate);
    PlanarFeed feed(m);
    const std::vector<float> clip = {0.5f, -0.25f, 0.1f};
    m.Play(&clip, 1.0f);
    feed.Fill(1);
    EXPECT_FLOAT_EQ(feed.Left()[0], 0.5f);

    feed.SetHeld(true);
    ASSERT_EQ(feed.Fill(2), 2);
    EXPECT_EQ(Channel(feed.Left(), 2), (std::vector<float>{0, 0}));
    EXPECT_EQ(Channel(feed.Right(), 2), (std::vector<float>{0, 0}));
    EXPECT_EQ(m.FramesRendered(), 1) << "the mixer must wait while held";

    feed.SetHeld(false);
    feed.Fill(2);
    EXPECT_EQ(Channel(feed.Left(), 2), (std::vector<float>{-0.25f, 0.1f}));
    // 1 + 2 + 2 frames: the held block counts as sent although the mixer rendered only three.
    EXPECT_EQ(feed.FramesSent(), 5);
}

TEST(PlanarFeed, MeasuresThePeakAndRmsOfWhatWasSentSinceTheMark) {
    Mixer m(kRate);
    PlanarFeed feed(m);
    const std::vector<float> clip = {0.5f, -0.25f, 0.25f, 0.0f};
    m.Play(&clip, 1.0f);
    feed.Fill(4);
    // Both channels: 2 x (0.25 + 0.0625 + 0.0625 + 0) over 8 samples = 0.09375.
    EXPECT_FLOAT_EQ(feed.Peak(), 0.5f);
    // The square root of that mean, 0.09375.
    EXPECT_NEAR(feed.Rms(), 0.306186, 1e-6);

    feed.Mark();
    EXPECT_EQ(feed.Peak(), 0.0f);
    EXPECT_EQ(feed.Rms(), 0.0);
    const std::vector<float> loud = {0.6f, 0.6f};
    m.Play(&loud, 1.0f);
    feed.Fill(2);
    // The first clip ended with its fourth frame, so only the loud one is measured after the mark.
    EXPECT_NEAR(feed.Rms(), 0.6, 1e-6);
    // Held frames went out as silence and count as such: 4 x 0.36 over 8 samples.
    feed.SetHeld(true);
    feed.Fill(2);
    EXPECT_FLOAT_EQ(feed.Peak(), 0.6f);
    // 1.44 / 8 = 0.18, whose root is 0.424264; the peak stays at 0.6 because silence cannot lower
    // it.
    EXPECT_NEAR(feed.Rms(), 0.424264, 1e-6);
    EXPECT_EQ(feed.FramesMeasured(), 4);
}

TEST(PlanarFeed, AnAskBeyondItsBuffersGetsTheLongestBlockAndANegativeOneNothing) {
    Mixer m(kRate);
    PlanarFeed feed(m);
    // Fill returns the frames it really delivered, so a caller has to go by the result and not by
    // what it asked for.
    EXPECT_EQ(feed.Fill(PlanarFeed::kMaxFrames + 100), PlanarFeed::kMaxFrames);
    EXPECT_EQ(m.FramesRendered(), PlanarFeed::kMaxFrames);
    EXPECT_EQ(feed.Fill(-3), 0);
    EXPECT_EQ(feed.FramesSent(), PlanarFeed::kMaxFrames);
}
}  // namespace
