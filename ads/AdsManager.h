// AdsManager: the game's only contact with the ads SDK (Engine::ads). One
// instance lives for the whole program run: the first copy marks its object to
// survive scene loads, later copies remove themselves as they are made. It
// starts the SDK once with the application key and the ad units "banner",
// "interstitial", "rewardedvideo", keeps a bottom banner and an interstitial
// requested, and offers the show and hide operations below.
//
// The application key is never written to the log.
#pragma once

#include <string>

#include "common/Services.h"
#include "platform/Behaviour.h"
#include "platform/Ref.h"

class AdsManager : public BehaviourOf<AdsManager> {
public:
    static constexpr const char* kClassName = "AdsManager";

    // Class-wide: the single live manager, and the key the SDK is started with.
    static inline Ref<AdsManager> instance;
    static inline std::string appKey;

    std::string AdsKey;  // scene data: the application key

    // Only read when the engine's SDK is the local stand-in: how often its
    // loads fill, how long a load takes (seconds of real time), and after how
    // long a shown interstitial closes by itself (0 keeps the SDK's own choice:
    // headless runs close it after a few seconds, the window waits for the player).
    float SimulatedFillRate = 1;
    float SimulatedLatency = 0.5f;
    float InterstitialAutoClose = 0;

    void OnCreate() override;
    void OnStart() override;
    void OnApplicationPause(bool isPaused) override;

    void showInterstitialAd();
    void showBannerAd();
    void hideBannerAd();
    void destroyBannerAd();
    void ShowOrvanelRewarded();

    // SDK event handlers, subscribed at start-up.
    void BannerAdLoadedEvent();
    void BannerAdLoadFailedEvent(const AdsError* error);
    void BannerAdClickedEvent();
    void BannerAdScreenPresentedEvent();
    void BannerAdScreenDismissedEvent();
    void BannerAdLeftApplicationEvent();
    void InterstitialAdReadyEvent();
    void InterstitialAdLoadFailedEvent(const AdsError* error);
    void InterstitialAdShowSucceededEvent();
    void InterstitialAdShowFailedEvent(const AdsError* error);
    void InterstitialAdClickedEvent();
    void InterstitialAdOpenedEvent();
    void InterstitialAdClosedEvent();
    void RewardedVideoAdOpenedEvent();
    void RewardedVideoAdClosedEvent();
    void RewardedVideoAvailabilityChangedEvent(bool available);
    void RewardedVideoAdStartedEvent();
    void RewardedVideoAdEndedEvent();
    void RewardedVideoAdRewardedEvent(const std::string& placement);
    void RewardedVideoAdShowFailedEvent(const AdsError* error);

    bool IsRewardedAvailable() const { return _isRewardedAvailable; }
    bool IsBannerAvailable() const { return _isBannerAvailable; }

private:
    // The SDK, or null when the app installed none (then every call is a no-op).
    static IAdsSdk* Sdk();

    bool _isRewardedAvailable = false;
    bool _isBannerAvailable = false;
};
