// The ads manager against a recording SDK: one instance across reloads, the
// start-up calls, the show operations and the event handlers.
#include <gtest/gtest.h>

#include <algorithm>

#include "level/LevelFixture.h"

namespace {

// Registers the scene as a builder instead of building it once, so a later load of the same name
// runs it again and creates a second AdsManager beside the one that is kept. Tests read what the
// manager asked of the SDK from ads.calls.
class AdsManagerTest : public LevelFixture {
protected:
    void SetUp() override {
        engine.RegisterScene("SampleScene", [this](Engine&) {
            BuildLevel();
            SceneObject* o = S().Create("AdsManager");
            o->Add<AdsManager>()->AdsKey = "secret-app-key-123";
        });
        engine.LoadSceneNow("SampleScene");
        Frames(1);
        // Kept from the first load, so a test can tell after reloads whether the same object still
        // holds the instance.
        manager = AdsManager::instance.Get();
        ASSERT_NE(manager, nullptr);
    }

    // Skips objects already marked destroyed, so a duplicate that has removed itself is not
    // counted.
    int Managers() const {
        int n = 0;
        engine.scene.ForEachObject([&](SceneObject& o) { n += (o.Get<AdsManager>() && !o.IsDestroyed()) ? 1 : 0; });
        return n;
    }
    // Runs two frames after the request, so the new scene and its extra manager have had their
    // turn before a test counts them.
    void Reload() {
        engine.LoadScene("SampleScene");
        Frames(2);
    }

