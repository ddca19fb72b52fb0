// The local mediation stand-in: loads on a simulated clock, fill rate,
// interstitial showing and closing, rewarded availability, pause, and events
// delivered only between frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/AdsManager.h"
#include "level/LevelFixture.h"
#include "platform/services/LocalAdsSdk.h"

namespace {

// Turns each SDK event into a short string in one list, so a test can check content and order
// together. Time moves only through Advance, which keeps the tests exact and free of waiting.
class LocalAdsSdkTest : public ::testing::Test {
protected:
    void SetUp() override { Make(LocalAdsSdk::Config{}); }

    void Make(float fillRate, float latency) {
        LocalAdsSdk::Config c;
        c.fillRate = fillRate;
        c.latency = latency;
        Make(c);
    }

    // Also called by tests after SetUp to swap in an SDK with other settings; the clock then
    // starts again at 0 so that old time does not count towards new loads.
    void Make(LocalAdsSdk::Config config) {
        sdk = std::make_unique<LocalAdsSdk>(config);
        AdsEvents e;
        e.bannerLoaded = [this] { events.push_back("bannerLoaded"); };
        // A null error is recorded as "-", which keeps it apart from an error with a text.
        e.bannerLoadFailed = [this](const AdsError* err) {
            events.push_back("bannerLoadFailed:" + (err ? err->description : std::string("-")));
        };
        e.interstitialReady = [this] { events.push_back("interstitialReady"); };
        e.interstitialLoadFailed = [this](const AdsError* err) {
            events.push_back("interstitialLoadFailed:" + (err ? err->description : std::string("-")));
        };
        e.interstitialShowSucceeded = [this] { events.push_back("interstitialShown"); };
        e.interstitialShowFailed = [this](const AdsError*) { events.push_back("interstitialShowFailed"); };
        e.interstitialOpened = [this] { events.push_back("interstitialOpened"); };
        e.interstitialClosed = [this] { events.push_back("interstitialClosed"); };
        e.rewardedAvailabilityChanged = [this](bool a) { events.push_back(a ? "rewarded:yes" : "rewarded:no"); };
        e.rewardedOpened = [this] { events.push_back("rewardedOpened"); };
        e.rewardedStarted = [this] { events.push_back("rewardedStarted"); };
        e.rewardedEnded = [this] { events.push_back("rewardedEnded"); };
        e.rewardedRewarded = [this](const std::string& p) { events.push_back("rewarded@" + p); };
        e.rewardedClosed = [this] { events.push_back("rewardedClosed"); };
        sdk->Subscribe(std::move(e));
        now = 0;
        // Hands over the starting time before any load is asked for, so the first Advance is
        // measured from 0.
        sdk->Pump(now);
    }
    // Leaves "rewardedvideo" out, which keeps rewarded events out of the lists that tests compare
    // in full.
    void Init() { sdk->Init("key", {"banner", "interstitial"}); }
    // Pump takes the absolute time, not a step, so the steps are summed here.
    void Advance(double seconds) {
        now += seconds;
        sdk->Pump(now);
    }
    // Swapping empties the list as it is returned, so each check sees just the events since the
    // previous Take.
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        out.swap(events);
        return out;
    }

    std::unique_ptr<LocalAdsSdk> sdk;
    std::vector<std::string> events;
    double now = 0;
};

// The default latency is bracketed: nothing at 0.4 seconds, both results at 0.5. Loads that fall
// due in the same pump report in the order they were requested.
TEST_F(LocalAdsSdkTest, LoadsCompleteAfterTheLatency) {
    Init();
    sdk->LoadBanner(BannerSize::Standard, BannerPosition::Bottom);
    sdk->LoadInterstitial();
    Advance(0.4);
    EXPECT_TRUE(Take().empty());
    EXPECT_FALSE(sdk->IsInterstitialReady());
    EXPECT_FALSE(sdk->BannerVisible());
    Advance(0.1);
    EXPECT_EQ(Take(), (std::vector<std::string>{"bannerLoaded", "interstitialReady"}));
    EXPECT_TRUE(sdk->IsInterstitialReady());
    EXPECT_TRUE(sdk->BannerVisible());
    EXPECT_EQ(sdk->BannerPlace(), BannerPosition::Bottom);
}

// Even a load that cannot fill takes its time and then reports the failure, so the caller hears
// about every request.
TEST_F(LocalAdsSdkTest, NothingFillsAtAZeroFillRate) {
    Make(0.0f, 0.5f);
    Init();
    sdk->LoadBanner(BannerSize::Standard, BannerPosition::Bottom);
    sdk->LoadInterstitial();
    Advance(1);
    EXPECT_EQ(Take(), (std::vector<std::string>{"bannerLoadFailed:No fill", "interstitialLoadFailed:No fill"}));
    EXPECT_FALSE(sdk->IsInterstitialReady());
    EXPECT_FALSE(sdk->BannerVisible());
}

