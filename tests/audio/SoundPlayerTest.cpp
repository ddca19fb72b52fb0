// The sound service on a mixer without a device: which clip each cue starts,
// and when; the loops of fever and music; the switches and the mute.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/Effects.h"
#include "audio/Mixer.h"
#include "audio/SoundPlayer.h"
#include "platform/Log.h"

namespace {
constexpr int kRate = EffectBank::kSampleRate;

struct LogLines : ILogSink {
    void Write(std::string_view line) override { lines.emplace_back(line); }
    std::vector<std::string> lines;
};

class SoundPlayerTest : public ::testing::Test {
protected:
    SoundPlayerTest() { log.AddSink(&lines); }
    static const EffectBank& Bank() {
        static const EffectBank bank = SynthesizeEffects();
        return bank;
    }
    // The left channel of the next `frames` frames.
    std::vector<float> Listen(int frames) {
        std::vector<float> out(static_cast<std::size_t>(frames) * 2);
        mixer.Render(out.data(), frames);
        std::vector<float> left;
        for (int f = 0; f < frames; ++f) left.push_back(out[2 * f]);
        return left;
    }
    // `clip` times `gain`, starting `at` frames in, over `frames` frames.
    static std::vector<float> Expect(const std::vector<float>& clip, float gain, int at, int frames) {
        std::vector<float> want(static_cast<std::size_t>(frames), 0.0f);
        for (std::size_t i = 0; i < clip.size() && at + i < want.size(); ++i) want[at + i] = clip[i] * gain;
        return want;
    }
    static void ExpectSame(const std::vector<float>& got, const std::vector<float>& want) {
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < got.size(); ++i) ASSERT_NEAR(got[i], want[i], 1e-6f) << "frame " << i;
    }

    SoundPlayer::Switches switches;
    Mixer mixer{kRate};
    DeviceLog log;
    LogLines lines;
    SoundPlayer player{Bank(), mixer, nullptr, [this] { return switches; }, &log};
};

TEST_F(SoundPlayerTest, APickUpSoundsTheNoteOfTheTowersHeight) {
    player.Play(SoundCue::BoxPickedUp, 4);
    ExpectSame(Listen(9000), Expect(Bank().Clip(Effect::PickUp, 3), 0.9f, 0, 9000));
    ASSERT_EQ(lines.lines.size(), 1u);
    EXPECT_EQ(lines.lines[0], "sound: box picked up 4 at 0");
}

TEST_F(SoundPlayerTest, FinishStepsClimbInOrderWhateverOrderTheMarkersReport) {
    // Three markers touched in one step, reported top first: their steps still
    // sound from the lowest up, 70 ms (3360 frames) apart.
    player.Play(SoundCue::HeightMarkerPassed, 3);
    player.Play(SoundCue::HeightMarkerPassed, 1);
    player.Play(SoundCue::HeightMarkerPassed, 2);
    std::vector<float> want(14000, 0.0f);
    for (int marker = 1; marker <= 3; ++marker) {
        const std::vector<float> one = Expect(Bank().Clip(Effect::HeightStep, marker - 1), 0.6f, 3360 * (marker - 1), 14000);
        for (std::size_t i = 0; i < want.size(); ++i) want[i] += one[i];
    }
    ExpectSame(Listen(14000), want);
}

TEST_F(SoundPlayerTest, FinishStepsWhosePlaceInTheClimbWentByAreLeftOutNotPiledUp) {
    // Marker 10 begins the climb: its step sounds at its place, 9 x 70 ms in.
    // Markers 1 to 5 report 0.5 s later, when their places (up to 4 x 70 ms)
    // have gone by: sounding them now would pile five steps onto one moment.
    player.Play(SoundCue::HeightMarkerPassed, 10);
    const std::vector<float> early = Listen(24000);
    for (int marker = 1; marker <= 5; ++marker) player.Play(SoundCue::HeightMarkerPassed, marker);
    // Marker 9's place (8 x 70 ms = 26880 frames) is still to come: it keeps it.
    player.Play(SoundCue::HeightMarkerPassed, 9);
    const std::vector<float> late = Listen(40000);
    std::vector<float> heard(early);
    heard.insert(heard.end(), late.begin(), late.end());
    std::vector<float> want = Expect(Bank().Clip(Effect::HeightStep, 9), 0.6f, 3360 * 9, 64000);
    const std::vector<float> ninth = Expect(Bank().Clip(Effect::HeightStep, 8), 0.6f, 3360 * 8, 64000);
    for (std::size_t i = 0; i < want.size(); ++i) want[i] += ninth[i];
    ExpectSame(heard, want);
    EXPECT_EQ(lines.lines.size(), 7u);  // every report is still logged
}

