// The sound cues of whole levels of the shipped scene, played headless: each
// moment of play sends its cue with the right amount, and listening changes
// nothing about the game.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/Autopilot.h"
#include "app/ClassValues.h"
#include "app/GameSetup.h"
#include "app/GameStateHash.h"
#include "app/RandomPilot.h"
#include "app/RunnerSoundPlace.h"
#include "audio/Effects.h"
#include "audio/Mixer.h"
#include "audio/SoundPlayer.h"
#include "level/Global.h"
#include "level/StoredKeys.h"
#include "platform/Engine.h"
#include "platform/services/RecordingSound.h"
#include "tower/TowerController.h"
#include "TempDir.h"

namespace {
struct LevelRun {
    std::string result;  // "finish" or "game over"
    uint64_t hash = 0;
    uint64_t soundHash = 0;  // of every sample the mixer rendered, when one listened
    int boxesAtFinish = 0;
    int coinsStored = 0;
};

// One level with the autopilot (or the erratic player), listened to by `sound`
// if given; the run goes on until its result screen or prompt has settled.
// With `mixer`, it renders one frame's worth of sound after every frame.
LevelRun PlayLevel(uint64_t seed, bool erratic, ISound* sound,
                   const std::map<std::string, std::string>* classValues = nullptr,
                   const std::function<void(Engine&)>& onStart = nullptr, Mixer* mixer = nullptr) {
    TempDir dir;
    GameOptions g;
    g.dataDirectory = dir.path;
    g.seed = seed;
    g.classValues = classValues;
    std::vector<std::string> errors;
    auto game = CreateGame(g, errors);
    for (const auto& e : errors) ADD_FAILURE() << e;
    LevelRun run;
    if (!game) return run;
    Engine& e = *game->engine;
    e.sound = sound;
    if (onStart) onStart(e);
    std::vector<float> block(800 * 2);
    uint64_t soundHash = 1469598103934665603ull;
    Autopilot pilot;
    RandomPilot random(seed);
    int after = -1;  // frames left once the run is over
    for (int frame = 0; frame < 60 * 240 && after != 0; ++frame) {
        if (erratic) random.BeforeFrame(e);
        else pilot.BeforeFrame(e);
        e.Frame(1.0f / 60);
        if (mixer) {
            mixer->Render(block.data(), 800);
            for (float x : block) {
                uint32_t bits;
                std::memcpy(&bits, &x, sizeof bits);
                soundHash = (soundHash ^ bits) * 1099511628211ull;
            }
        }
        Global* global = Global::Main();
        if (after < 0 && global) {
            if (global->EndGameCanvas && global->EndGameCanvas->ActiveInHierarchy()) {
                run.result = "finish";
                const TowerController* t = global->OurTower ? global->OurTower->Get<TowerController>() : nullptr;
                run.boxesAtFinish = t ? t->NumberOfBox() : 0;
                after = 60 * 12;  // braking, markers, trucks, coins, the result panel
            } else if (global->GameOverCanvas && global->GameOverCanvas->ActiveInHierarchy()) {
                run.result = "game over";
                after = 60 * 2;
            }
        } else if (after > 0) {
            --after;
        }
    }
    run.hash = GameStateHash(e);
    run.soundHash = soundHash;
    run.coinsStored = e.settings->Read(StoredKeys::CoinsSaved, 0);
    e.sound = nullptr;
    return run;
}

TEST(SoundCues, AFinishedLevelSoundsEveryMomentWithItsAmount) {
    RecordingSound heard;
    const LevelRun run = PlayLevel(3, false, &heard);
    ASSERT_EQ(run.result, "finish");

    // The tower's height, followed through the cues: every pick-up is one box
    // higher than the tower was, every break takes some of what there is.
    int height = 0, pickUps = 0, breaks = 0;
    for (const auto& p : heard.played) {
        if (p.cue == SoundCue::BoxPickedUp) {
            EXPECT_EQ(p.amount, height + 1) << "pick-up at frame " << p.frame;
            height = p.amount;
            ++pickUps;
        } else if (p.cue == SoundCue::BoxesBrokeOff) {
            EXPECT_GE(p.amount, 1) << "break at frame " << p.frame;
            EXPECT_LE(p.amount, height) << "break at frame " << p.frame;
            height -= p.amount;
            ++breaks;
        }
    }
    EXPECT_GT(pickUps, 5);
    EXPECT_EQ(height, run.boxesAtFinish);
    // Every box that flew on settled, bar those still in the air at a break or the finish.
    EXPECT_LE(heard.Count(SoundCue::BoxLanded), pickUps);
    EXPECT_GT(heard.Count(SoundCue::BoxLanded), pickUps / 2);

    // At the finish: one step per marker the tower reached, from 5 M up, each once;
    // one truck load per box carried; one coin per box on top of the track's coins.
    std::vector<int> markers = heard.Amounts(SoundCue::HeightMarkerPassed);
    std::sort(markers.begin(), markers.end());
    ASSERT_FALSE(markers.empty());
    for (std::size_t i = 0; i < markers.size(); ++i) EXPECT_EQ(markers[i], static_cast<int>(i) + 1);
    EXPECT_EQ(heard.Count(SoundCue::BoxOnTruck), run.boxesAtFinish);
    EXPECT_EQ(heard.Count(SoundCue::Coin), run.coinsStored);
    EXPECT_EQ(heard.Count(SoundCue::Result), 1);
    EXPECT_EQ(heard.Count(SoundCue::ButtonPressed), 1);  // the start
    EXPECT_EQ(heard.Count(SoundCue::RunEndingHit), 0);
    EXPECT_EQ(heard.Count(SoundCue::GameOverPrompt), 0);
    // The fanfare comes last, a second after the last box went onto a truck.
    EXPECT_EQ(heard.played.back().cue, SoundCue::Result);
}

TEST(SoundCues, FeverEndsAsOftenAsItStarts) {
    RecordingSound heard;
    const LevelRun run = PlayLevel(3, false, &heard);
    ASSERT_EQ(run.result, "finish");
    bool on = false;
    for (const auto& p : heard.played) {
        if (p.cue == SoundCue::FeverStarted) {
            EXPECT_FALSE(on) << "fever started twice, frame " << p.frame;
            on = true;
        } else if (p.cue == SoundCue::FeverEnded) {
            EXPECT_TRUE(on) << "fever ended without a start, frame " << p.frame;
            on = false;
        }
    }
    EXPECT_GE(heard.Count(SoundCue::FeverStarted), 1);
}

TEST(SoundCues, AnErraticRunThatCrashesSoundsTheHitThenThePrompt) {
    // Seeds whose erratic player runs into a wall.
    for (uint64_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        RecordingSound heard;
        const LevelRun run = PlayLevel(seed, true, &heard);
        if (run.result != "game over") continue;
        ASSERT_EQ(heard.Count(SoundCue::RunEndingHit), 1);
        ASSERT_EQ(heard.Count(SoundCue::GameOverPrompt), 1);
        const auto hit = std::find_if(heard.played.begin(), heard.played.end(),
                                      [](const auto& p) { return p.cue == SoundCue::RunEndingHit; });
        const auto prompt = std::find_if(heard.played.begin(), heard.played.end(),
                                         [](const auto& p) { return p.cue == SoundCue::GameOverPrompt; });
        EXPECT_LT(hit - heard.played.begin(), prompt - heard.played.begin());
        EXPECT_EQ(hit->frame, prompt->frame);  // the prompt comes up with the crash
        EXPECT_EQ(heard.Count(SoundCue::Result), 0);
        return;
    }
    FAIL() << "no seed of the erratic player crashed";
}

TEST(SoundCues, ListeningChangesNothingInTheGame) {
    // Both runs start from the same class-wide values, as two launches would.
    const std::map<std::string, std::string> start = CaptureClassValues();
    RecordingSound heard;
    const LevelRun withSound = PlayLevel(7, false, &heard, &start);
    const LevelRun without = PlayLevel(7, false, nullptr, &start);
    ASSERT_FALSE(heard.played.empty());
    EXPECT_EQ(withSound.result, without.result);
    EXPECT_EQ(withSound.hash, without.hash);
    EXPECT_EQ(withSound.coinsStored, without.coinsStored);
}

// The real sound player, with its variation and its stereo placement read off
// the scene: the game runs the same with it as without, and the same run
// sounds the same twice over, sample for sample.
TEST(SoundCues, TheVariedPlacedSoundRepeatsExactlyAndChangesNothingInTheGame) {
    const std::map<std::string, std::string> start = CaptureClassValues();
    static const EffectBank bank = SynthesizeEffects();
    auto listened = [&] {
        Mixer mixer(EffectBank::kSampleRate);
        SoundPlayer player(bank, mixer, nullptr, [] { return SoundPlayer::Switches{}; });
        return PlayLevel(
            7, false, &player, &start,
            [&](Engine& e) { player.SetRunnerPlace([&e] { return RunnerSoundPlace(e); }); }, &mixer);
    };
    const LevelRun first = listened();
    const LevelRun again = listened();
    const LevelRun silent = PlayLevel(7, false, nullptr, &start);
    EXPECT_EQ(first.result, "finish");
    EXPECT_EQ(first.hash, silent.hash) << "listening changed the game";
    EXPECT_EQ(first.hash, again.hash);
    EXPECT_EQ(first.soundHash, again.soundHash) << "the same run sounded different the second time";
}

}  // namespace
