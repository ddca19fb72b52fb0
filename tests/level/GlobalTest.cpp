// Global: start-up, the track built from chunks, the run start, the progress
// bar, the score count-up, the box-count pulse and the restart.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <set>
#include <string>

#include "level/LevelFixture.h"
#include "level/LevelSpawner.h"
#include "level/StoredKeys.h"

namespace {

// Tests set up the store and the scene first and then run a frame, in which Global starts up and
// lays the whole track. Tests without a track call BuildLevel directly and drive Global through
// its methods and fields. The helpers below read the finished track back from the scene.
class GlobalTest : public LevelFixture {
protected:
    // A chunk template whose markers stand at local z near and far.
    SceneObject* ChunkTemplate(const std::string& name, float nearZ, float farZ) {
        // Child order is part of the contract: child 0 is the near marker and child 1 the far one,
        // and the joining tests read them by index.
        SceneObject* t = S().CreateTemplate(name);
        t->Add<LevelSpawner>();
        S().Create("Near", t)->SetLocalPosition({0, 0, nearZ});
        S().Create("Far", t)->SetLocalPosition({0, 0, farZ});
        return t;
    }

    // A level whose track starts with one chunk in the scene, created before
    // the camera so that only the execution order puts Global first.
    void BuildTrack(int templates = 3) {
        SceneObject* first = S().Create("FirstChunk");
        first->Add<LevelSpawner>();
        S().Create("Near", first)->SetLocalPosition({0, 0, -10});
        S().Create("Far", first)->SetLocalPosition({0, 0, 10});
        BuildLevel();
        // Each template has a different length, with spans of 10, 20 and 30 for the first three,
        // so a joint computed from the wrong chunk's span would show up as a gap or an overlap.
        for (int i = 0; i < templates; ++i)
            w.global->Level1Prefabs.push_back(ChunkTemplate("Chunk" + std::to_string(i), -5.0f * (i + 1), 5.0f * (i + 1)));
        finishTemplate = S().CreateTemplate("Finish");
        finishTemplate->tag = "FinishLine";
        // The x of 3 and y of 1 let a test see that placing the finish changes its z and leaves
        // the other two coordinates as the template has them.
        finishTemplate->SetPosition({3, 1, 0});
        w.global->FinishLine = finishTemplate;
    }

    // Returns the live chunks in root order, the starting chunk included. Templates are not among
    // them, so the size is the track's length in chunks.
    std::vector<SceneObject*> Chunks() const {
        std::vector<SceneObject*> out;
        for (SceneObject* r : engine.scene.Roots())
            if (r->Get<LevelSpawner>() && !r->IsDestroyed()) out.push_back(r);
        return out;
    }
    std::vector<SceneObject*> Finishes() const { return engine.scene.FindAllByTag("FinishLine"); }