    AdsManager* manager = nullptr;
};

// Comparing the whole list fixes the order as well as the calls: the handlers are subscribed
// before the first load, so no load result can arrive unheard.
TEST_F(AdsManagerTest, StartUpInitialisesOnceAndRequestsABannerAndAnInterstitial) {
    EXPECT_EQ(ads.calls, (std::vector<std::string>{"Init", "Subscribe", "LoadBanner", "LoadInterstitial"}));
    EXPECT_EQ(ads.appKey, "secret-app-key-123");
    EXPECT_EQ(ads.adUnits, (std::vector<std::string>{"banner", "interstitial", "rewardedvideo"}));
    EXPECT_EQ(ads.bannerPosition, BannerPosition::Bottom);
    EXPECT_EQ(log.Count("ads --> Start() init with key "), 1);
    // Searches for the key without its ending, so a log line that shows it shortened after this
    // prefix fails too.
    for (const std::string& line : log.lines) EXPECT_EQ(line.find("secret-app-key"), std::string::npos) << line;
}

TEST_F(AdsManagerTest, ReloadsLeaveExactlyOneManagerWhoseStartUpRanOnce) {
    for (int i = 0; i < 3; ++i) Reload();
    EXPECT_EQ(Managers(), 1);
    EXPECT_EQ(AdsManager::instance.Get(), manager);
    EXPECT_EQ(ads.Count("Init"), 1);
    EXPECT_EQ(log.Count("ads --> Start() init with key "), 1);
    // One load from SetUp and three reloads, which proves that the scene really was rebuilt each
    // time.
    EXPECT_EQ(engine.SceneLoads(), 4);
}

// Registering the name again swaps the builder, so the next reload creates a manager with a
// different key. That copy writes the static appKey and then goes, while the Init count stays at
// 1.
TEST_F(AdsManagerTest, EveryCopyTakesItsKeyEvenTheOneThatRemovesItself) {
    engine.RegisterScene("SampleScene", [this](Engine&) {
        BuildLevel();
        S().Create("AdsManager")->Add<AdsManager>()->AdsKey = "second-key";
    });
    Reload();
    EXPECT_EQ(AdsManager::appKey, "second-key");
    EXPECT_EQ(Managers(), 1);
    EXPECT_EQ(ads.Count("Init"), 1);
}

// Not being ready turns a show into a request, not into a delayed show. Calling ads.events runs
// the manager's handler directly and leaves the SDK's own state alone, so the ready flag is set by
// hand as well.
TEST_F(AdsManagerTest, AnInterstitialIsShownWhenReadyAndRequestedWhenNot) {
    ads.ClearCalls();
    manager->showInterstitialAd();
    EXPECT_EQ(ads.calls, std::vector<std::string>{"LoadInterstitial"});
    ads.interstitialReady = true;
    ads.events.interstitialReady();
    manager->showInterstitialAd();
    EXPECT_EQ(ads.calls, (std::vector<std::string>{"LoadInterstitial", "ShowInterstitial"}));
}

// Opening and showing must stay silent; the request belongs to the closing, when the loaded ad has
// been used up.
TEST_F(AdsManagerTest, AClosedInterstitialIsFollowedAtOnceByARequest) {
    ads.ClearCalls();
    ads.events.interstitialOpened();
    ads.events.interstitialShowSucceeded();
    EXPECT_TRUE(ads.calls.empty());
    ads.events.interstitialClosed();
    EXPECT_EQ(ads.calls, std::vector<std::string>{"LoadInterstitial"});
}

// After a destroy there is nothing to display, so the same show call falls back to loading, again
// at the bottom.
TEST_F(AdsManagerTest, ADestroyedBannerIsRequestedAgain) {
    ads.events.bannerLoaded();
    EXPECT_TRUE(manager->IsBannerAvailable());
    EXPECT_EQ(log.Count("ads --> Callback: BannerAdLoadedEvent()"), 1);
    ads.ClearCalls();
    manager->showBannerAd();
    EXPECT_EQ(ads.calls, std::vector<std::string>{"DisplayBanner"});
    manager->destroyBannerAd();
    EXPECT_FALSE(manager->IsBannerAvailable());
    ads.ClearCalls();
    manager->showBannerAd();
    EXPECT_EQ(ads.calls, std::vector<std::string>{"LoadBanner"});
    EXPECT_EQ(ads.bannerPosition, BannerPosition::Bottom);
}

// A failed load must leave an already loaded banner available, and the handler must accept a null
// error as well as a filled one.
TEST_F(AdsManagerTest, ABannerFailureIsLoggedWithTheSdkTextAndChangesNothing) {
    ads.events.bannerLoaded();
    AdsError error{509, "No fill"};
    ads.events.bannerLoadFailed(&error);
    ads.events.bannerLoadFailed(nullptr);
    EXPECT_TRUE(manager->IsBannerAvailable());
    EXPECT_EQ(log.Count("ads --> Callback: BannerAdLoadFailedEvent() error: No fill"), 1);
    EXPECT_EQ(log.Count("ads --> Callback: BannerAdLoadFailedEvent() error: "), 1);
}

TEST_F(AdsManagerTest, RewardedShowsOnlyWhenTheSdkSaysSo) {
    ads.ClearCalls();
    manager->ShowOrvanelRewarded();
    EXPECT_TRUE(ads.calls.empty()) << "nothing available: nothing shown, nothing requested";
    ads.events.rewardedAvailabilityChanged(true);
    EXPECT_TRUE(manager->IsRewardedAvailable());
    ads.rewardedAvailable = true;
    manager->ShowOrvanelRewarded();
    EXPECT_EQ(ads.calls, std::vector<std::string>{"ShowRewardedVideo"});
    ads.events.rewardedAvailabilityChanged(false);
    EXPECT_FALSE(manager->IsRewardedAvailable());
}

// The calls are cleared before the pause, so the list holds just the two forwarded calls in their
// order.
TEST_F(AdsManagerTest, LogsTheBannerClickAndScreenAndPassesThePauseOn) {
    ads.events.bannerClicked();
    ads.events.bannerScreenPresented();
    ads.events.bannerScreenDismissed();
    ads.events.bannerLeftApplication();
    EXPECT_EQ(log.Count("ads --> Callback: BannerAdClickedEvent()"), 1);
    EXPECT_EQ(log.Count("ads --> Callback: BannerAdScreenPresentedEvent()"), 1);
    ads.ClearCalls();
    engine.SetApplicationPaused(true);
    engine.SetApplicationPaused(false);
    EXPECT_EQ(ads.calls, (std::vector<std::string>{"Pause", "Resume"}));
}

// The copied handlers stand for an SDK that reports late. They outlive the manager, so each must
// notice that its target is gone before touching it.
TEST_F(AdsManagerTest, EventsAfterTheManagerIsGoneAreDropped) {
    AdsEvents kept = ads.events;
    engine.scene.DestroyImmediate(&manager->Object());
    AdsError error{1, "late"};
    kept.bannerLoaded();
    kept.bannerLoadFailed(&error);
    kept.interstitialClosed();
    EXPECT_EQ(log.Count("ads --> Callback: BannerAdLoadedEvent()"), 0);
}

}  // namespace
