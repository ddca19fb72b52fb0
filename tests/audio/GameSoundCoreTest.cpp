// The sound that the desktop and the browser share: the service it installs on
// the engine, the stored switches it follows each frame, and the mute that a
// platform lifts when it may play. Real effects, mixer, store and log; the
// mixer is listened to directly, as a platform's output would.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/GameSoundCore.h"
#include "audio/Effects.h"
#include "audio/Mixer.h"
#include "audio/SoundPlayer.h"
#include "level/OptionKeys.h"
#include "platform/Engine.h"
#include "platform/Settings.h"

namespace {

struct LogLines : ILogSink {
    void Write(std::string_view line) override { lines.emplace_back(line); }
    std::vector<std::string> lines;
};

class GameSoundCoreTest : public ::testing::Test {
protected:
    GameSoundCoreTest() { engine.log.AddSink(&log); }
    ~GameSoundCoreTest() override { engine.log.RemoveSink(&log); }
    // The loudest sample of the next `frames` frames of the mixer's output.
    float Listen(GameSoundCore& core, int frames) {
        std::vector<float> out(static_cast<size_t>(frames) * 2);
        core.GetMixer().Render(out.data(), frames);
        float peak = 0;
        for (float v : out) peak = std::max(peak, std::fabs(v));
        return peak;
    }
    const std::string& LastLine() const { return log.lines.back(); }

    Engine engine;
    LogLines log;
};

TEST_F(GameSoundCoreTest, InstallsTheSoundServiceOnStartAndTakesItOffOnStop) {
    GameSoundCore core(engine);
    EXPECT_EQ(engine.sound, nullptr) << "no service before Start";
    core.Start(nullptr, false);
    ASSERT_NE(engine.sound, nullptr);
    EXPECT_EQ(engine.sound, core.Player());
    core.Stop();
    EXPECT_EQ(engine.sound, nullptr);
}

TEST_F(GameSoundCoreTest, GoingAwayLeavesAnotherServiceInPlace) {
    SoundPlayer* other = nullptr;
    {
        GameSoundCore first(engine);
        first.Start(nullptr, false);
        {
            GameSoundCore second(engine);
            second.Start(nullptr, false);
            other = const_cast<SoundPlayer*>(second.Player());
            first.Stop();
            EXPECT_EQ(engine.sound, other) << "the first had been replaced: it takes nothing off";
        }
        EXPECT_EQ(engine.sound, nullptr) << "the second took itself off";
    }
    EXPECT_EQ(engine.sound, nullptr);
}

TEST_F(GameSoundCoreTest, ACueIsHeardWithTheSwitchesOnAndSilentWithSoundOff) {
    GameSoundCore core(engine);
    core.Start(nullptr, false);
    engine.sound->Play(SoundCue::Coin, 0);
    EXPECT_EQ(LastLine().find("silent"), std::string::npos) << LastLine();
    EXPECT_GT(Listen(core, EffectBank::kSampleRate / 5), 0.01f);

    engine.settings->Write(OptionKeys::SoundOn, 0);
    core.Sync();
    engine.sound->Play(SoundCue::Coin, 0);
    EXPECT_NE(LastLine().find("silent"), std::string::npos) << LastLine();
    Listen(core, EffectBank::kSampleRate / 10);  // what played fades out
    EXPECT_EQ(Listen(core, EffectBank::kSampleRate / 5), 0.0f);
}

TEST_F(GameSoundCoreTest, TheMusicFollowsItsStoredSwitchFromTheFirstFrame) {
    engine.settings->Write(OptionKeys::MusicOn, 1);
    GameSoundCore core(engine);
    core.Start(nullptr, false);
    EXPECT_TRUE(core.Player()->MusicPlaying()) << "Start follows the switches at once";
    engine.settings->Write(OptionKeys::MusicOn, 0);
    core.Sync();
    Listen(core, EffectBank::kSampleRate);
    EXPECT_FALSE(core.Player()->MusicPlaying());
}

// The browser starts muted and lifts the mute once the page may play; a muted
// visit never lifts it.
TEST_F(GameSoundCoreTest, AStartMutedStaysSilentUntilTheMuteIsLifted) {
    engine.settings->Write(OptionKeys::MusicOn, 1);
    GameSoundCore core(engine);
    core.Start(nullptr, true);
    engine.sound->Play(SoundCue::Coin, 0);
    EXPECT_NE(LastLine().find("silent"), std::string::npos) << LastLine();
    EXPECT_FALSE(core.Player()->MusicPlaying());
    EXPECT_EQ(Listen(core, EffectBank::kSampleRate / 5), 0.0f);

    core.SetMuted(false);
    core.Sync();
    EXPECT_TRUE(core.Player()->MusicPlaying());
    engine.sound->Play(SoundCue::Coin, 0);
    EXPECT_EQ(LastLine().find("silent"), std::string::npos) << LastLine();
    EXPECT_GT(Listen(core, EffectBank::kSampleRate / 5), 0.01f);
    EXPECT_GT(core.FramesMixed(), 0);
}

}  // namespace