TEST_F(SoundPlayerTest, TheGameOverPromptWaitsHalfASecondAfterTheCrash) {
    player.Play(SoundCue::GameOverPrompt, 0);
    ExpectSame(Listen(30000), Expect(Bank().Clip(Effect::GameOverPrompt), 0.8f, 24000, 30000));
}

TEST_F(SoundPlayerTest, FeverLoopsFromItsStartToItsEndOrTheNextSceneLoad) {
    player.Sync(0);
    player.Play(SoundCue::FeverStarted, 0);
    Listen(kRate * 2);
    EXPECT_TRUE(player.FeverLoopPlaying());
    player.Play(SoundCue::FeverEnded, 0);
    Listen(kRate / 2);
    EXPECT_FALSE(player.FeverLoopPlaying());

    player.Play(SoundCue::FeverStarted, 0);
    Listen(kRate);
    player.Sync(1);  // the scene was loaded anew while fever was on
    Listen(kRate / 2);
    EXPECT_FALSE(player.FeverLoopPlaying());
}

// The mixer itself is asked, not the player's handle: a reload that forgot
// the handle but left the loop playing would sound on through the next level.
TEST_F(SoundPlayerTest, ASceneLoadStopsTheFeverLoopInTheMixer) {
    player.Sync(0);
    player.Play(SoundCue::FeverStarted, 0);
    Listen(kRate);
    ASSERT_GT(mixer.ActiveVoices(), 0);
    player.Sync(1);
    Listen(kRate / 2);  // its fade
    EXPECT_EQ(mixer.ActiveVoices(), 0);
    for (float v : Listen(kRate / 10)) ASSERT_EQ(v, 0.0f) << "the fever loop still sounds after the reload";
}

TEST_F(SoundPlayerTest, MusicFollowsItsSwitchAndKeepsPlayingWhenSoundGoesOff) {
    player.Sync(0);
    EXPECT_FALSE(player.MusicPlaying());  // off unless asked for
    switches.music = true;
    player.Sync(0);
    EXPECT_TRUE(player.MusicPlaying());
    player.Play(SoundCue::Coin, 0);
    switches.sound = false;
    player.Sync(0);
    Listen(kRate / 10);
    EXPECT_TRUE(player.MusicPlaying());
    EXPECT_EQ(mixer.ActiveVoices(), 1);  // the coin was cut, the music plays on
    switches.music = false;
    player.Sync(0);
    Listen(kRate);
    EXPECT_FALSE(player.MusicPlaying());
}

struct Silenced {
    const char* name;
    bool soundSwitch;
    bool muted;
};
// Printed by name, so a case's listing says which it is.
void PrintTo(const Silenced& c, std::ostream* os) { *os << c.name; }

class SilentPlayer : public SoundPlayerTest, public ::testing::WithParamInterface<Silenced> {};

TEST_P(SilentPlayer, MakesNoSoundButStillLogsEveryCue) {
    switches.sound = GetParam().soundSwitch;
    switches.music = true;
    player.SetMuted(GetParam().muted);
    player.Sync(0);
    player.Play(SoundCue::Coin, 0);
    player.Play(SoundCue::FeverStarted, 0);
    player.Play(SoundCue::GameOverPrompt, 0);
    const std::vector<float> out = Listen(kRate);
    // Muted, nothing at all; switched off, the music alone (its own switch is on).
    if (GetParam().muted) {
        for (std::size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], 0.0f) << "frame " << i;
    }
    EXPECT_EQ(player.MusicPlaying(), !GetParam().muted);
    EXPECT_FALSE(player.FeverLoopPlaying());
    EXPECT_EQ(mixer.ActiveVoices(), GetParam().muted ? 0 : 1);
    ASSERT_EQ(lines.lines.size(), 3u);
    EXPECT_EQ(lines.lines[0], "sound: coin 0 at 0 silent");
}

