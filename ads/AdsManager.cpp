/*
 * Ties the ads SDK to the game through one surviving manager. The first copy created records
 * itself in the shared instance, and that copy alone starts the SDK, subscribes to its events and
 * asks for the first banner and interstitial. From then on control runs two ways: the show and
 * hide methods call into the SDK, and the SDK calls back into the event handlers. The handlers
 * keep the two availability flags and request the next interstitial. Init and Subscribe come
 * before the first load requests.
 */
#include "ads/AdsManager.h"

#include "platform/Engine.h"
#include "platform/Registry.h"
#include "platform/services/LocalAdsSdk.h"

REGISTER_BEHAVIOUR(AdsManager, Field("AdsKey", &AdsManager::AdsKey),
                   Field("SimulatedFillRate", &AdsManager::SimulatedFillRate),
                   Field("SimulatedLatency", &AdsManager::SimulatedLatency),
                   Field("InterstitialAutoClose", &AdsManager::InterstitialAutoClose));

namespace {
// An SDK event bound to a handler of the manager. The manager may be gone by
// the time the SDK calls (a test tearing the scene down), so it is held by Ref.
template <class... Args>
std::function<void(Args...)> Bind(AdsManager* m, void (AdsManager::*handler)(Args...)) {
    // The closure holds copies of the Ref and the handler, so it can outlive the pointer passed
    // in, and an event for a manager that is gone does nothing. Args come from the handler's own
    // signature, so a const std::string& parameter stays a reference.
    return [self = Ref<AdsManager>(m), handler](Args... args) {
        if (AdsManager* live = self.Get()) (live->*handler)(args...);
    };
}
}  // namespace

// Null also when no Engine exists, which is tested before Engine::Get() is used. Callers must
// check the result.
IAdsSdk* AdsManager::Sdk() { return Engine::Exists() ? Engine::Get().ads : nullptr; }

void AdsManager::OnCreate() {
    // Set ahead of the duplicate check, so each copy that is created writes its AdsKey here, even
    // one that then destroys itself.
    appKey = AdsKey;
    if (AdsManager* live = instance.Get(); live && live != this) {
        // A later scene load brought another copy; the first one stays the only one.
        Destroy(&Object());
        return;
    }
    instance = this;
    // The object leaves its parent before it is marked to be kept, so it does not hang under
    // something that belongs to the scene.
    if (Object().Parent()) Object().SetParent(nullptr, true);
    CurrentScene().KeepOnLoad(&Object());
}

void AdsManager::OnStart() {
    // A copy that lost out in OnCreate must not start the SDK or subscribe a second time.
    if (instance.Get() != this) return;
    Log("ads --> Start() init with key ");
    IAdsSdk* sdk = Sdk();
    if (!sdk) return;
    // Only the local SDK takes the simulated settings. They are handed over before Init, so they
    // are in place when the loads below are requested.
    if (auto* local = dynamic_cast<LocalAdsSdk*>(sdk))
        local->Configure(SimulatedFillRate, SimulatedLatency, InterstitialAutoClose);
    sdk->Init(appKey, {"banner", "interstitial", "rewardedvideo"});

    AdsEvents e;
    e.bannerLoaded = Bind(this, &AdsManager::BannerAdLoadedEvent);
    e.bannerLoadFailed = Bind(this, &AdsManager::BannerAdLoadFailedEvent);
    e.bannerClicked = Bind(this, &AdsManager::BannerAdClickedEvent);
    e.bannerScreenPresented = Bind(this, &AdsManager::BannerAdScreenPresentedEvent);
    e.bannerScreenDismissed = Bind(this, &AdsManager::BannerAdScreenDismissedEvent);
    e.bannerLeftApplication = Bind(this, &AdsManager::BannerAdLeftApplicationEvent);
    e.interstitialReady = Bind(this, &AdsManager::InterstitialAdReadyEvent);
    e.interstitialLoadFailed = Bind(this, &AdsManager::InterstitialAdLoadFailedEvent);
    e.interstitialShowSucceeded = Bind(this, &AdsManager::InterstitialAdShowSucceededEvent);
    e.interstitialShowFailed = Bind(this, &AdsManager::InterstitialAdShowFailedEvent);
    e.interstitialClicked = Bind(this, &AdsManager::InterstitialAdClickedEvent);
    e.interstitialOpened = Bind(this, &AdsManager::InterstitialAdOpenedEvent);
    e.interstitialClosed = Bind(this, &AdsManager::InterstitialAdClosedEvent);
    e.rewardedOpened = Bind(this, &AdsManager::RewardedVideoAdOpenedEvent);
    e.rewardedClosed = Bind(this, &AdsManager::RewardedVideoAdClosedEvent);
    e.rewardedAvailabilityChanged = Bind(this, &AdsManager::RewardedVideoAvailabilityChangedEvent);
    e.rewardedStarted = Bind(this, &AdsManager::RewardedVideoAdStartedEvent);
    e.rewardedEnded = Bind(this, &AdsManager::RewardedVideoAdEndedEvent);
    e.rewardedRewarded = Bind(this, &AdsManager::RewardedVideoAdRewardedEvent);
    e.rewardedShowFailed = Bind(this, &AdsManager::RewardedVideoAdShowFailedEvent);
    // Subscribed before the first loads are requested, so that their results reach the handlers.
    sdk->Subscribe(std::move(e));

    sdk->LoadBanner(BannerSize::Standard, BannerPosition::Bottom);
    sdk->LoadInterstitial();
}

