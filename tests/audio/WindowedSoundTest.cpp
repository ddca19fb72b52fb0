// The game itself in a window under Xvfb with the autopilot, its sound going to
// SDL's disk audio driver: the recording is silent until the first cue, and
// after every cue the game logged (with the stream frame it came at) there is
// sound; the first pick-ups heard alone sound their notes. The same run with --mute writes
// a recording of pure silence while the same moments still come.
//
// Skips when xvfb-run is missing or even the virtual display cannot be had.
#ifdef SWAYSTACK_GAME_EXE
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "audio/Effects.h"
#include "SignalMeasures.h"

namespace {

// In the sanitizer builds the windowed game's exit would fail on what SDL's
// D-Bus link and the unloaded GL driver keep (leaks in system libraries, not
// the game's); the game's own memory is checked by every headless test.
constexpr const char* kNoSystemLeakReport = "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 ";
namespace fs = std::filesystem;
constexpr int kRate = EffectBank::kSampleRate;
constexpr int kBlock = 1024;  // a cue sounds from the next block the device asks for

struct Cue {
    std::string name;
    int amount;
    long long at;
    bool silent;
};

std::vector<Cue> ReadCues(const fs::path& log) {
    std::vector<Cue> out;
    std::ifstream in(log);
    const std::regex line(R"(sound: (.+) (-?\d+) at (\d+)( silent)?)");
    std::smatch m;
    for (std::string s; std::getline(in, s);)
        if (std::regex_search(s, m, line)) out.push_back({m[1], std::stoi(m[2]), std::stoll(m[3]), m[4].matched});
    return out;
}

// The left channel of a stereo float recording.
std::vector<float> ReadLeft(const fs::path& raw) {
    std::ifstream in(raw, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> frames(bytes.size() / sizeof(float));
    std::memcpy(frames.data(), bytes.data(), frames.size() * sizeof(float));
    std::vector<float> left;
    for (std::size_t i = 0; i + 1 < frames.size(); i += 2) left.push_back(frames[i]);
    return left;
}

std::string Quote(const std::string& s) { return "'" + s + "'"; }

class WindowedSound : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) {
            skip = "xvfb-run is not installed";
            return;
        }
        dir = (fs::temp_directory_path() / ("swaystack-windowed-sound-" + std::to_string(getpid()))).string();
        fs::remove_all(dir);
        fs::create_directories(dir);
        // Both runs share one virtual display, side by side.
        auto run = [](const std::string& name, int frames, const char* extra) {
            return "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + Quote(dir + "/" + name + ".raw") + " " +
                   Quote(SWAYSTACK_GAME_EXE) + " --screenshot " + Quote(dir + "/" + name + ".png") + " --frames " +
                   std::to_string(frames) + " --autopilot --seed 3 --data-dir " + Quote(dir + "/" + name) + " " +
                   extra + " > " + Quote(dir + "/" + name + ".out") + " 2>&1; echo $? > " +
                   Quote(dir + "/" + name + ".rc");
        };
        const std::string script = "(" + run("on", 190, "") + ") & (" + run("muted", 130, "--mute") + ") & wait";
        const std::string cmd = std::string(kNoSystemLeakReport) + "xvfb-run -a -s '-screen 0 1600x1400x24' sh -c " + Quote(script) + " >/dev/null 2>&1";
        std::system(cmd.c_str());
        for (const char* name : {"on", "muted"}) {
            std::ifstream rc(dir + "/" + name + ".rc");
            int code = -1;
            rc >> code;
            if (code == 3) skip = "no display, even a virtual one";
            else if (code != 0) failure += std::string(name) + " run exited " + std::to_string(code) + "; ";
        }
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        if (!dir.empty()) fs::remove_all(dir, ec);
    }
    void SetUp() override {
        if (!skip.empty()) GTEST_SKIP() << skip;
        ASSERT_TRUE(failure.empty()) << failure;
    }

    static inline std::string dir, skip, failure;
};

