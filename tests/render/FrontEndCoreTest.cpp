// The front-end core that the desktop window and the browser page share: what
// one displayed frame steps and composes, in which order, what a full-screen
// ad leaves of the frame, and where the render quality starts and is kept.
// Real engine, scene, ads stand-in, store and font; nothing is drawn (no GL
// context is needed to compose a frame).
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "TestFont.h"
#include "app/GameStateHash.h"
#include "platform/Engine.h"
#include "platform/SceneObject.h"
#include "platform/Settings.h"
#include "platform/Ui.h"
#include "platform/services/LocalAdsSdk.h"
#include "render/FrontEndCore.h"
#include "render/Overlays.h"
#include "render/RenderQuality.h"
#include "render/RenderTestScene.h"
#include "render/UiDraw.h"

namespace {

const Vec2 kScreen{720, 1280};

class LogLines : public ILogSink {
public:
    void Write(std::string_view line) override { lines.emplace_back(line); }
    int Count(const std::string& part) const {
        int n = 0;
        for (const auto& l : lines) n += l.find(part) != std::string::npos;
        return n;
    }
    std::vector<std::string> lines;
};

class FrontEndCoreTest : public ::testing::Test {
protected:
    FrontEndCoreTest() {
        // The level comes from the store here, not from the environment.
        unsetenv(kQualityEnvironment);
        engine.screenSize = kScreen;
        engine.log.AddSink(&log);
        scene = BuildRenderScene(engine, 3, 1);
        // The pause control the scene offers, on the scene's canvas.
        SceneObject* pause = engine.scene.Create("pause", scene.canvas);
        pause->SetLocalPosition({-300, 470, 0});
        pause->Add<PauseButton>()->size = {84, 84};

        LocalAdsSdk::Config c;
        c.latency = 0.5f;
        ads = std::make_unique<LocalAdsSdk>(c);
        ads->Init("key", {"banner", "interstitial", "rewardedvideo"});
        ads->Pump(0);
        engine.ads = ads.get();
        engine.Frame(1.0f / 60);  // lays the canvas out

        std::string error;
        EXPECT_TRUE(core.LoadFont(error)) << error;
        core.ChooseQuality(true, false);
        steps.before = [this](Engine&, float) { calls.push_back("before"); };
        steps.after = [this](Engine&) { calls.push_back("after"); };
    }
    ~FrontEndCoreTest() override { engine.log.RemoveSink(&log); }

    void ShowFullScreenAd(bool rewarded) {
        if (rewarded) {
            ads->Pump(1);
            ASSERT_TRUE(ads->IsRewardedVideoAvailable());
            ads->ShowRewardedVideo();
        } else {
            ads->LoadInterstitial();
            ads->Pump(1);
            ASSERT_TRUE(ads->IsInterstitialReady());
            ads->ShowInterstitial();
        }
        ads->Pump(1.1);
        ASSERT_TRUE(FullScreenAdShowing(ads.get()));
    }
    // One displayed frame, as the platforms run it.
    bool Frame(float dt = 1.0f / 60) {
        const bool runs = core.Advance(dt, steps);
        core.Compose(kScreen, runs ? engine.time.deltaTime : 0.0f, status);
        return runs;
    }
    const FrameData& F() const { return core.LastFrame(); }
    size_t SceneInstances() const { return F().InstanceCount(); }

    Engine engine;
    LogLines log;
    RenderScene scene;
    std::unique_ptr<LocalAdsSdk> ads;
    FrontEndCore core{engine};
    FrontEndCore::Steps steps;
    std::vector<std::string> calls;
    std::string status;
};

TEST_F(FrontEndCoreTest, AFrameInPlayStepsTheGameThenComposesTheSceneUnderTheOverlays) {
    const long long before = engine.time.frameCount;
    ASSERT_TRUE(Frame());
    EXPECT_EQ(engine.time.frameCount, before + 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"before", "after"}));
    EXPECT_FALSE(F().sceneHidden);
    EXPECT_TRUE(F().camera.valid);
    EXPECT_GT(SceneInstances(), 0u);
    EXPECT_GT(F().screenUi.QuadCount(), 0) << "the scene's canvas";
    EXPECT_EQ(F().width, 720);
    EXPECT_EQ(F().height, 1280);

    // The overlays are the pause control the scene offers and nothing else.
    UiList expected;
    overlays::OverlayState state;
    state.ads = ads.get();
    state.pauseControl = true;
    UiRect rect;
    ASSERT_TRUE(PressRouter().PauseControl(engine.scene, ads.get(), kScreen, rect));
    state.pauseRect = rect;
    overlays::BuildAll(TestFont(), kScreen, state, expected);
    ASSERT_GT(expected.QuadCount(), 0);
    EXPECT_EQ(F().overlayUi.QuadCount(), expected.QuadCount());
}