    SceneObject* finishTemplate = nullptr;
};

struct ChunkCase {
    int storedLevel;
    int chunks;
};
// GoogleTest calls this to print the parameter, so a failure reads "level 5 -> 8" instead of a
// dump of raw bytes.
void PrintTo(const ChunkCase& c, std::ostream* os) { *os << "level " << c.storedLevel << " -> " << c.chunks; }

// The fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class ChunkCountTest : public GlobalTest, public ::testing::WithParamInterface<ChunkCase> {};

TEST_P(ChunkCountTest, TrackLengthFollowsTheStoredLevel) {
    // The level must be in the store before the first frame, because Global reads it at start-up
    // to decide how many chunks to lay.
    engine.settings->Write(StoredKeys::CurrentLevel, GetParam().storedLevel);
    BuildTrack();
    Frames(1);
    EXPECT_EQ(static_cast<int>(Chunks().size()), GetParam().chunks);
    EXPECT_EQ(Finishes().size(), 1u);
}

// The values sit on both sides of the steps: 4 and 5, 14 and 15, 19 and 20, 29 and 30. From level
// 30 on the length stays at 15, and the INT_MIN and INT_MAX cases check that the extremes fall
// into the first and last bands.
INSTANTIATE_TEST_SUITE_P(StoredLevels, ChunkCountTest,
                         ::testing::Values(ChunkCase{1, 6}, ChunkCase{4, 6}, ChunkCase{5, 8}, ChunkCase{14, 10},
                                           ChunkCase{15, 11}, ChunkCase{19, 11}, ChunkCase{20, 12},
                                           ChunkCase{29, 12}, ChunkCase{30, 15}, ChunkCase{1000, 15},
                                           // The level is at least 1: a stored 0 or below plays level 1.
                                           ChunkCase{0, 6}, ChunkCase{-4, 6}, ChunkCase{INT_MIN, 6},
                                           ChunkCase{INT_MAX, 15}));

TEST_F(GlobalTest, AnEmptyStoreStartsLevelOneWithSixChunks) {
    BuildTrack();
    Frames(1);
    EXPECT_EQ(Chunks().size(), 6u);
    EXPECT_EQ(w.Text(w.global->CurrentLvl.Get()), "1");
    EXPECT_EQ(w.Text(w.global->CurrentLvlMainMenu.Get()), "LEVEL : 1");
    EXPECT_EQ(analytics.gameStarted, std::vector<std::string>{"1"});
}

TEST_F(GlobalTest, StartUpFillsLabelsAndRemembersRestValues) {
    engine.settings->Write(StoredKeys::CurrentLevel, 12);
    engine.settings->Write(StoredKeys::CoinsSaved, 345);
    // Both scores are given odd values before start-up, so the test can tell which of them it
    // resets: the current score goes to 0 and the target stays.
    Global::CurrentScore = 77;
    Global::TargetScore = 9;
    BuildLevel();
    Frames(1);
    EXPECT_EQ(w.Text(w.global->CurrentLvl.Get()), "12");
    EXPECT_EQ(w.Text(w.global->CurrentLvlMainMenu.Get()), "LEVEL : 12");
    EXPECT_EQ(analytics.gameStarted, std::vector<std::string>{"12"});
    EXPECT_EQ(w.Text(w.coinObj->Child(0)), "345");
    EXPECT_EQ(w.Text(w.coinObjMainMenu->Child(0)), "345");
    EXPECT_EQ(Global::CurrentScore, 0);
    EXPECT_EQ(Global::TargetScore, 9) << "start-up never resets the target score";
    EXPECT_EQ(w.global->PlayerAnimator.Get(), w.animator);
    EXPECT_EQ(w.global->DefaultPlayerZPosition, 5);
    // Level 12 falls in the band that ends at 14, whose track is 10 chunks long.
    EXPECT_EQ(w.global->NumberOfLevelPrefabsToSpawn, 10);
}

TEST_F(GlobalTest, AStoredLevelBelowOneShowsAndReportsLevelOne) {
    engine.settings->Write(StoredKeys::CurrentLevel, -5);
    BuildLevel();
    Frames(1);
    EXPECT_EQ(w.Text(w.global->CurrentLvl.Get()), "1");
    EXPECT_EQ(w.Text(w.global->CurrentLvlMainMenu.Get()), "LEVEL : 1");
    EXPECT_EQ(analytics.gameStarted, std::vector<std::string>{"1"});
    EXPECT_EQ(engine.settings->Read(StoredKeys::CurrentLevel, 1), -5) << "reading changes nothing stored";
}

TEST_F(GlobalTest, ConsecutiveChunksNeverShareATemplateAndTheFirstIsNeverTemplateZero) {
    engine.settings->Write(StoredKeys::CurrentLevel, 30);
    for (uint64_t seed = 1; seed <= 25; ++seed) {
        // Seeding has to come before the scene is loaded, since the templates are drawn while the
        // new Global starts up. Each seed gets a freshly built track.
        engine.random.Seed(seed);
        engine.RegisterScene("Track", [this](Engine&) { BuildTrack(3); });
        engine.LoadSceneNow("Track");
        Frames(1);
        std::vector<std::string> names;
        for (SceneObject* c : Chunks())
            if (c->name != "FirstChunk") names.push_back(c->name);
        // Level 30 makes 15 chunks; without the one already in the scene, 14 drawn ones remain to
        // be compared.
        ASSERT_EQ(names.size(), 14u);
        EXPECT_NE(names.front(), "Chunk0") << "seed " << seed;
        for (size_t i = 1; i < names.size(); ++i) EXPECT_NE(names[i], names[i - 1]) << "seed " << seed;
    }
}

TEST_F(GlobalTest, ChunksJoinEndToEndAndTheFinishStandsHalfTheLastSpanBeyond) {
    BuildTrack();
    Frames(1);
    // Chunks are created one per request, so root order is track order.
    std::vector<SceneObject*> chunks = Chunks();
    ASSERT_EQ(chunks.size(), 6u);
    for (size_t i = 1; i < chunks.size(); ++i) {
        // The near marker of a chunk lies on the far marker of the one before. For example, the
        // first chunk ends at z = 10; a Chunk1, whose near marker is at local -10, must then stand
        // at z = 20 and end at 30.
        EXPECT_NEAR(chunks[i]->Child(0)->Position().z, chunks[i - 1]->Child(1)->Position().z, 1e-3f);
        EXPECT_EQ(chunks[i]->Position().x, 0);
        EXPECT_EQ(chunks[i]->Position().y, 0);
    }
    SceneObject* last = chunks.back();
    const float farZ = last->Child(1)->Position().z;
    const float span = farZ - last->Child(0)->Position().z;
    ASSERT_EQ(Finishes().size(), 1u);
    SceneObject* finish = Finishes().front();
    // If the last chunk ran from z = 10 to 30, its span would be 20 and the finish would stand at
    // 30 + 10 = 40.
    EXPECT_NEAR(finish->Position().z, farZ + span * 0.5f, 1e-3f);
    EXPECT_EQ(finish->Position().x, 3);
    EXPECT_EQ(finish->Position().y, 1);
    // The 5 is the z at which the fixture places the character, and distance is counted from
    // there.
    EXPECT_NEAR(w.global->DistanceToTravel, finish->Position().z - 5.0f, 1e-3f);
}

TEST_F(GlobalTest, DistanceIsMeasuredFromWhereTheCharacterStandsWhenTheFinishIsPlaced) {
    BuildLevel();
    w.global->FinishLine = S().CreateTemplate("Finish");
    Frames(1);
    // Set after the first frame because start-up computes this count itself. With it at 1, the
    // single SpawnNewLevel call below places the finish.
    w.global->NumberOfLevelPrefabsToSpawn = 1;
    w.player->SetPosition({0, 0, 40});
    SceneObject* lvl = S().Create("Chunk");
    S().Create("Near", lvl)->SetLocalPosition({0, 0, 100});
    S().Create("Far", lvl)->SetLocalPosition({0, 0, 120});
    w.global->SpawnNewLevel(lvl);
    // The markers at 100 and 120 give a span of 20, so the finish stands at 130. The character was
    // moved to 40, which leaves 90; measuring from its starting z of 5 would give 125.
    EXPECT_NEAR(w.global->DistanceToTravel, 130.0f - 40.0f, 1e-3f);
}

// With one template the rule against repeating the previous chunk cannot be met, so a redraw until
// the template differs would never end. The track must still reach its full six chunks.
TEST_F(GlobalTest, ASingleChunkTemplateRepeatsInsteadOfDrawingForever) {
    BuildTrack(1);
    Frames(1);
    EXPECT_EQ(Chunks().size(), 6u);
    EXPECT_EQ(Finishes().size(), 1u);
}

TEST_F(GlobalTest, NoChunkTemplateEndsTheTrackAtTheFirstChunk) {
    BuildTrack(0);
    Frames(1);
    EXPECT_EQ(Chunks().size(), 1u);
    EXPECT_EQ(Finishes().size(), 1u);
}

TEST_F(GlobalTest, StartGameSetsSpeedFromTheLevelAndReleasesTheRun) {
    BuildLevel();
    Frames(1);
    w.global->StartGame();
    const auto* pc = w.player->Get<PlayerController>();
    // Speed is 26 plus a third of the level, so level 1 runs at 26 1/3. The RunFactor of 79/45
    // checked next is that speed divided by 15.
    EXPECT_NEAR(pc->Zspeed, 26.0f + 1.0f / 3.0f, 1e-5f);
    EXPECT_NEAR(w.animator->GetFloat("RunFactor"), 79.0f / 45.0f, 1e-5f);
    EXPECT_EQ(w.animator->GetInteger("CharAnimStat"), 1);
    EXPECT_FALSE(Global::GameStop);
    EXPECT_TRUE(w.follow->Enabled());
    EXPECT_FALSE(w.mainMenu->ActiveSelf());
    EXPECT_TRUE(w.inGame->ActiveSelf());
}

TEST_F(GlobalTest, StartGameReadsTheLevelAgain) {
    BuildLevel();
    Frames(1);
    struct Case {
        int level;
        float speed;
    };
    // Levels below 1 play level 1; from level 100 on the speed stays at level 100's,
    // 59 1/3, at which a fixed step of 0.02 s moves 1.19 m and cannot skip the finish.
    for (Case c : {Case{3, 27}, Case{30, 36}, Case{-5, 26 + 1 / 3.0f}, Case{0, 26 + 1 / 3.0f},
                   Case{99, 59}, Case{100, 59 + 1 / 3.0f}, Case{101, 59 + 1 / 3.0f}, Case{10000, 59 + 1 / 3.0f},
                   Case{INT_MAX, 59 + 1 / 3.0f}}) {
        // No frame runs between the cases, so a changed speed can come from nothing but StartGame
        // reading the store itself. Level 3 gives 26 + 1 = 27 and level 30 gives 26 + 10 = 36.
        engine.settings->Write(StoredKeys::CurrentLevel, c.level);
        w.global->StartGame();
        EXPECT_NEAR(w.player->Get<PlayerController>()->Zspeed, c.speed, 1e-4f) << "level " << c.level;
    }
}

class ProgressBarTest : public GlobalTest {
protected:
    void SetUp() override {
        BuildLevel();
        Frames(1);
        // No track is built here, so the distance is set by hand, after start-up. At a length of
        // 100, the character's way beyond its starting z reads as a percentage.
        w.global->DistanceToTravel = 100;
        bar = w.progress->Get<Slider>();
    }
    // The offset of 5 is the character's starting z: fraction 0.9 puts it at z = 95.
    void PlaceAtFraction(float f) { w.player->SetPosition({0, 0, 5 + 100 * f}); }
    Slider* bar = nullptr;
};

TEST_F(ProgressBarTest, FollowsTheRunAtATenthOfItsLengthPerSecond) {
    bar->SetValue(0.2f);
    PlaceAtFraction(0.9f);
    // The gap from 0.2 to 0.9 takes 7 s at 0.1 per second. After 6.9 s the bar is at about 0.89,
    // and the 0.2 s further down carries it to the target, where it must stop.
    Seconds(6.9);
    EXPECT_LT(bar->Value(), 0.9f - 1e-3f);
    EXPECT_NEAR(bar->Value(), 0.2f + 0.1f * 6.9f, 2e-3f);
    Seconds(0.2);
    EXPECT_NEAR(bar->Value(), 0.9f, 1e-4f);
}

TEST_F(ProgressBarTest, StaysStillOutsideTheTrackAndBeforeTheFinishExists) {
    bar->SetValue(0.5f);
    // The two ends, 0 and 1, count as outside the track, so the bar moves only for fractions
    // strictly between them.
    for (float f : {-0.1f, 0.0f, 1.0f, 1.5f}) {
        PlaceAtFraction(f);
        Frames(10);
        EXPECT_EQ(bar->Value(), 0.5f) << "fraction " << f;
    }
    // A distance of 0 stands for a track whose finish is not placed yet. The character is well
    // inside the usual range, so the distance alone must hold the bar still.
    w.global->DistanceToTravel = 0;
    PlaceAtFraction(0.3f);
    Frames(10);
    EXPECT_EQ(bar->Value(), 0.5f);
}

TEST_F(GlobalTest, ScoreCountsUpToTheTargetThenClearsTheFlag) {
    BuildLevel();
    Frames(1);
    Global::CurrentScore = 12;
    Global::TargetScore = 120;
    w.global->UpdateScore = true;
    int frames = 0;
    // The frame limit keeps a count-up that never arrives from looping forever; the expected run
    // is about 54 frames.
    while (Global::CurrentScore != 120 && frames < 200) {
        Frames(1);
        ++frames;
        // 120 points a second over 1/60 s frames is 2 a frame: 14, 16, ... up to 120.
        EXPECT_EQ(w.Text(w.score), std::to_string(std::min(12 + 2 * frames, 120))) << "frame " << frames;
        if (frames == 30) {
            EXPECT_NEAR(Global::CurrentScore, 12 + 120 * 0.5f, 0.01f);
        }
    }
    EXPECT_NEAR(frames, 54, 1) << "108 points at 120 per second take 0.9 s";
    EXPECT_EQ(w.Text(w.score), "120");
    // Reaching the target and clearing the flag are two separate frames: the one that arrives
    // leaves the flag up, and the next finds nothing left to add and lowers it. That clearing
    // frame still logs a line, the one after it does not.
    EXPECT_TRUE(w.global->UpdateScore);
    const int lines = log.Count("UpdateScore");
    Frames(1);
    EXPECT_FALSE(w.global->UpdateScore);
    EXPECT_EQ(log.Count("UpdateScore"), lines + 1);
    Frames(1);
    EXPECT_EQ(log.Count("UpdateScore"), lines + 1);
}

TEST_F(GlobalTest, BoxCountPulseAddsToTheScoreAndShowsTheTowerSize) {
    BuildLevel();
    Frames(1);
    AddTowerBox({0, 1, 5});
    AddTowerBox({0, 2, 5});
    w.global->ResetNumber();
    EXPECT_EQ(Global::CurrentScore, 1);
    EXPECT_EQ(w.Text(w.score), "1");
    EXPECT_EQ(w.Text(w.boxNumber), "2");
    // Three boxes knocked off at once: three overlapping pulses.
    Global::CurrentScore = 2.5f;
    // Each call adds one point at once, without waiting for its animation: 2.5 + 3 = 5.5.
    for (int i = 0; i < 3; ++i) w.global->ResetNumber();
    EXPECT_EQ(Global::CurrentScore, 5.5f);
    EXPECT_EQ(w.Text(w.score), "5.5");

    Seconds(0.18);
    // The pulse is caught while enlarged, above the rest scale of 2. Half a second later scale and
    // colour must be back at the values the fixture gave the label, however many pulses
    // overlapped.
    EXPECT_GT(w.boxNumber->LocalScale().y, 2.2f);
    Seconds(0.5);
    EXPECT_NEAR(w.boxNumber->LocalScale().y, 2.0f, 1e-4f);
    const Color rest(0.1f, 0.2f, 0.3f, 1);
    EXPECT_NEAR(w.boxNumber->Get<TextLabel>()->color.r, rest.r, 1e-4f);
    EXPECT_NEAR(w.boxNumber->Get<TextLabel>()->color.b, rest.b, 1e-4f);
}

TEST_F(GlobalTest, WarningFlashesAndFadesOut) {
    BuildLevel();
    Frames(1);
    Image* img = w.warning->Get<Image>();
    w.global->animatewarning();
    // The image starts at alpha 0, so this first check proves that the flash happened before the
    // second one confirms the fade.
    Seconds(0.28);
    EXPECT_GT(img->Alpha(), 0.15f);
    Seconds(0.5);
    EXPECT_NEAR(img->Alpha(), 0.0f, 1e-4f);
}

TEST_F(GlobalTest, TapToContinueTriesAnInterstitialAndReloadsTheScene) {
    int builds = 0;
    // The scene is registered under the name that TapToContinue loads, so counting the builds
    // counts the reloads. BuildLevel also refreshes w, which is why w.global can be used again
    // after a reload.
    engine.RegisterScene("SampleScene", [&](Engine&) {
        ++builds;
        BuildLevel();
        S().Create("Ads")->Add<AdsManager>();
    });
    engine.LoadSceneNow("SampleScene");
    Frames(1);
    // Discards the calls recorded while the scene started up, leaving just those that
    // TapToContinue causes.
    ads.ClearCalls();
    Global::GameStop = true;
    w.global->TapToContinue();
    EXPECT_EQ(ads.Count("LoadInterstitial"), 1) << "nothing ready: one is requested";
    // The reload happens in the following frame, not inside TapToContinue, so the old level's
    // pointers hold until here and are replaced afterwards.
    Frames(1);
    EXPECT_EQ(builds, 2);
    ads.interstitialReady = true;
    Frames(1);
    w.global->TapToContinue();
    EXPECT_EQ(ads.Count("ShowInterstitial"), 1);
}

TEST_F(GlobalTest, ARestartAfterAGameOverKeepsTheLevelAndItsTrack) {
    engine.settings->Write(StoredKeys::CurrentLevel, 5);
    engine.RegisterScene("SampleScene", [&](Engine&) { BuildTrack(); });
    engine.LoadSceneNow("SampleScene");
    Frames(1);
    ASSERT_EQ(Chunks().size(), 8u);
    w.global->TapToContinue();
    Frames(2);
    EXPECT_EQ(Chunks().size(), 8u);
    w.global->StartGame();
    // The level is still 5 after the restart, so the speed is 26 + 5/3; moving on to level 6 would
    // have given 28.
    EXPECT_NEAR(w.player->Get<PlayerController>()->Zspeed, 26.0f + 5.0f / 3.0f, 1e-4f);
}

}  // namespace
