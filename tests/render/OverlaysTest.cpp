/*
 * Drives the ad overlay functions against a local ads SDK whose clock the test moves by hand. The
 * fixture starts the SDK at time zero, and its helpers load an ad and pump past the 0.5 s latency
 * so that it is up before any press is tried. Presses go straight to the overlay code, and the
 * tests then check both its answer and the SDK's own state.
 */
#include <gtest/gtest.h>

#include "TestFont.h"
#include "platform/services/LocalAdsSdk.h"
#include "render/Font.h"
#include "render/Overlays.h"

namespace {

const Vec2 kScreen{720, 1280};

class OverlaysTest : public ::testing::Test {
protected:
    OverlaysTest() {
        LocalAdsSdk::Config c;
        c.latency = 0.5f;
        ads = std::make_unique<LocalAdsSdk>(c);
        ads->Init("key", {"banner", "interstitial"});
        ads->Pump(0);
    }
    // Pump takes absolute time, so the steps are summed in `now`; a step of 1 outlasts the 0.5 s
    // latency.
    void Advance(double seconds) {
        now += seconds;
        ads->Pump(now);
    }
    void ShowBanner() {
        ads->LoadBanner(BannerSize::Standard, BannerPosition::Bottom);
        Advance(1);
        ASSERT_TRUE(ads->BannerVisible());
    }
    void ShowInterstitial() {
        ads->LoadInterstitial();
        Advance(1);
        ASSERT_TRUE(ads->IsInterstitialReady());
        ads->ShowInterstitial();
        Advance(0.1);
        ASSERT_TRUE(ads->InterstitialShowing());
    }
    static Vec2 Centre(const ScreenRect& r) { return {(r.x0 + r.x1) * 0.5f, (r.y0 + r.y1) * 0.5f}; }
    std::unique_ptr<LocalAdsSdk> ads;
    double now = 0;
};

TEST_F(OverlaysTest, ThePressOnTheCloseControlClosesTheInterstitial) {
    ShowInterstitial();
    EXPECT_TRUE(overlays::HandlePress(ads.get(), {360, 640}, kScreen)) << "the ad takes every press";
    EXPECT_TRUE(ads->InterstitialShowing()) << "a press beside the close control leaves it up";
    EXPECT_TRUE(overlays::HandlePress(ads.get(), Centre(overlays::CloseButtonRect(kScreen)), kScreen));
    EXPECT_FALSE(ads->InterstitialShowing());
}

TEST_F(OverlaysTest, TheCloseControlScalesWithTheWindow) {
    ShowInterstitial();
    // Twice kScreen on both axes, so the control's width must double too.
    const Vec2 big{1440, 2560};
    const ScreenRect r = overlays::CloseButtonRect(big);
    EXPECT_GT(r.x0, 1100);
    EXPECT_GT(r.y0, 2200);
    EXPECT_NEAR(r.x1 - r.x0,
                2 * (overlays::CloseButtonRect(kScreen).x1 - overlays::CloseButtonRect(kScreen).x0), 1e-3f);
    EXPECT_TRUE(overlays::HandlePress(ads.get(), Centre(r), big));
    EXPECT_FALSE(ads->InterstitialShowing());
}

TEST_F(OverlaysTest, TheBannerTakesPressesOnItAndNoOthers) {
    ShowBanner();
    // y counts up from the bottom edge: 30 falls on the banner, 640 is mid-screen.
    EXPECT_TRUE(overlays::HandlePress(ads.get(), {360, 30}, kScreen));
    EXPECT_FALSE(overlays::HandlePress(ads.get(), {360, 640}, kScreen));
    ads->HideBanner();
    EXPECT_FALSE(overlays::HandlePress(ads.get(), {360, 30}, kScreen));
    EXPECT_FALSE(overlays::HandlePress(nullptr, {360, 30}, kScreen));
}

TEST_F(OverlaysTest, WhatIsShownIsDrawn) {
    const Font& font = TestFont();
    UiList list;
    overlays::BuildAds(ads.get(), font, kScreen, list);
    EXPECT_EQ(list.QuadCount(), 0);
    ShowBanner();
    overlays::BuildAds(ads.get(), font, kScreen, list);
    const int bannerQuads = list.QuadCount();
    EXPECT_GT(bannerQuads, 0);
    for (const UiVertex& v : list.vertices) EXPECT_LE(v.y, 101.0f) << "the banner stays at the bottom";
    // BuildAds appends to the list, so without this the banner quads from the first pass would
    // count towards the interstitial's total.
    list.Clear();
    ShowInterstitial();
    overlays::BuildAds(ads.get(), font, kScreen, list);
    EXPECT_GT(list.QuadCount(), bannerQuads + 5);
}

}  // namespace
