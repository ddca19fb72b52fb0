// The mixer on a real SDL audio device: SDL's disk driver writes the stream to
// a file, and the file holds each effect at the very frame the player logged
// for its cue. No driver at all is one log line and silence.
#ifdef SWAYSTACK_HAS_WINDOW
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audio/Effects.h"
#include "audio/Mixer.h"
#include "audio/SdlAudioOutput.h"
#include "audio/SoundPlayer.h"
#include "platform/Log.h"

namespace {
// Runs the mixer behind SdlAudioOutput with the SDL driver chosen through environment variables,
// which have to be set before Open. Once open, the device renders on its own thread, so the tests
// wait for the mixer's frame count to advance instead of calling Render. The recording test takes
// the start frames from the player's log lines, which LogLines collects, and looks for the clips
// at those frames in the file. The hold test compares frame counts before, during and after a
// pause.
struct LogLines : ILogSink {
    void Write(std::string_view line) override { lines.emplace_back(line); }
    std::vector<std::string> lines;
};

// Sets environment variables for one test and puts the old values back.
class ScopedEnv {
public:
    void Set(const char* name, const std::string& value) {
        const char* old = std::getenv(name);
        // Copied before setenv, which may invalidate the pointer from getenv. The flag tells a
        // variable that was unset from one that was set but empty.
        _saved.push_back({name, old ? old : "", old != nullptr});
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        // Newest first, so a name set twice ends at its oldest value: after A, B, C the destructor
        // restores B and then A.
        for (auto it = _saved.rbegin(); it != _saved.rend(); ++it) {
            if (it->had) setenv(it->name.c_str(), it->value.c_str(), 1);
            else unsetenv(it->name.c_str());
        }
    }

private:
    struct Saved {
        std::string name, value;
        bool had;
    };
    std::vector<Saved> _saved;
};

std::vector<float> ReadFloats(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Integer division drops an incomplete float at the end: 10 bytes give 2 floats.
    std::vector<float> out(bytes.size() / sizeof(float));
    std::memcpy(out.data(), bytes.data(), out.size() * sizeof(float));
    return out;
}

TEST(SdlAudioOutput, NoDriverIsOneLogLineAndSilentPlay) {
    ScopedEnv env;
    env.Set("SDL_AUDIODRIVER", "no-such-driver");
    DeviceLog log;
    LogLines lines;
    log.AddSink(&lines);
    const EffectBank bank = SynthesizeEffects();
    Mixer mixer(EffectBank::kSampleRate);
    SdlAudioOutput output;
    EXPECT_FALSE(output.Open(mixer, &log));
    EXPECT_FALSE(output.IsOpen());
    ASSERT_EQ(lines.lines.size(), 1u);
    EXPECT_NE(lines.lines[0].find("plays silent"), std::string::npos) << lines.lines[0];
    // The game's cues still go through (nothing renders them).
    SoundPlayer player(bank, mixer, &output, [] { return SoundPlayer::Switches{}; });
    // The output never opened, so this shows that the player can work with a closed one.
    player.Play(SoundCue::Coin, 0);
    player.Sync(0);
    EXPECT_EQ(mixer.FramesRendered(), 0);
}

TEST(SdlAudioOutput, TheDiskDriverRecordsEachEffectAtItsLoggedFrame) {
    const std::string dir = (std::filesystem::temp_directory_path() / ("swaystack-disk-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(dir);
    const std::string file = dir + "/out.raw";
    ScopedEnv env;
    env.Set("SDL_AUDIODRIVER", "disk");
    env.Set("SDL_DISKAUDIOFILE", file);
    env.Set("SDL_DISKAUDIODELAY", "1");  // about twenty times faster than real time
    DeviceLog log;
    LogLines lines;
    log.AddSink(&lines);
    const EffectBank bank = SynthesizeEffects();
    Mixer mixer(EffectBank::kSampleRate);
    SdlAudioOutput output;
    if (!output.Open(mixer, &log)) GTEST_SKIP() << "this SDL has no disk audio driver: " << lines.lines.at(0);
    SoundPlayer player(bank, mixer, &output, [] { return SoundPlayer::Switches{}; }, &log);

    // Waits for the device to have mixed that far, however slowly a busy
    // machine runs its thread (ctest's timeout ends a device that never does).
    auto waitUntil = [&](int64_t frames) {
        while (true) {
            output.Lock();
            const int64_t done = mixer.FramesRendered();
            output.Unlock();
            if (done >= frames) return;
            SDL_Delay(1);
        }
    };
    waitUntil(4800);
    player.Play(SoundCue::BoxPickedUp, 2);
    waitUntil(mixer.FramesRendered() + 12000);
    player.Play(SoundCue::Coin, 0);
    waitUntil(mixer.FramesRendered() + 24000);
    output.Close();

    ASSERT_EQ(lines.lines.size(), 2u);
    long long pickUpAt = -1, coinAt = -1;
    ASSERT_EQ(std::sscanf(lines.lines[0].c_str(), "sound: box picked up 2 at %lld", &pickUpAt), 1) << lines.lines[0];
    ASSERT_EQ(std::sscanf(lines.lines[1].c_str(), "sound: coin 0 at %lld", &coinAt), 1) << lines.lines[1];
    const std::vector<float> stream = ReadFloats(file);  // stereo frames
    ASSERT_GE(stream.size() / 2, static_cast<std::size_t>(coinAt) + bank.Clip(Effect::Coin).size());

    // Silence up to the pick-up, then its clip sample for sample in both channels.
    for (long long f = 0; f < pickUpAt; ++f) ASSERT_EQ(stream[2 * f], 0.0f) << "frame " << f;
    const std::vector<float>& pickUp = bank.Clip(Effect::PickUp, PickUpVariant(2));
    for (std::size_t i = 0; i < pickUp.size(); ++i) {
        ASSERT_NEAR(stream[2 * (pickUpAt + i)], pickUp[i] * 0.9f, 1e-6f) << "pick-up frame " << i;
        ASSERT_EQ(stream[2 * (pickUpAt + i) + 1], stream[2 * (pickUpAt + i)]);
    }
    const std::vector<float>& coin = bank.Clip(Effect::Coin);
    for (std::size_t i = 0; i < coin.size(); ++i)
        ASSERT_NEAR(stream[2 * (coinAt + i)], coin[i] * 0.7f, 1e-6f) << "coin frame " << i;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

TEST(SdlAudioOutput, HeldTheDeviceRendersNothingUntilItGoesOn) {
    const std::string dir =
        (std::filesystem::temp_directory_path() / ("swaystack-hold-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(dir);
    ScopedEnv env;
    env.Set("SDL_AUDIODRIVER", "disk");
    env.Set("SDL_DISKAUDIOFILE", dir + "/out.raw");
    env.Set("SDL_DISKAUDIODELAY", "1");
    DeviceLog log;
    LogLines lines;
    log.AddSink(&lines);
    Mixer mixer(EffectBank::kSampleRate);
    SdlAudioOutput output;
    if (!output.Open(mixer, &log)) GTEST_SKIP() << "this SDL has no disk audio driver: " << lines.lines.at(0);
    auto rendered = [&] {
        output.Lock();
        const int64_t n = mixer.FramesRendered();
        output.Unlock();
        return n;
    };
    auto waitPast = [&](int64_t frames) {
        while (rendered() <= frames) SDL_Delay(1);
        return rendered();
    };
    // The disk driver writes a block each time round its loop, silence while
    // paused: the file's growth counts the device's blocks, on any machine.
    const std::string file = dir + "/out.raw";
    auto blocksLater = [&](int blocks) {
        for (int b = 0; b < blocks; ++b) {
            std::error_code ec;
            const auto size = std::filesystem::file_size(file, ec);
            while (std::filesystem::file_size(file, ec) <= size) SDL_Delay(1);
        }
    };
    ASSERT_GT(waitPast(2400), 2400);
    output.SetPaused(true);
    blocksLater(2);  // a block already under way when the pause came has been written
    const int64_t held = rendered();
    blocksLater(10);
    EXPECT_EQ(rendered(), held) << "the mixer ran on while the game was paused";
    output.SetPaused(false);
    EXPECT_GT(waitPast(held + 4800), held + 4800) << "the sound did not go on";
    output.Close();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

}  // namespace
#endif