TEST_F(WindowedSound, EveryCueOfTheRunIsHeardInTheRecording) {
    const std::vector<Cue> cues = ReadCues(dir + "/on/device.log");
    const std::vector<float> left = ReadLeft(dir + "/on.raw");
    ASSERT_FALSE(cues.empty());
    int pickUps = 0, heard = 0;
    for (const Cue& c : cues) {
        ASSERT_FALSE(c.silent) << c.name << " at " << c.at;
        const long long end = c.at + kBlock + kRate / 10;
        if (end > static_cast<long long>(left.size())) continue;  // the run ended while it sounded
        const double rms = measure::Rms(left.data() + c.at, static_cast<std::size_t>(end - c.at));
        EXPECT_GT(rms, 0.01) << c.name << " " << c.amount << " at frame " << c.at;
        ++heard;
        pickUps += c.name == "box picked up";
    }
    EXPECT_GE(pickUps, 2);
    EXPECT_EQ(cues.front().name, "button pressed");  // the start button
    // Nothing sounds before the start is pressed.
    ASSERT_LE(cues.front().at, static_cast<long long>(left.size()));
    for (long long f = 0; f < cues.front().at; ++f) ASSERT_EQ(left[f], 0.0f) << "frame " << f;
    EXPECT_GT(heard, 4);
}

TEST_F(WindowedSound, TheFirstPickUpsClimbTheScale) {
    const std::vector<Cue> cues = ReadCues(dir + "/on/device.log");
    const std::vector<float> left = ReadLeft(dir + "/on.raw");
    // G4, A4, B4, D5, E5, G5 for the first six boxes; measured from the block
    // after the cue over 60 ms, when no other cue came within 0.2 s of it.
    const double notes[] = {392.00, 440.00, 493.88, 587.33, 659.26, 783.99};
    int checked = 0;
    for (std::size_t i = 0; i < cues.size(); ++i) {
        const Cue& c = cues[i];
        if (c.name != "box picked up" || c.amount < 1 || c.amount > 6) continue;
        bool alone = true;
        for (const Cue& o : cues)
            if (&o != &c && std::llabs(o.at - c.at) < kRate / 5) alone = false;
        if (!alone || c.at + kBlock + kRate / 10 > static_cast<long long>(left.size())) continue;
        const std::vector<float> part(left.begin() + c.at + kBlock, left.begin() + c.at + kBlock + kRate / 10);
        EXPECT_NEAR(measure::ZeroCrossingHz(part, kRate, 0.0, 0.06), notes[c.amount - 1], notes[c.amount - 1] * 0.02)
            << "box " << c.amount;
        ++checked;
    }
    // A machine that draws far faster than real time packs the first pick-ups
    // into a fraction of a second of sound, with nothing heard alone.
    if (checked == 0) GTEST_SKIP() << "no pick-up of the first six sounded alone in this run";
}

TEST_F(WindowedSound, AMutedRunRecordsSilenceThroughTheSameMoments) {
    const std::vector<Cue> cues = ReadCues(dir + "/muted/device.log");
    const std::vector<float> left = ReadLeft(dir + "/muted.raw");
    ASSERT_GT(left.size(), static_cast<std::size_t>(4 * kBlock));  // the device ran
    int pickUps = 0;
    for (const Cue& c : cues) {
        EXPECT_TRUE(c.silent) << c.name << " at " << c.at;
        pickUps += c.name == "box picked up";
    }
    EXPECT_GE(pickUps, 1);
    std::ifstream raw(dir + "/muted.raw", std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(raw)), std::istreambuf_iterator<char>());
    std::size_t loud = 0;
    for (char b : bytes) loud += b != 0;
    EXPECT_EQ(loud, 0u) << "non-zero bytes in a muted recording of " << bytes.size();
}

TEST(HeadlessSound, AHeadlessRunOpensNoAudioDevice) {
    const fs::path dir = fs::temp_directory_path() / ("swaystack-headless-sound-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string raw = (dir / "out.raw").string();
    const std::string cmd = "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + Quote(raw) + " " + Quote(SWAYSTACK_GAME_EXE) +
                            " --headless --autopilot --seed 3 --data-dir " + Quote((dir / "d").string()) +
                            " > " + Quote((dir / "summary.json").string()) + " 2>/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream summary(dir / "summary.json");
    std::string text((std::istreambuf_iterator<char>(summary)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("\"result\":\"finish\""), std::string::npos) << text;
    EXPECT_FALSE(fs::exists(raw)) << "a headless run wrote sound";
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace
#endif
