// How the window routes presses: ads first, then the pause control and the
// pause screen, then the game (the engine's input feed).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/Engine.h"
#include "platform/SceneObject.h"
#include "platform/Ui.h"
#include "platform/services/LocalAdsSdk.h"
#include "render/Overlays.h"
#include "render/PressRouter.h"

namespace {

const Vec2 kScreen{720, 1280};
// The pause control sits 300 reference pixels left of and 470 above the centre
// of a 720 x 1280 window: at (60, 1110), 84 pixels across.
const Vec2 kOnPause{60, 1110};
// Clear of both the pause control and the strip at the bottom where the banner test taps.
const Vec2 kInPlay{360, 400};

// Sets up a HUD with a pause control, a local ads SDK and a router. Tests send pointer events
// through the router and then read the engine's feed to see what got past the ads and the pause.
// GoogleTest builds a new fixture for each test, so no pause or ad carries over.
class PressRouterTest : public ::testing::Test {
protected:
    PressRouterTest() {
        engine.screenSize = kScreen;
        hud = engine.scene.Create("hud");
        hud->Add<Canvas>();
        pause = engine.scene.Create("pause", hud);
        pause->SetLocalPosition({-300, 470, 0});
        pause->Add<PauseButton>()->size = {84, 84};
        engine.Frame(1.0f / 60);  // lays the canvas out

        LocalAdsSdk::Config c;
        // Loads take this long to finish; the tests pump with 1 after a load, which is past it.
        c.latency = 0.5f;
        ads = std::make_unique<LocalAdsSdk>(c);
        ads->Init("key", {"banner", "interstitial"});
        ads->Pump(0);
    }
    void Down(Vec2 p) { router.Route({PointerEvent::Kind::Down, p}, engine, ads.get(), kScreen); }
    void Move(Vec2 p) { router.Route({PointerEvent::Kind::Move, p}, engine, ads.get(), kScreen); }
    void Up(Vec2 p) { router.Route({PointerEvent::Kind::Up, p}, engine, ads.get(), kScreen); }
    void Tap(Vec2 p) {
        Down(p);
        Up(p);
    }
    // What the game saw of the last frame's input.
    void TakeEdges() {
        // Edges stay set in the feed until something clears them, and here no game does. Copying
        // and clearing them makes the next check depend only on the presses that follow, so call
        // this between taps that are judged separately.
        pressed = engine.feed.pressEdge;
        released = engine.feed.releaseEdge;
        engine.feed.pressEdge = engine.feed.releaseEdge = false;
    }
    // A failed ASSERT in here returns from this helper only; the calling test carries on and is
    // still reported as failed.
    void ShowInterstitial() {
        ads->LoadInterstitial();
        ads->Pump(1);
        ASSERT_TRUE(ads->IsInterstitialReady());
        ads->ShowInterstitial();
        ads->Pump(1.1);
        ASSERT_TRUE(ads->InterstitialShowing());
    }
    // Drops the rectangle, for tests that only ask whether the control is there.
    bool Offered() {
        UiRect r;
        return router.PauseControl(engine.scene, ads.get(), kScreen, r);
    }

