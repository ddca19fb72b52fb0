// LocalAdsSdk: the local mediation stand-in for the ads SDK. Nothing leaves
// the machine: banner and interstitial loads complete or fail on a simulated
// clock with a configurable fill rate and latency, an interstitial shown stays
// up until the player closes it (the front end calls CloseInterstitial) or, if
// set, a fixed time has passed, and rewarded availability changes as rewarded
// videos load and play.
//
// Every event is queued and delivered by Pump (or by the engine's between-frames
// hook after AttachTo), so it reaches the game on the main thread between
// frames. While the application is paused the simulated clock stands still.
// The application key is kept only to answer whether the SDK was started; it is
// never logged.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/Services.h"
#include "platform/Random.h"

class Engine;

class LocalAdsSdk : public IAdsSdk {
public:
    struct Config {
        float fillRate = 1;          // 0..1: share of loads that fill
        float latency = 0.5f;        // seconds from a load request to its result
        float interstitialAutoClose = 0;  // seconds a shown interstitial stays up; 0: until closed
        float rewardedDuration = 5;  // seconds a rewarded video plays
        uint64_t seed = 0xAD5u;
    };

    LocalAdsSdk() : LocalAdsSdk(Config{}) {}
    explicit LocalAdsSdk(Config config);

    // interstitialAutoClose 0 keeps the current setting.
    void Configure(float fillRate, float latency, float interstitialAutoClose);
    const Config& GetConfig() const { return _config; }

    // Delivers every event that is due at realNow (seconds of real time).
    void Pump(double realNow);
    // Pumps from the engine's between-frames hook, keeping any hook already there.
    void AttachTo(Engine& engine);

    // IAdsSdk
    void Init(const std::string& appKey, const std::vector<std::string>& adUnits) override;
    void Subscribe(AdsEvents events) override;
    void LoadBanner(BannerSize size, BannerPosition position) override;
    void DisplayBanner() override;
    void HideBanner() override;
    void DestroyBanner() override;
    void LoadInterstitial() override;
    bool IsInterstitialReady() override;
    void ShowInterstitial() override;
    bool IsRewardedVideoAvailable() override;
    void ShowRewardedVideo() override;
    void OnApplicationPause(bool paused) override;

    // For the renderer.
    bool BannerVisible() const { return _bannerLoaded && _bannerShown; }
    BannerPosition BannerPlace() const { return _bannerPosition; }
    bool InterstitialShowing() const { return _interstitialShowing; }
    bool RewardedShowing() const { return _rewardedShowing; }
    // The player closed the interstitial on screen.
    void CloseInterstitial();
    // Told when CloseInterstitial closed a showing ad (a replay recorder writes it down).
    std::function<void()> closedByPlayer;

    bool Initialised() const { return _initialised; }
    bool Paused() const { return _paused; }
    const std::vector<std::string>& AdUnits() const { return _adUnits; }
    // Events waiting for the next Pump.
    size_t PendingEvents() const { return _queue.size(); }

private:
    enum class Ev : uint8_t {
        // Timers: a load finishing, a shown ad ending by itself.
        BannerLoadDone, InterstitialLoadDone, RewardedLoadDone, InterstitialAutoClose, RewardedDone,
        // Events passed on as they are, at the next Pump.
        BannerLoadFailed, InterstitialLoadFailed, InterstitialShown, InterstitialShowFailed,
        InterstitialOpened, InterstitialClosed, RewardedAvailability, RewardedOpened, RewardedStarted,
        RewardedEnded, RewardedRewarded, RewardedClosed, RewardedShowFailed
    };
    struct Pending {
        double at = 0;            // simulated seconds
        Ev ev{};
        bool flag = false;        // availability, for RewardedAvailability
        uint64_t generation = 0;  // drops the timers of a destroyed banner or a closed interstitial
        int code = 0;                 // failure events: the error record
        const char* error = nullptr;
    };

    void Queue(Ev ev, double delay = 0, uint64_t generation = 0, bool flag = false);
    void QueueFailure(Ev ev, int code, const char* error);
    void Deliver(const Pending& p);
    void Fail(const std::function<void(const AdsError*)>& handler, int code, const char* text);
    bool Fills();
    // Ends a load: loaded becomes whether it filled.
    bool FinishLoad(bool& loading, bool& loaded);
    void RequestRewarded();

    Config _config;
    Random _random;
    AdsEvents _events;
    std::string _appKey;
    std::vector<std::string> _adUnits;
    std::vector<Pending> _queue;
    std::vector<Pending> _due;
    double _clock = 0;      // simulated seconds; stands still while paused
    double _lastReal = 0;   // realNow of the last Pump
    bool _resync = true;    // the next Pump only takes the time (first Pump, after a pause change)
    bool _initialised = false;
    bool _paused = false;

    bool _bannerLoading = false, _bannerLoaded = false, _bannerShown = false;
    BannerPosition _bannerPosition = BannerPosition::Bottom;
    uint64_t _bannerGeneration = 0;
    bool _interstitialLoading = false, _interstitialReady = false, _interstitialShowing = false;
    uint64_t _showGeneration = 0;
    bool _rewardedLoading = false, _rewardedAvailable = false, _rewardedShowing = false;
};