// The status line comes last, over everything else, along the top.
TEST_F(FrontEndCoreTest, TheStatusLineIsComposedLastAlongTheTop) {
    Frame();
    const size_t without = F().overlayUi.vertices.size();
    status = "REPLAY 1x";
    Frame();
    const auto& v = F().overlayUi.vertices;
    ASSERT_GT(v.size(), without);
    for (size_t i = without; i < v.size(); ++i) EXPECT_GT(v[i].y, kScreen.y * 0.8f) << "vertex " << i;
}

struct AdCase {
    const char* name;
    bool rewarded;
};

class FrontEndCoreAdTest : public FrontEndCoreTest, public ::testing::WithParamInterface<AdCase> {};

TEST_P(FrontEndCoreAdTest, UnderAFullScreenAdNothingOfTheGameIsComposed) {
    Frame();
    ASSERT_GT(SceneInstances(), 0u);
    ShowFullScreenAd(GetParam().rewarded);
    engine.debug.enabled = true;  // the frame-rate line still shows over the ad
    Frame();
    EXPECT_TRUE(F().sceneHidden);
    EXPECT_FALSE(F().camera.valid);
    EXPECT_EQ(SceneInstances(), 0u);
    EXPECT_EQ(F().screenUi.QuadCount(), 0) << "the scene's canvas is under the ad";
    EXPECT_EQ(F().worldUi.QuadCount(), 0);
    EXPECT_EQ(F().figures, 0);

    // The overlays: the ad alone (no pause control under it), then the frame-rate line.
    UiList ad;
    overlays::BuildAds(ads.get(), TestFont(), kScreen, ad);
    ASSERT_GT(ad.QuadCount(), 0);
    ASSERT_GT(F().overlayUi.QuadCount(), ad.QuadCount());
    for (size_t i = 0; i < ad.vertices.size(); ++i) {
        ASSERT_EQ(F().overlayUi.vertices[i].x, ad.vertices[i].x) << "vertex " << i;
        ASSERT_EQ(F().overlayUi.vertices[i].y, ad.vertices[i].y) << "vertex " << i;
    }
    // The ad's backdrop hides the whole window: nothing could show through.
    EXPECT_EQ(ad.vertices[0].color[3], 255);
}