    Engine engine;
    SceneObject* hud;
    SceneObject* pause;
    std::unique_ptr<LocalAdsSdk> ads;
    PressRouter router;
    bool pressed = false, released = false;
};

TEST_F(PressRouterTest, APressInPlayAndItsDragReachTheGame) {
    Down(kInPlay);
    EXPECT_TRUE(engine.feed.down);
    Move({500, 420});
    EXPECT_EQ(engine.feed.position, Vec2(500, 420));
    Up({510, 430});
    // Up has already cleared down, yet the press edge is still waiting: a tap that begins and ends
    // between two frames is not lost.
    TakeEdges();
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(released);
    EXPECT_FALSE(engine.feed.down);
    EXPECT_EQ(engine.feed.position, Vec2(510, 430));
}

TEST_F(PressRouterTest, PressesOnAnInterstitialNeverReachTheGameAndItsCloseControlClosesIt) {
    ShowInterstitial();
    EXPECT_FALSE(Offered()) << "no pause control while the interstitial is up";
    // The whole gesture belongs to the ad, so neither the edges nor the position may change in the
    // feed.
    Down(kInPlay);
    Move({600, 900});
    Up({600, 900});
    TakeEdges();
    EXPECT_FALSE(pressed);
    EXPECT_FALSE(released);
    EXPECT_FALSE(engine.feed.down);
    EXPECT_NE(engine.feed.position, Vec2(600, 900)) << "the drag on the ad moved the game's pointer";
    Tap(kOnPause);  // where the pause control would be: the ad's
    EXPECT_FALSE(router.Paused());
    const ScreenRect close = overlays::CloseButtonRect(kScreen);
    Tap({(close.x0 + close.x1) * 0.5f, (close.y0 + close.y1) * 0.5f});
    EXPECT_FALSE(ads->InterstitialShowing());
    // By the end of the tap the ad is gone, so this also catches a release that slips through
    // after the press closed it.
    TakeEdges();
    EXPECT_FALSE(pressed) << "the press that closed the ad reached the game";
    Tap(kInPlay);
    TakeEdges();
    EXPECT_TRUE(pressed) << "after the ad, presses are the game's again";
}

TEST_F(PressRouterTest, APressOnTheBannerStaysWithTheBanner) {
    ads->LoadBanner(BannerSize::Standard, BannerPosition::Bottom);
    ads->Pump(1);
    ASSERT_TRUE(ads->BannerVisible());
    // Screen y grows upward from the bottom edge: 30 lands on the banner and 300 lies above it.
    Tap({360, 30});
    TakeEdges();
    EXPECT_FALSE(pressed);
    Tap({360, 300});
    TakeEdges();
    EXPECT_TRUE(pressed);
}

TEST_F(PressRouterTest, ThePauseControlPausesAndAPressAnywhereResumes) {
    EXPECT_TRUE(Offered());
    Down(kOnPause);
    // The pause starts on the press itself, before the release.
    EXPECT_TRUE(router.Paused());
    // Drags off the control and lets go in the play area. The gesture stays with the router that
    // took its press, so the game must not see a release without a press.
    Move(kInPlay);
    Up(kInPlay);
    TakeEdges();
    EXPECT_FALSE(pressed) << "the game saw the press on the pause control";
    EXPECT_FALSE(released);
    EXPECT_FALSE(Offered()) << "while paused the pause screen is the control";
    Tap(kInPlay);
    EXPECT_FALSE(router.Paused());
    TakeEdges();
    EXPECT_FALSE(pressed) << "the press that resumed reached the game";
    // Only the press that resumes is swallowed; the next one is an ordinary press in play.
    Tap(kInPlay);
    TakeEdges();
    EXPECT_TRUE(pressed);
}

// Hears which cues the presses played.
struct HeardCues : ISound {
    std::vector<SoundCue> cues;
    void Play(SoundCue cue, int) override { cues.push_back(cue); }
};

TEST_F(PressRouterTest, ThePauseControlClicksAndAPressInPlayDoesNot) {
    HeardCues heard;
    engine.sound = &heard;
    Tap(kInPlay);
    EXPECT_TRUE(heard.cues.empty()) << "a press in play clicked";
    Tap(kOnPause);
    ASSERT_TRUE(router.Paused());
    ASSERT_EQ(heard.cues.size(), 1u);
    EXPECT_EQ(heard.cues[0], SoundCue::ButtonPressed);
    // The engine is a fixture member and outlives heard, so its pointer must be cleared before
    // heard goes out of scope.
    engine.sound = nullptr;
}

TEST_F(PressRouterTest, PausingFromTheKeyIsRefusedWhileAnInterstitialIsUp) {
    EXPECT_TRUE(router.TogglePause(engine.scene, ads.get()));
    EXPECT_TRUE(router.Paused());
    // The result says whether the request was accepted, not whether the run is now paused: this
    // call returns true and leaves it running.
    EXPECT_TRUE(router.TogglePause(engine.scene, ads.get()));
    EXPECT_FALSE(router.Paused());
    ShowInterstitial();
    EXPECT_FALSE(router.TogglePause(engine.scene, ads.get()));
    EXPECT_FALSE(router.Paused());
}

TEST_F(PressRouterTest, AnAdThatComesUpEndsThePauseSoPausedIsNeverDrawnOverIt) {
    ASSERT_TRUE(router.TogglePause(engine.scene, ads.get()));
    ShowInterstitial();
    // The ad came up without any event passing through the router, which is handed the ads on each
    // call. Settle is where it learns of the ad and drops the pause.
    router.Settle(ads.get());
    EXPECT_FALSE(router.Paused());
}

TEST_F(PressRouterTest, ThePauseControlIsOfferedOnlyWhileItsObjectIsShownUnderACanvas) {
    pause->SetActive(false);
    EXPECT_FALSE(Offered());
    Tap(kOnPause);
    EXPECT_FALSE(router.Paused());
    TakeEdges();
    EXPECT_TRUE(pressed) << "with no control there, the press is the game's";
    pause->SetActive(true);
    // The control's own object stays active here; switching off the canvas above it is enough to
    // withdraw it.
    hud->Get<Canvas>()->SetEnabled(false);
    EXPECT_FALSE(Offered());
    hud->Get<Canvas>()->SetEnabled(true);
    UiRect r;
    ASSERT_TRUE(router.PauseControl(engine.scene, ads.get(), kScreen, r));
    // Half of 84 is 42, so around (60, 1110) the control spans x from 18 to 102 and y from 1068 to
    // 1152.
    EXPECT_NEAR(r.x0, 60 - 42, 1e-3f);
    EXPECT_NEAR(r.y1, 1110 + 42, 1e-3f);
}

TEST_F(PressRouterTest, PausingFromTheKeyIsRefusedWhereTheRunOffersNoPauseControl) {
    pause->SetActive(false);  // the menu: the run's HUD is not up
    EXPECT_FALSE(router.TogglePause(engine.scene, ads.get()));
    EXPECT_FALSE(router.Paused());
    pause->SetActive(true);
    // A layer drawn over the HUD (the finish, the result, the game over) takes the pause away.
    SceneObject* over = engine.scene.Create("over");
    over->Add<Canvas>()->sortOrder = 3;
    engine.Frame(1.0f / 60);
    EXPECT_FALSE(Offered());
    EXPECT_FALSE(router.TogglePause(engine.scene, ads.get()));
    // Focus loss pauses only where the pause control is on offer, the same condition that
    // TogglePause obeys.
    router.LoseFocus(engine, ads.get());
    EXPECT_FALSE(router.Paused()) << "losing the focus over a still screen paused it";
    Tap(kOnPause);
    EXPECT_FALSE(router.Paused());
    TakeEdges();
    EXPECT_TRUE(pressed) << "the press on a still screen is the game's";
    // Hiding the layer is enough to bring the control back; the HUD under it was never changed.
    over->SetActive(false);
    EXPECT_TRUE(Offered());
    EXPECT_TRUE(router.TogglePause(engine.scene, ads.get()));
}

// A press that came in after the last frame and before the focus went would
// otherwise wait in the feed through the pause and act on the next screen.
TEST_F(PressRouterTest, APressTheGameHasNotSeenIsDroppedWhenTheFocusGoes) {
    Down(kInPlay);
    router.LoseFocus(engine, ads.get());
    // No frame ran after the press, so the game never saw it. Both edges go, since a release alone
    // would end a press the game does not know about.
    EXPECT_FALSE(engine.feed.pressEdge);
    EXPECT_FALSE(engine.feed.releaseEdge);
    EXPECT_FALSE(engine.feed.down);
}

TEST_F(PressRouterTest, LosingFocusDuringTheRunPausesUntilAPress) {
    Down(kInPlay);
    router.LoseFocus(engine, ads.get());
    EXPECT_FALSE(engine.feed.down);
    EXPECT_TRUE(router.Paused());
    // Clears whatever the focus loss left behind, so the last check sees the resuming tap alone.
    TakeEdges();
    // The focus comes back: nothing happens until the player presses.
    EXPECT_TRUE(router.Paused());
    Tap(kInPlay);
    EXPECT_FALSE(router.Paused());
    TakeEdges();
    EXPECT_FALSE(pressed) << "the press that resumed reached the game";
}

TEST_F(PressRouterTest, LosingFocusLetsGoOfTheGamesPress) {
    Down(kInPlay);
    ASSERT_TRUE(engine.feed.down);
    engine.Frame(1.0f / 60);  // the game has the press
    // Here a frame has run and the game is holding the press, so it is owed a release edge.
    // Dropping the press silently, as for one it never saw, would leave it held.
    router.Forget(engine);
    EXPECT_FALSE(engine.feed.down);
    TakeEdges();
    EXPECT_TRUE(released);
}

}  // namespace