INSTANTIATE_TEST_SUITE_P(SoundPlayer, SilentPlayer,
                         ::testing::Values(Silenced{"SoundSwitchedOff", false, false},
                                           Silenced{"MutedForTheRun", true, true},
                                           Silenced{"MutedAndSwitchedOff", false, true}),
                         [](const ::testing::TestParamInfo<Silenced>& i) { return std::string(i.param.name); });

// Both channels of the next `frames` frames, as left and right energy.
struct Balance {
    double left = 0, right = 0;
};
Balance ListenBoth(Mixer& mixer, int frames) {
    std::vector<float> out(static_cast<std::size_t>(frames) * 2);
    mixer.Render(out.data(), frames);
    Balance b;
    for (int f = 0; f < frames; ++f) {
        b.left += static_cast<double>(out[2 * f]) * out[2 * f];
        b.right += static_cast<double>(out[2 * f + 1]) * out[2 * f + 1];
    }
    return b;
}

TEST_F(SoundPlayerTest, TheRunnersSoundsFollowItAcrossTheScreenAndTheTrucksSoundOnTheRight) {
    float place = 1.0f;  // at the right edge
    player.SetRunnerPlace([&] { return place; });
    player.Play(SoundCue::BoxPickedUp, 3);
    Balance b = ListenBoth(mixer, 9000);
    EXPECT_GT(b.right, 4 * b.left) << "a pick-up at the right edge is not on the right";
    EXPECT_GT(b.left, 0) << "the far side lost the sound entirely";
    place = -1.0f;
    player.Play(SoundCue::Coin, 0);
    b = ListenBoth(mixer, 24000);
    EXPECT_GT(b.left, 4 * b.right) << "a coin at the left edge is not on the left";
    place = 0.0f;
    player.Play(SoundCue::BoxLanded, 0);
    b = ListenBoth(mixer, 24000);
    EXPECT_NEAR(b.left, b.right, 1e-9 + b.left * 1e-6) << "a centred runner's landing is off centre";
    player.Play(SoundCue::BoxOnTruck, 0);
    b = ListenBoth(mixer, 24000);
    EXPECT_GT(b.right, 1.5 * b.left) << "the truck's knock is not on the right";
}

// Thirty-eight boxes go onto the trucks 85 ms apart: the knocks are not one
// sound repeated, and the same sequence played again by a new player (the next
// launch, a replay) sounds exactly the same.
TEST_F(SoundPlayerTest, TruckLoadingVariesEveryKnockAndRepeatsExactly) {
    auto load = [](SoundPlayer& p, Mixer& m) {
        std::vector<std::vector<float>> knocks;
        for (int i = 0; i < 38; ++i) {
            p.Play(SoundCue::BoxOnTruck, 0);
            std::vector<float> out(4080 * 2);
            m.Render(out.data(), 4080);
            knocks.push_back(std::move(out));
        }
        return knocks;
    };
    const auto first = load(player, mixer);
    int same = 0;
    for (std::size_t i = 1; i < first.size(); ++i) same += first[i] == first[i - 1] ? 1 : 0;
    EXPECT_EQ(same, 0) << "knocks sounded exactly as the one before";
    Mixer other(kRate);
    SoundPlayer again(Bank(), other, nullptr, [this] { return switches; });
    EXPECT_EQ(load(again, other), first) << "the same loading sounded different";
}

TEST_F(SoundPlayerTest, ALoneEventPlaysAsMadeAndQuickRepeatsVary) {
    player.Play(SoundCue::Coin, 0);
    const std::vector<float> lone = Listen(60000);
    ExpectSame(lone, Expect(Bank().Clip(Effect::Coin), 0.7f, 0, 60000));
    // Three coins in quick succession: the second and third differ from the first.
    std::vector<std::vector<float>> quick;
    for (int i = 0; i < 3; ++i) {
        player.Play(SoundCue::Coin, 0);
        quick.push_back(Listen(4800));
    }
    EXPECT_NE(quick[1], quick[0]);
    EXPECT_NE(quick[2], quick[1]);
}

}  // namespace
