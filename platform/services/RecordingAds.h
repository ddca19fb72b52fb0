// RecordingAds: an ads SDK for tests. Records every call by name, answers the
// readiness questions from fields the test sets, and lets the test fire the
// SDK's events (events holds what the game subscribed).
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "common/Services.h"

// Calls that act are logged by method name in the order made, and nothing is simulated. A test
// sets the two readiness fields itself, and showing an ad does not clear them.
class RecordingAds : public IAdsSdk {
public:
    void Init(const std::string& key, const std::vector<std::string>& units) override {
        calls.push_back("Init");
        appKey = key;
        adUnits = units;
    }
    // A later subscription replaces the earlier handlers.
    void Subscribe(AdsEvents e) override {
        calls.push_back("Subscribe");
        events = std::move(e);
    }
    // The last requested size and position are kept; earlier ones are overwritten.
    void LoadBanner(BannerSize size, BannerPosition position) override {
        calls.push_back("LoadBanner");
        bannerSize = size;
        bannerPosition = position;
    }
    void DisplayBanner() override { calls.push_back("DisplayBanner"); }
    void HideBanner() override { calls.push_back("HideBanner"); }
    void DestroyBanner() override { calls.push_back("DestroyBanner"); }
    void LoadInterstitial() override { calls.push_back("LoadInterstitial"); }
    // Readiness queries leave no entry in calls, so polling does not disturb a test that compares
    // the whole list.
    bool IsInterstitialReady() override { return interstitialReady; }
    void ShowInterstitial() override { calls.push_back("ShowInterstitial"); }
    bool IsRewardedVideoAvailable() override { return rewardedAvailable; }
    void ShowRewardedVideo() override { calls.push_back("ShowRewardedVideo"); }
    void OnApplicationPause(bool paused) override {
        // The two directions get separate names, so Count("Pause") and Count("Resume") can be
        // checked apart.
        calls.push_back(paused ? "Pause" : "Resume");
    }

    int Count(const std::string& call) const {
        return static_cast<int>(std::count(calls.begin(), calls.end(), call));
    }
    // Empties only the log; the stored key, ad units, readiness and handlers remain.
    void ClearCalls() { calls.clear(); }

    std::vector<std::string> calls;
    std::string appKey;
    std::vector<std::string> adUnits;
    BannerSize bannerSize = BannerSize::Standard;
    BannerPosition bannerPosition = BannerPosition::Top;
    bool interstitialReady = false;
    bool rewardedAvailable = false;
    AdsEvents events;
};