// With 400 loads at one half, 200 fills are expected with a standard deviation of 10, so the
// bounds of 150 and 250 lie five deviations away and chance hardly ever reaches them.
TEST_F(LocalAdsSdkTest, AHalfFillRateFillsAboutHalfTheLoads) {
    Make(0.5f, 0.0f);
    Init();
    int filled = 0;
    for (int i = 0; i < 400; ++i) {
        sdk->LoadInterstitial();
        Advance(0.01);
        for (const std::string& e : Take()) filled += e == "interstitialReady";
        // A filled ad is shown and closed before the next round, so readiness does not carry over
        // to the next load. The extra Advance and Take drain the events of showing and closing,
        // which are not part of the count.
        if (sdk->IsInterstitialReady()) {
            sdk->ShowInterstitial();
            sdk->CloseInterstitial();
            Advance(0.01);
            Take();
        }
    }
    EXPECT_GT(filled, 150);
    EXPECT_LT(filled, 250);
}

// A refused load also reports through the queue: the error arrives with the next pump, even one
// that moves no time. The order follows the requests, here the interstitial first.
TEST_F(LocalAdsSdkTest, LoadsBeforeInitFailWithAClearError) {
    sdk->LoadInterstitial();
    sdk->LoadBanner(BannerSize::Standard, BannerPosition::Bottom);
    Advance(0);
    EXPECT_EQ(Take(), (std::vector<std::string>{"interstitialLoadFailed:SDK not initialised",
                                                "bannerLoadFailed:SDK not initialised"}));
}

// State and events move at different moments. InterstitialShowing and IsInterstitialReady change
// inside the call, while the handlers hear of it at the next pump; the same holds for closing.
TEST_F(LocalAdsSdkTest, AShownInterstitialOpensAndClosesWhenThePlayerClosesIt) {
    Init();
    sdk->LoadInterstitial();
    Advance(0.5);
    Take();
    sdk->ShowInterstitial();
    EXPECT_TRUE(sdk->InterstitialShowing());
    EXPECT_FALSE(sdk->IsInterstitialReady());
    EXPECT_TRUE(Take().empty()) << "events wait for the next pump";
    Advance(0.01);
    EXPECT_EQ(Take(), (std::vector<std::string>{"interstitialOpened", "interstitialShown"}));
    Advance(60);
    EXPECT_TRUE(sdk->InterstitialShowing()) << "without a close time it waits for the player";
    sdk->CloseInterstitial();
    EXPECT_FALSE(sdk->InterstitialShowing());
    Advance(0.01);
    EXPECT_EQ(Take(), std::vector<std::string>{"interstitialClosed"});
}

// The close time counts from the show at 0.5 seconds, so it falls at 3.5. The first step reaches
// 3.4 with the ad still up, the second 3.6 with it closed.
TEST_F(LocalAdsSdkTest, HeadlessInterstitialsCloseThemselvesAfterTheSetTime) {
    LocalAdsSdk::Config c;
    c.interstitialAutoClose = 3;
    Make(c);
    Init();
    sdk->LoadInterstitial();
    Advance(0.5);
    sdk->ShowInterstitial();
    Advance(2.9);
    // Drops the opened and shown events, so that the last check sees the closing alone.
    Take();
    EXPECT_TRUE(sdk->InterstitialShowing());
    Advance(0.2);
    EXPECT_EQ(Take(), std::vector<std::string>{"interstitialClosed"});
    EXPECT_FALSE(sdk->InterstitialShowing());
}

// A show without a loaded ad changes no state; the caller learns of it from the failure event.
TEST_F(LocalAdsSdkTest, ShowingWithNothingReadyFails) {
    Init();
    sdk->ShowInterstitial();
    Advance(0);
    EXPECT_EQ(Take(), std::vector<std::string>{"interstitialShowFailed"});
    EXPECT_FALSE(sdk->InterstitialShowing());
}

// Destroying at 0.2 seconds cancels the pending load, so no late bannerLoaded arrives. The second
// load starts its own latency at 1.2 seconds and brings its own position. Hiding keeps the loaded
// banner, so displaying it again needs no new load.
TEST_F(LocalAdsSdkTest, ADestroyedBannerForgetsItsLoadAndHidingKeepsItLoaded) {
    Init();
    sdk->LoadBanner(BannerSize::Standard, BannerPosition::Bottom);
    Advance(0.2);
    sdk->DestroyBanner();
    Advance(1);
    EXPECT_TRUE(Take().empty());
    sdk->LoadBanner(BannerSize::Standard, BannerPosition::Top);
    Advance(0.5);
    EXPECT_EQ(Take(), std::vector<std::string>{"bannerLoaded"});
    sdk->HideBanner();
    EXPECT_FALSE(sdk->BannerVisible());
    sdk->DisplayBanner();
    EXPECT_TRUE(sdk->BannerVisible());
    EXPECT_EQ(sdk->BannerPlace(), BannerPosition::Top);
}

