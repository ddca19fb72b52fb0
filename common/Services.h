// Interfaces of the services that live outside the game: haptics, sound, the
// device log, the analytics SDK and the ads mediation SDK. The engine provides a real
// local implementation of each and a recording one for tests.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

enum class HapticKind { Success, Warning, Failure, LightImpact, HeavyImpact };
const char* HapticKindName(HapticKind k);

class IHaptics {
public:
    virtual ~IHaptics() = default;
    virtual void Play(HapticKind kind) = 0;
};

// The moments of play that have a sound. `amount` says how much: the tower's
// height for a pick-up, the boxes lost for a break, the marker (1 = lowest)
// for a height marker passed at the finish; 0 for the rest.
enum class SoundCue {
    BoxPickedUp,
    BoxLanded,
    BoxesBrokeOff,
    RunEndingHit,
    Coin,
    FeverStarted,
    FeverEnded,
    HeightMarkerPassed,
    BoxOnTruck,
    Result,
    ButtonPressed,
    GameOverPrompt,
};
const char* SoundCueName(SoundCue c);

class ISound {
public:
    virtual ~ISound() = default;
    virtual void Play(SoundCue cue, int amount) = 0;
};

// Receives every line the game writes to the device log.
class ILogSink {
public:
    virtual ~ILogSink() = default;
    virtual void Write(std::string_view line) = 0;
    // Hands buffered lines to the system; the engine calls it once per frame.
    virtual void Flush() {}
};

class IAnalytics {
public:
    virtual ~IAnalytics() = default;
    // One report per level start; the level is decimal text.
    virtual void GameStarted(const std::string& level) = 0;
};

// The ads mediation SDK, reached through its single agent. Events are
// delivered on the game's main thread, between frames.
struct AdsError {
    int code = 0;
    std::string description;
};

enum class BannerSize { Standard };
enum class BannerPosition { Bottom, Top };

struct AdsEvents {
    std::function<void()> bannerLoaded;
    std::function<void(const AdsError*)> bannerLoadFailed;
    std::function<void()> bannerClicked;
    std::function<void()> bannerScreenPresented;
    std::function<void()> bannerScreenDismissed;
    std::function<void()> bannerLeftApplication;
    std::function<void()> interstitialReady;
    std::function<void(const AdsError*)> interstitialLoadFailed;
    std::function<void()> interstitialShowSucceeded;
    std::function<void(const AdsError*)> interstitialShowFailed;
    std::function<void()> interstitialClicked;
    std::function<void()> interstitialOpened;
    std::function<void()> interstitialClosed;
    std::function<void()> rewardedOpened;
    std::function<void()> rewardedClosed;
    std::function<void(bool)> rewardedAvailabilityChanged;
    std::function<void()> rewardedStarted;
    std::function<void()> rewardedEnded;
    std::function<void(const std::string& placement)> rewardedRewarded;
    std::function<void(const AdsError*)> rewardedShowFailed;
};

class IAdsSdk {
public:
    virtual ~IAdsSdk() = default;
    virtual void Init(const std::string& appKey, const std::vector<std::string>& adUnits) = 0;
    // The subscriptions; a later call replaces the earlier set.
    virtual void Subscribe(AdsEvents events) = 0;
    virtual void LoadBanner(BannerSize size, BannerPosition position) = 0;
    virtual void DisplayBanner() = 0;
    virtual void HideBanner() = 0;
    virtual void DestroyBanner() = 0;
    virtual void LoadInterstitial() = 0;
    virtual bool IsInterstitialReady() = 0;
    virtual void ShowInterstitial() = 0;
    virtual bool IsRewardedVideoAvailable() = 0;
    virtual void ShowRewardedVideo() = 0;
    virtual void OnApplicationPause(bool paused) = 0;
};