TEST_P(FrontEndCoreAdTest, TheSceneComesBackWhenTheAdEnds) {
    ShowFullScreenAd(GetParam().rewarded);
    Frame();
    ASSERT_TRUE(F().sceneHidden);
    if (GetParam().rewarded) {
        ads->Pump(1.1 + ads->GetConfig().rewardedDuration + 0.1);
    } else {
        ads->CloseInterstitial();
        ads->Pump(1.2);
    }
    ASSERT_FALSE(FullScreenAdShowing(ads.get()));
    Frame();
    EXPECT_FALSE(F().sceneHidden);
    EXPECT_GT(SceneInstances(), 0u);
    EXPECT_GT(F().screenUi.QuadCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Ads, FrontEndCoreAdTest,
                         ::testing::Values(AdCase{"Interstitial", false}, AdCase{"RewardedVideo", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrontEndCoreTest, APausedGameStandsStillAndTheHoldListenerHearsEachChangeOnce) {
    std::vector<bool> held;
    core.SetHoldListener([&](bool h) { held.push_back(h); });
    ASSERT_TRUE(Frame());
    core.TogglePause();
    const long long frames = engine.time.frameCount;
    calls.clear();
    EXPECT_FALSE(Frame());
    EXPECT_FALSE(Frame());
    EXPECT_EQ(engine.time.frameCount, frames);
    EXPECT_TRUE(calls.empty());
    // The pause screen is composed over the still scene, and the pause control is gone.
    EXPECT_FALSE(F().sceneHidden);
    EXPECT_GT(SceneInstances(), 0u);
    core.TogglePause();
    EXPECT_TRUE(Frame());
    EXPECT_EQ(engine.time.frameCount, frames + 1);
    EXPECT_EQ(held, (std::vector<bool>{true, false}));
}

TEST_F(FrontEndCoreTest, AFullScreenAdEndsThePauseAndPausingIsRefusedUnderIt) {
    core.TogglePause();
    ShowFullScreenAd(false);
    Frame();
    EXPECT_FALSE(core.Paused());
    core.TogglePause();
    Frame();
    EXPECT_FALSE(core.Paused());
}

TEST_F(FrontEndCoreTest, PlaybackRunsInPlaceOfTheEngineFrame) {
    float played = -1;
    steps.playback = [&](Engine&, float dt) { played = dt; };
    const long long frames = engine.time.frameCount;
    EXPECT_TRUE(Frame(0.02f));
    EXPECT_FLOAT_EQ(played, 0.02f);
    EXPECT_EQ(engine.time.frameCount, frames);
    EXPECT_TRUE(calls.empty());
}

TEST_F(FrontEndCoreTest, LosingFocusPausesTheApplicationOnceAndLetsGoOfTheHeldPress) {
    std::vector<bool> heard;
    engine.applicationPauseObserver = [&](bool p) { heard.push_back(p); };
    core.Route({PointerEvent::Kind::Down, {360, 400}}, kScreen);
    ASSERT_TRUE(engine.feed.down);
    EXPECT_TRUE(core.SetFocus(false));
    EXPECT_FALSE(core.SetFocus(false)) << "no change, nothing to do";
    EXPECT_FALSE(engine.feed.down);
    EXPECT_TRUE(core.Paused());
    EXPECT_FALSE(Frame());
    EXPECT_TRUE(core.SetFocus(true));
    // During the run the game waits for the player, as on a phone: a press resumes it.
    EXPECT_FALSE(Frame()) << "the run went on before the player pressed";
    core.Route({PointerEvent::Kind::Down, {360, 400}}, kScreen);
    core.Route({PointerEvent::Kind::Up, {360, 400}}, kScreen);
    EXPECT_FALSE(engine.feed.pressEdge) << "the press that resumed reached the game";
    EXPECT_TRUE(Frame());
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));
}

TEST_F(FrontEndCoreTest, FocusDuringPlaybackHoldsTheWindowButNotTheRecordedGame) {
    std::vector<bool> heard;
    engine.applicationPauseObserver = [&](bool p) { heard.push_back(p); };
    EXPECT_TRUE(core.SetFocus(false, false));
    EXPECT_TRUE(core.FocusPaused());
    EXPECT_TRUE(heard.empty());
}

// ---- render quality: where it starts and what is kept ----

struct QualityCase {
    const char* name;
    int fixed;           // the stored RenderQuality, kQualityAuto for none
    int settled;         // the stored settled level, -1 for none
    bool steadyPictures;
    bool automatic;      // the governor adapts
    int startLevel;
};

class FrontEndQualityTest : public FrontEndCoreTest, public ::testing::WithParamInterface<QualityCase> {};

TEST_P(FrontEndQualityTest, StartsWhereTheStoreAndThePicturesSay) {
    const QualityCase& c = GetParam();
    if (c.fixed != kQualityAuto) engine.settings->Write(kQualitySettingKey, c.fixed);
    if (c.settled != -1) engine.settings->Write(kSettledQualitySettingKey, c.settled);
    core.ChooseQuality(c.steadyPictures, false);
    EXPECT_EQ(core.Quality().Automatic(), c.automatic);
    EXPECT_EQ(core.Quality().Level(), c.startLevel);
}

INSTANTIATE_TEST_SUITE_P(
    Start, FrontEndQualityTest,
    ::testing::Values(QualityCase{"FirstStart", kQualityAuto, -1, false, true, kFirstStartQuality},
                      QualityCase{"SettledBefore", kQualityAuto, 5, false, true, 5},
                      QualityCase{"SettledAtTheBottom", kQualityAuto, 0, false, true, 0},
                      QualityCase{"SettledOneAboveTheBottom", kQualityAuto, 1, false, true, 1},
                      QualityCase{"SettledOutOfRange", kQualityAuto, 42, false, true, kFirstStartQuality},
                      QualityCase{"ScreenshotIgnoresTheSettledLevel", kQualityAuto, 1, true, false, kTopQuality},
                      QualityCase{"FixedLevelWins", 3, 0, false, false, 3},
                      QualityCase{"FixedLevelInAScreenshot", 4, 0, true, false, 4}),
    [](const auto& info) { return std::string(info.param.name); });

// Frames far over the budget until the governor steps down.
int StepDown(FrontEndCore& core) {
    for (int i = 0; i < 1000; ++i)
        if (core.JudgeFrame(0.2, 1.0 / 60)) return core.Quality().Level();
    return -1;
}

TEST_F(FrontEndCoreTest, EachChangeOfAnAdaptingLevelIsKeptAndTheNextStartBeginsThere) {
    engine.settings->Write(kSettledQualitySettingKey, 4);
    core.ChooseQuality(false, false);
    const int settled = StepDown(core);
    ASSERT_GE(settled, 0);
    ASSERT_LT(settled, 4);
    EXPECT_EQ(engine.settings->Read(kSettledQualitySettingKey, -1), settled);

    FrontEndCore next(engine);
    next.ChooseQuality(false, false);
    EXPECT_EQ(next.Quality().Level(), settled);
}

TEST_F(FrontEndCoreTest, AFirstStartKeepsItsLevelOnceAWindowOfFramesWasJudged) {
    core.ChooseQuality(false, false);
    ASSERT_EQ(core.Quality().Level(), kFirstStartQuality);
    // The warm-up frames are not judged: nothing is kept yet.
    for (int i = 0; i < QualityGovernor::kWarmUpFrames; ++i) core.JudgeFrame(0.2, 1.0 / 60);
    EXPECT_EQ(engine.settings->Read(kSettledQualitySettingKey, -1), -1);
    // Slow frames at the cheapest level: no change, but the level is where this display settles.
    for (int i = 0; i < QualityGovernor::kWindow; ++i) EXPECT_FALSE(core.JudgeFrame(0.2, 1.0 / 60));
    ASSERT_GT(core.Quality().LastMedian(), 0);
    EXPECT_EQ(engine.settings->Read(kSettledQualitySettingKey, -1), kFirstStartQuality);
}

TEST_F(FrontEndCoreTest, AFixedLevelIsNeverTakenForASettledOne) {
    engine.settings->Write(kQualitySettingKey, 6);
    core.ChooseQuality(false, false);
    EXPECT_EQ(StepDown(core), -1);
    EXPECT_EQ(engine.settings->Read(kSettledQualitySettingKey, -1), -1);
}

TEST_F(FrontEndCoreTest, TheSettledLevelIsNoPartOfTheGamesState) {
    const uint64_t hash = GameStateHash(engine);
    engine.settings->Write(kSettledQualitySettingKey, 1);
    EXPECT_EQ(GameStateHash(engine), hash);
    engine.settings->Write("CoinsSaved", 7);
    EXPECT_NE(GameStateHash(engine), hash) << "the stored progress is";
}

TEST_F(FrontEndCoreTest, TheLogHearsOnceHowManyFramesTheFirstSecondShowed) {
    for (int i = 0; i < 100; ++i) core.FrameShown(1.0 / 32, 0.01);
    ASSERT_EQ(log.Count("render: the first"), 1) << "once, after a second of frames";
    EXPECT_EQ(log.Count("showed 32 frames"), 1);
}

// On screen every 30 ms from the first frame (at 0, 0.03, ... 0.99 s: 34
// frames in the first second), however long the first frame's own work took
// (a second of shader compiles shows nothing).
TEST_F(FrontEndCoreTest, TheFirstSecondRunsFromTheFirstFrameOnScreen) {
    const double work = 0.01, spacing = 0.03;
    core.FrameShown(0.0001, 1.0);
    core.FrameShown(1.0 + spacing - work, work);  // its start waited for the first frame's work
    for (int i = 0; i < 32; ++i) core.FrameShown(spacing, work);
    EXPECT_EQ(log.Count("render: the first"), 0) << "0.99 s after the first frame the second is not over";
    core.FrameShown(spacing, work);
    ASSERT_EQ(log.Count("render: the first"), 1);
    EXPECT_EQ(log.Count("showed 34 frames"), 1);
}

}  // namespace
