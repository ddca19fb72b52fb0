// The mixer: clips reach both channels unchanged below the ceiling, start after
// their delay, loop, fade when stopped, give way oldest first, and a burst of
// effects never goes past the ceiling.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "audio/Effects.h"
#include "audio/Mixer.h"

namespace {
constexpr int kRate = 48000;

// The buffer holds left and right samples in turn, two floats a frame. It starts at 99 so that a
// sample the mixer failed to write stands out instead of passing for silence.
std::vector<float> Render(Mixer& m, int frames) {
    std::vector<float> out(static_cast<std::size_t>(frames) * 2, 99.0f);
    m.Render(out.data(), frames);
    return out;
}

TEST(Mixer, AClipReachesBothChannelsUnchanged) {
    Mixer m(kRate);
    const std::vector<float> clip = {0.5f, -0.25f, 0.1f};
    ASSERT_NE(m.Play(&clip, 1.0f), 0u);
    const std::vector<float> out = Render(m, 5);
    // Exact comparison works because the gain is 1 and the 0.5 peak is below the ceiling. The clip
    // ends after three frames, and the other two must be written as zeros.
    const std::vector<float> want = {0.5f, 0.5f, -0.25f, -0.25f, 0.1f, 0.1f, 0, 0, 0, 0};
    EXPECT_EQ(out, want);
    EXPECT_EQ(m.ActiveVoices(), 0);
    EXPECT_EQ(m.FramesRendered(), 5);
}

TEST(Mixer, GainScalesAndVoicesAdd) {
    Mixer m(kRate);
    const std::vector<float> a = {0.4f, 0.4f}, b = {0.2f, -0.2f};
    m.Play(&a, 0.5f);
    m.Play(&b, 1.0f);
    const std::vector<float> out = Render(m, 2);
    EXPECT_FLOAT_EQ(out[0], 0.4f);  // 0.4 * 0.5 + 0.2
    EXPECT_FLOAT_EQ(out[2], 0.0f);  // 0.4 * 0.5 - 0.2
}

TEST(Mixer, ADelayedClipStartsOnItsFrameEvenAcrossBlocks) {
    Mixer m(kRate);
    const std::vector<float> clip = {0.3f, 0.6f};
    // The first block uses up two of the three delay frames. The second therefore opens with one
    // silent frame, and 0.3 falls on frame 3.
    m.Play(&clip, 1.0f, false, 3);
    std::vector<float> first = Render(m, 2);  // frames 0, 1
    std::vector<float> second = Render(m, 4);  // frames 2..5
    EXPECT_EQ(first, (std::vector<float>{0, 0, 0, 0}));
    EXPECT_EQ(second, (std::vector<float>{0, 0, 0.3f, 0.3f, 0.6f, 0.6f, 0, 0}));
}

TEST(Mixer, ALoopWrapsUntilStopped) {
    Mixer m(kRate);
    const std::vector<float> clip = {0.1f, 0.2f};
    const uint32_t h = m.Play(&clip, 1.0f, true);
    // Five frames of a two-sample loop stop in the middle of a pass, so the wrap is seen twice.
    const std::vector<float> out = Render(m, 5);
    EXPECT_EQ(out, (std::vector<float>{0.1f, 0.1f, 0.2f, 0.2f, 0.1f, 0.1f, 0.2f, 0.2f, 0.1f, 0.1f}));
    EXPECT_TRUE(m.IsPlaying(h));
    // With a fade time of 0 the voice is gone at once, before another block is rendered.
    m.Stop(h, 0);
    EXPECT_FALSE(m.IsPlaying(h));
    EXPECT_EQ(Render(m, 1), (std::vector<float>{0, 0}));
}

TEST(Mixer, StoppingFadesOutOverTheFadeTime) {
    Mixer m(kRate);
    // A constant clip makes the output trace the fade curve itself.
    const std::vector<float> clip(kRate, 0.5f);
    const uint32_t h = m.Play(&clip, 1.0f, true);
    Render(m, 10);
    m.Stop(h, 0.01f);  // 480 frames
    const std::vector<float> out = Render(m, 600);
    // Twice the frame number is the index of its left sample. After 240 of 480 frames the level is
    // 0.5 * 0.5 = 0.25, and the tolerance leaves room for a frame or so either way.
    EXPECT_NEAR(out[2 * 240], 0.25f, 0.01f);  // half way down
    EXPECT_EQ(out[2 * 480], 0.0f);
    EXPECT_EQ(out[2 * 599], 0.0f);
    EXPECT_FALSE(m.IsPlaying(h));
    // The level may hold or fall from frame to frame but never rise.
    for (int f = 1; f < 600; ++f) ASSERT_LE(out[2 * f], out[2 * (f - 1)]) << "frame " << f;
}

TEST(Mixer, WithEveryVoiceBusyTheOldestOneShotGivesWayButNoLoop) {
    Mixer m(kRate);
    // One second long and nothing is rendered, so no voice can end by itself and free a place.
    const std::vector<float> longClip(kRate, 0.01f);
    uint32_t first = m.Play(&longClip, 1.0f);
    uint32_t loop = m.Play(&longClip, 1.0f, true);
    // Counts from 2 because the first one-shot and the loop already hold two voices.
    for (int i = 2; i < Mixer::kVoices; ++i) m.Play(&longClip, 1.0f);
    ASSERT_EQ(m.ActiveVoices(), Mixer::kVoices);
    const uint32_t extra = m.Play(&longClip, 1.0f);
    EXPECT_NE(extra, 0u);
    EXPECT_FALSE(m.IsPlaying(first));
    EXPECT_TRUE(m.IsPlaying(loop));
    EXPECT_TRUE(m.IsPlaying(extra));

    Mixer loops(kRate);
    for (int i = 0; i < Mixer::kVoices; ++i) loops.Play(&longClip, 1.0f, true);
    // With loops in every voice nothing may give way, so the new clip is refused with handle 0.
    EXPECT_EQ(loops.Play(&longClip, 1.0f), 0u);
}

TEST(Mixer, RefusesWhatCannotPlay) {
    Mixer m(kRate);
    const std::vector<float> empty, clip = {0.5f};
    EXPECT_EQ(m.Play(nullptr, 1.0f), 0u);
    EXPECT_EQ(m.Play(&empty, 1.0f), 0u);
    EXPECT_EQ(m.Play(&clip, 0.0f), 0u);
    EXPECT_EQ(m.Play(&clip, NAN), 0u);
    // A refused clip must not occupy a voice either.
    EXPECT_EQ(m.ActiveVoices(), 0);
}

TEST(Mixer, TwoLoudVoicesAreHeldAtTheCeiling) {
    Mixer m(kRate);
    const std::vector<float> clip(100, 0.6f);
    m.Play(&clip, 1.0f);
    m.Play(&clip, 1.0f);
    const std::vector<float> out = Render(m, 100);
    // 1.2 is brought down to the ceiling, 0.89, by a gain of 0.7417.
    EXPECT_FLOAT_EQ(out[0], 0.89f);
    EXPECT_FLOAT_EQ(out[2 * 99], 0.89f);
    EXPECT_NEAR(m.LimiterGain(), 0.7417f, 0.0001f);
    // Then it recovers: after the 0.15 s release it is back at 1.
    Render(m, kRate * 15 / 100 + 1);
    // The gain climbs by 1/7200 a frame, so the way from 0.7417 to 1 takes about 1860 frames, well
    // inside the 7201 rendered.
    EXPECT_FLOAT_EQ(m.LimiterGain(), 1.0f);
}

// After a loud moment the gain comes back over the release time, not at once:
// a quiet sound right after a burst is still held down, and rises to its own
// level along a straight line.
TEST(Mixer, TheLimiterComesBackOverItsReleaseTimeNotAtOnce) {
    Mixer m(kRate);
    const std::vector<float> loud(100, 0.6f);
    m.Play(&loud, 1.0f);
    m.Play(&loud, 1.0f);
    Render(m, 100);
    const float held = m.LimiterGain();
    ASSERT_LT(held, 0.75f);
    // At 0.1 the clip is far below the ceiling, so any reduction in it is left over from the
    // burst.
    const std::vector<float> quiet(kRate / 10, 0.1f);
    m.Play(&quiet, 1.0f);
    const std::vector<float> out = Render(m, kRate / 10);
    const float perFrame = 1.0f / (Mixer::kReleaseSeconds * kRate);
    // All four frames come before the gain reaches 1 at about frame 1860. The f + 1 is there
    // because the gain has already risen one step when frame 0 is written.
    for (int f : {0, 100, 1000, 1800}) {
        const float gain = std::min(1.0f, held + perFrame * static_cast<float>(f + 1));
        EXPECT_NEAR(out[2 * f], 0.1f * gain, 1e-5f) << "frame " << f;
    }
    // 0.1 times about 0.742 is 0.074.
    EXPECT_LT(out[0], 0.08f) << "the quiet sound right after the burst is still held down";
    EXPECT_FLOAT_EQ(out[2 * (kRate / 10 - 1)], 0.1f) << "and back to its own level within the release time";
}

TEST(Mixer, ABurstOfCoinsNeverClipsYetStaysLoud) {
    const std::vector<float> coin = SynthesizeEffect(Effect::Coin, 0, kRate);
    Mixer m(kRate);
    // Forty coins, one every 5 ms: up to 24 sound at once.
    for (int i = 0; i < 40; ++i) m.Play(&coin, 1.0f, false, i * 240);
    // The last coin starts at frame 39 * 240 = 9360, so the 24000 frames take in every start.
    const std::vector<float> out = Render(m, kRate / 2);
    float peak = 0;
    for (float v : out) {
        ASSERT_TRUE(std::isfinite(v));
        peak = std::max(peak, std::fabs(v));
    }
    EXPECT_LE(peak, Mixer::kCeiling);
    // The lower bound catches a limiter that keeps under the ceiling by making everything too
    // quiet.
    EXPECT_GT(peak, 0.5f);
}

TEST(Mixer, OneCoinPassesUntouched) {
    const std::vector<float> coin = SynthesizeEffect(Effect::Coin, 0, kRate);
    Mixer m(kRate);
    m.Play(&coin, 1.0f);
    const std::vector<float> out = Render(m, static_cast<int>(coin.size()));
    // Compared for exact equality, so even a gain slightly below 1 would fail.
    for (std::size_t i = 0; i < coin.size(); ++i) ASSERT_EQ(out[2 * i], coin[i]) << "frame " << i;
    EXPECT_EQ(m.LimiterGain(), 1.0f);
}

TEST(MixerPlacement, PanKeepsTheNearSideAndLowersTheFarSide) {
    const std::vector<float> clip(100, 0.5f);
    for (float pan : {-1.0f, -0.4f, 0.0f, 0.6f, 1.0f}) {
        Mixer m(48000);
        m.masterGain = 1.0f;
        ASSERT_NE(m.Play(&clip, 1.0f, false, 0, pan), 0u);
        std::vector<float> out(2 * 10);
        m.Render(out.data(), 10);
        // At pan 0.6 the left side gets 0.5 * 0.4 = 0.2 while the right keeps 0.5. At the centre
        // both sides keep the full level.
        EXPECT_FLOAT_EQ(out[0], 0.5f * std::min(1.0f, 1 - pan)) << "pan " << pan;
        EXPECT_FLOAT_EQ(out[1], 0.5f * std::min(1.0f, 1 + pan)) << "pan " << pan;
    }
}

TEST(MixerPlacement, ARateReadsTheClipFasterOrSlowerBetweenItsSamples) {
    std::vector<float> ramp(100);
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i) / 200.0f;  // under the limiter's ceiling
    Mixer m(48000);
    // At rate 2, output frame f reads sample 2f. Frame 49 reads sample 98, and frame 50 would need
    // sample 100, past the last one, 99.
    ASSERT_NE(m.Play(&ramp, 1.0f, false, 0, 0, 2.0f), 0u);
    std::vector<float> out(2 * 60);
    m.Render(out.data(), 60);
    EXPECT_FLOAT_EQ(out[2 * 10], 0.1f);   // sample 20
    EXPECT_FLOAT_EQ(out[2 * 49], 0.49f);  // sample 98
    EXPECT_EQ(out[2 * 50], 0.0f) << "twice as fast, the clip ends after half its length";
    EXPECT_EQ(m.ActiveVoices(), 0);
    Mixer slow(48000);
    slow.Play(&ramp, 1.0f, false, 0, 0, 0.5f);
    slow.Render(out.data(), 4);
    // Frame 3 reads position 1.5, so the value is the mean of 0.005 and 0.01. Only the first four
    // frames of the reused buffer belong to this mixer.
    EXPECT_FLOAT_EQ(out[2 * 3], 0.0075f);  // halfway between samples 1 and 2
}

}  // namespace