void AdsManager::OnApplicationPause(bool isPaused) {
    if (IAdsSdk* sdk = Sdk(); sdk && instance.Get() == this) sdk->OnApplicationPause(isPaused);
}

// Shows an interstitial only if one is ready. Otherwise the call just requests one, and nothing
// shows it once it arrives: the player sees it at a later call.
void AdsManager::showInterstitialAd() {
    IAdsSdk* sdk = Sdk();
    if (!sdk) return;
    if (sdk->IsInterstitialReady())
        sdk->ShowInterstitial();
    else
        sdk->LoadInterstitial();
}

void AdsManager::showBannerAd() {
    IAdsSdk* sdk = Sdk();
    if (!sdk) return;
    // The flag is set by BannerAdLoadedEvent and cleared only by destroyBannerAd. Hiding leaves it
    // set, so hide followed by show displays the banner again without a new load.
    if (_isBannerAvailable)
        sdk->DisplayBanner();
    else
        sdk->LoadBanner(BannerSize::Standard, BannerPosition::Bottom);
}

void AdsManager::hideBannerAd() {
    if (IAdsSdk* sdk = Sdk()) sdk->HideBanner();
}

void AdsManager::destroyBannerAd() {
    if (IAdsSdk* sdk = Sdk()) sdk->DestroyBanner();
    // Cleared even without an SDK, so the next showBannerAd requests a new banner instead of
    // displaying the destroyed one.
    _isBannerAvailable = false;
}

void AdsManager::ShowOrvanelRewarded() {
    IAdsSdk* sdk = Sdk();
    // Asks the SDK itself, not _isRewardedAvailable. With no video available the call does nothing
    // and requests none.
    if (sdk && sdk->IsRewardedVideoAvailable()) sdk->ShowRewardedVideo();
}

void AdsManager::BannerAdLoadedEvent() {
    _isBannerAvailable = true;
    Log("ads --> Callback: BannerAdLoadedEvent()");
}

void AdsManager::BannerAdLoadFailedEvent(const AdsError* error) {
    std::string line = "ads --> Callback: BannerAdLoadFailedEvent() error: ";
    // The error may be null; the line is then logged without a description.
    if (error) line += error->description;
    Log(line);
}

void AdsManager::BannerAdClickedEvent() { Log("ads --> Callback: BannerAdClickedEvent()"); }
void AdsManager::BannerAdScreenPresentedEvent() { Log("ads --> Callback: BannerAdScreenPresentedEvent()"); }
void AdsManager::BannerAdScreenDismissedEvent() {}
void AdsManager::BannerAdLeftApplicationEvent() {}
void AdsManager::InterstitialAdReadyEvent() {}
void AdsManager::InterstitialAdLoadFailedEvent(const AdsError*) {}
void AdsManager::InterstitialAdShowSucceededEvent() {}
void AdsManager::InterstitialAdShowFailedEvent(const AdsError*) {}
void AdsManager::InterstitialAdClickedEvent() {}
void AdsManager::InterstitialAdOpenedEvent() {}

void AdsManager::InterstitialAdClosedEvent() {
    // Requests the next interstitial as soon as one closes, to have it ready for the next show.
    // Failed loads and failed shows request nothing; there the next showInterstitialAd call does
    // it if none is ready.
    if (IAdsSdk* sdk = Sdk()) sdk->LoadInterstitial();
}

void AdsManager::RewardedVideoAdOpenedEvent() {}
void AdsManager::RewardedVideoAdClosedEvent() {}
void AdsManager::RewardedVideoAvailabilityChangedEvent(bool available) { _isRewardedAvailable = available; }
void AdsManager::RewardedVideoAdStartedEvent() {}
void AdsManager::RewardedVideoAdEndedEvent() {}
void AdsManager::RewardedVideoAdRewardedEvent(const std::string&) {}
void AdsManager::RewardedVideoAdShowFailedEvent(const AdsError*) {}