// Naming the unit in Init is enough to start a video load, and the next one starts by itself once
// a video has closed. Availability drops inside the show call, before its event is delivered. The
// reward comes after the end and before the close, so a handler of the close can count on it.
TEST_F(LocalAdsSdkTest, RewardedAvailabilityChangesAsVideosLoadAndPlay) {
    sdk->Init("key", {"banner", "interstitial", "rewardedvideo"});
    EXPECT_FALSE(sdk->IsRewardedVideoAvailable());
    Advance(0.5);
    EXPECT_EQ(Take(), std::vector<std::string>{"rewarded:yes"});
    sdk->ShowRewardedVideo();
    EXPECT_FALSE(sdk->IsRewardedVideoAvailable());
    Advance(0.01);
    EXPECT_EQ(Take(), (std::vector<std::string>{"rewarded:no", "rewardedOpened", "rewardedStarted"}));
    Advance(5);
    EXPECT_EQ(Take(), (std::vector<std::string>{"rewardedEnded", "rewarded@DefaultRewardedVideo", "rewardedClosed"}));
    Advance(0.5);
    EXPECT_EQ(Take(), std::vector<std::string>{"rewarded:yes"});
}

TEST_F(LocalAdsSdkTest, ThePausedApplicationStopsTheClock) {
    Init();
    sdk->LoadInterstitial();
    Advance(0.2);
    sdk->OnApplicationPause(true);
    EXPECT_TRUE(sdk->Paused());
    Advance(10);
    EXPECT_TRUE(Take().empty());
    sdk->OnApplicationPause(false);
    Advance(0.25);  // the first pump after resuming only takes the time
    Advance(0.25);
    EXPECT_TRUE(Take().empty());
    Advance(0.1);
    EXPECT_EQ(Take(), std::vector<std::string>{"interstitialReady"});
}

// With no latency and no fill, a retry handled within the same pump would fail and retry without
// end. One failure per pump shows that requests made by a handler are left for the next one.
TEST_F(LocalAdsSdkTest, AHandlerAskingAgainWaitsForTheNextPump) {
    Make(0.0f, 0.0f);
    Init();
    AdsEvents e;
    int failures = 0;
    e.interstitialLoadFailed = [&](const AdsError*) {
        ++failures;
        sdk->LoadInterstitial();  // retry at once, as a game might
    };
    // Replaces the fixture's handlers, so nothing is recorded in events here and the counter alone
    // tells what happened.
    sdk->Subscribe(std::move(e));
    sdk->LoadInterstitial();
    Advance(0);
    EXPECT_EQ(failures, 1);
    Advance(0);
    EXPECT_EQ(failures, 2);
}

// The manager with the stand-in inside a running engine: scene values reach
// the SDK, and events arrive between frames.
class LocalAdsInGameTest : public LevelFixture {};

TEST_F(LocalAdsInGameTest, TheManagerConfiguresTheStandInAndEventsArriveBetweenFrames) {
    LocalAdsSdk::Config c;
    c.interstitialAutoClose = 3;
    LocalAdsSdk local(c);
    // The SDK is put in place and attached before the first frame, because the manager configures
    // and initialises it when it starts.
    engine.ads = &local;
    local.AttachTo(engine);
    BuildLevel();
    auto* manager = S().Create("Ads")->Add<AdsManager>();
    manager->AdsKey = "k";
    manager->SimulatedLatency = 0.25f;
    manager->SimulatedFillRate = 1;
    Frames(1);
    EXPECT_EQ(local.GetConfig().latency, 0.25f);
    EXPECT_EQ(local.GetConfig().interstitialAutoClose, 3) << "0 on the manager keeps the SDK's choice";
    EXPECT_TRUE(local.Initialised());
    // The scene's latency of 0.25 seconds is in force: no banner after 0.2, a banner after 0.3.
    // The default of 0.5 would fail the second check.
    Seconds(0.2);
    EXPECT_FALSE(manager->IsBannerAvailable());
    Seconds(0.1);
    EXPECT_TRUE(manager->IsBannerAvailable());
    EXPECT_TRUE(local.IsInterstitialReady());
    manager->showInterstitialAd();
    EXPECT_TRUE(local.InterstitialShowing());
    // Just over the 3 seconds kept from the SDK's own configuration; the following 0.3 then covers
    // the latency of the new request.
    Seconds(3.1);
    EXPECT_FALSE(local.InterstitialShowing());
    Seconds(0.3);
    EXPECT_TRUE(local.IsInterstitialReady()) << "the closed interstitial was followed by a new request";
    // The local SDK dies at the end of this body, before the fixture's engine, so the engine must
    // let go of both the hook and the pointer first.
    engine.betweenFrames = nullptr;
    engine.ads = nullptr;
}

}  // namespace
