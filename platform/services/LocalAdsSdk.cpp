/*
 * Simulates an ad network with a queue of timed events on its own clock. Requests change the state
 * flags and queue an event; Pump advances the clock, takes out what is due and hands it to
 * Deliver, which updates the flags and calls the subscribed handlers. Generation counters let
 * Deliver recognise timers whose banner or interstitial is already gone.
 */
#include "platform/services/LocalAdsSdk.h"

#include <algorithm>

#include "platform/Engine.h"

namespace {
// Error records in the style of a mediation SDK; the texts reach the game's log.
constexpr int kNotInitialised = 508;
constexpr int kNoFill = 509;
constexpr int kNothingToShow = 520;
constexpr const char* kNotInitialisedText = "SDK not initialised";
constexpr const char* kNoFillText = "No fill";
constexpr const char* kNothingToShowText = "No ad ready to show";
constexpr const char* kRewardPlacement = "DefaultRewardedVideo";

template <class F, class... Args>
void Fire(const F& handler, Args&&... args) {
    if (handler) handler(std::forward<Args>(args)...);
}
}  // namespace

LocalAdsSdk::LocalAdsSdk(Config config) : _config(config), _random(config.seed) {
    _queue.reserve(32);
    _due.reserve(32);
}

// The fill rate is read when a load finishes, so a change also affects loads under way; their due
// times were fixed when they were queued and stay as they are.
void LocalAdsSdk::Configure(float fillRate, float latency, float interstitialAutoClose) {
    _config.fillRate = std::clamp(fillRate, 0.0f, 1.0f);
    _config.latency = std::max(latency, 0.0f);
    if (interstitialAutoClose > 0) _config.interstitialAutoClose = interstitialAutoClose;
}

void LocalAdsSdk::AttachTo(Engine& engine) {
    std::function<void()> previous = engine.betweenFrames;
    // The hook holds this object and the engine by reference, so both must outlive it.
    engine.betweenFrames = [this, &engine, previous] {
        if (previous) previous();
        Pump(engine.time.realTime);
    };
}

void LocalAdsSdk::Pump(double realNow) {
    // After a pause change the gap is dropped rather than counted: with the last Pump at 10 s and
    // the first one after resuming at 70 s, the clock does not move.
    if (_resync) {
        _resync = false;
    } else if (!_paused && realNow > _lastReal) {
        _clock += realNow - _lastReal;
    }
    _lastReal = realNow;

    // Only what is due now; events queued while delivering wait for the next Pump,
    // so a handler that asks again cannot keep this loop going.
    _due.clear();
    // One test serves both the copy and the removal below, so an event is either delivered or
    // kept, never both.
    auto isDue = [this](const Pending& p) { return p.at <= _clock; };
    for (const Pending& p : _queue)
        if (isDue(p)) _due.push_back(p);
    if (_due.empty()) return;
    _queue.erase(std::remove_if(_queue.begin(), _queue.end(), isDue), _queue.end());
    // In time order, ties in the order queued; an insertion sort keeps it stable
    // without the scratch buffer stable_sort would allocate.
    for (size_t i = 1; i < _due.size(); ++i)
        for (size_t j = i; j > 0 && _due[j].at < _due[j - 1].at; --j) std::swap(_due[j], _due[j - 1]);
    // Handlers may request more here because Queue touches only _queue; _due must stay unchanged
    // until the loop ends.
    for (size_t i = 0; i < _due.size(); ++i) Deliver(_due[i]);
}

// Even with no delay an event waits for a later Pump, so a caller never gets its handler called
// from inside its own request.
void LocalAdsSdk::Queue(Ev ev, double delay, uint64_t generation, bool flag) {
    Pending p;
    p.at = _clock + delay;
    p.ev = ev;
    p.generation = generation;
    p.flag = flag;
    _queue.push_back(p);
}

// Queue has just appended the event, so back() is the one to complete. The error pointer is stored
// without copying the text, which must therefore outlive the event.
void LocalAdsSdk::QueueFailure(Ev ev, int code, const char* error) {
    Queue(ev);
    _queue.back().code = code;
    _queue.back().error = error;
}

// The handler gets a pointer to a local record, valid only during the call.
void LocalAdsSdk::Fail(const std::function<void(const AdsError*)>& handler, int code, const char* text) {
    if (!handler) return;
    AdsError e{code, text ? text : ""};
    handler(&e);
}

// Rates of 0 and 1 are settled without drawing a random number.
bool LocalAdsSdk::Fills() {
    if (_config.fillRate >= 1.0f) return true;
    if (_config.fillRate <= 0.0f) return false;
    return _random.Range(0.0f, 1.0f) < _config.fillRate;
}

// The flags are settled before any handler runs, so a handler told of a failure can start the next
// load at once.
bool LocalAdsSdk::FinishLoad(bool& loading, bool& loaded) {
    loading = false;
    loaded = Fills();
    return loaded;
}

void LocalAdsSdk::Deliver(const Pending& p) {
    switch (p.ev) {
        case Ev::BannerLoadDone:
            // Load, destroy and load again gives generations 1, 2 and 3. The first timer then
            // finds _bannerLoading true again, and only its old number 1 gives it away.
            if (p.generation != _bannerGeneration || !_bannerLoading) return;
            if (FinishLoad(_bannerLoading, _bannerLoaded)) {
                Fire(_events.bannerLoaded);
            } else {
                Fail(_events.bannerLoadFailed, kNoFill, kNoFillText);
            }
            return;
        case Ev::InterstitialLoadDone:
            if (FinishLoad(_interstitialLoading, _interstitialReady)) {
                Fire(_events.interstitialReady);
            } else {
                Fail(_events.interstitialLoadFailed, kNoFill, kNoFillText);
            }
            return;
        case Ev::RewardedLoadDone:
            if (FinishLoad(_rewardedLoading, _rewardedAvailable)) {
                Fire(_events.rewardedAvailabilityChanged, true);
            } else {
                // At fill rate 0 this repeats after every delay without telling the game.
                RequestRewarded();  // rewarded videos are fetched again without being asked
            }
            return;
        case Ev::InterstitialAutoClose:
            // The number tells this showing's timer from that of an earlier one the player closed.
            if (p.generation != _showGeneration || !_interstitialShowing) return;
            _interstitialShowing = false;
            Fire(_events.interstitialClosed);
            return;
        case Ev::RewardedDone:
            // Cleared before the handlers run, so they see the video as over. They are called in a
            // fixed order, ended, rewarded, closed, and the next fetch is requested last.
            _rewardedShowing = false;
            Fire(_events.rewardedEnded);
            Fire(_events.rewardedRewarded, std::string(kRewardPlacement));
            Fire(_events.rewardedClosed);
            RequestRewarded();
            return;
        case Ev::BannerLoadFailed: Fail(_events.bannerLoadFailed, p.code, p.error); return;
        case Ev::InterstitialLoadFailed: Fail(_events.interstitialLoadFailed, p.code, p.error); return;
        case Ev::InterstitialShowFailed: Fail(_events.interstitialShowFailed, p.code, p.error); return;
        case Ev::RewardedShowFailed: Fail(_events.rewardedShowFailed, p.code, p.error); return;
        case Ev::InterstitialShown: Fire(_events.interstitialShowSucceeded); return;
        case Ev::InterstitialOpened: Fire(_events.interstitialOpened); return;
        case Ev::InterstitialClosed: Fire(_events.interstitialClosed); return;
        case Ev::RewardedAvailability: Fire(_events.rewardedAvailabilityChanged, p.flag); return;
        case Ev::RewardedOpened: Fire(_events.rewardedOpened); return;
        case Ev::RewardedStarted: Fire(_events.rewardedStarted); return;
        case Ev::RewardedEnded: Fire(_events.rewardedEnded); return;
        case Ev::RewardedRewarded: Fire(_events.rewardedRewarded, std::string(kRewardPlacement)); return;
        case Ev::RewardedClosed: Fire(_events.rewardedClosed); return;
    }
}

void LocalAdsSdk::Init(const std::string& appKey, const std::vector<std::string>& adUnits) {
    _appKey = appKey;
    _adUnits = adUnits;
    _initialised = true;
    // Only rewarded videos start loading here; banners and interstitials wait for a request.
    if (std::find(adUnits.begin(), adUnits.end(), "rewardedvideo") != adUnits.end()) RequestRewarded();
}

void LocalAdsSdk::Subscribe(AdsEvents events) { _events = std::move(events); }

void LocalAdsSdk::LoadBanner(BannerSize, BannerPosition position) {
    if (!_initialised) {
        QueueFailure(Ev::BannerLoadFailed, kNotInitialised, kNotInitialisedText);
        return;
    }
    // A second request during a load is dropped whole, including its position.
    if (_bannerLoading) return;
    _bannerPosition = position;
    _bannerLoading = true;
    // Loading again takes a visible banner down until the new result arrives.
    _bannerLoaded = false;
    _bannerShown = true;  // a loaded banner shows unless hidden
    // The increment comes first, so the event carries the number that Deliver will compare with.
    Queue(Ev::BannerLoadDone, _config.latency, ++_bannerGeneration);
}

void LocalAdsSdk::DisplayBanner() { _bannerShown = true; }
void LocalAdsSdk::HideBanner() { _bannerShown = false; }

void LocalAdsSdk::DestroyBanner() {
    _bannerLoading = false;
    _bannerLoaded = false;
    _bannerShown = false;
    ++_bannerGeneration;  // a load still under way is forgotten
}

void LocalAdsSdk::LoadInterstitial() {
    if (!_initialised) {
        QueueFailure(Ev::InterstitialLoadFailed, kNotInitialised, kNotInitialisedText);
        return;
    }
    if (_interstitialLoading || _interstitialReady) return;
    _interstitialLoading = true;
    Queue(Ev::InterstitialLoadDone, _config.latency);
}

bool LocalAdsSdk::IsInterstitialReady() { return _interstitialReady; }

void LocalAdsSdk::ShowInterstitial() {
    // Needs no check for initialisation: the ready flag is set only by a finished load, which
    // LoadInterstitial refuses to start before Init.
    if (!_interstitialReady || _interstitialShowing) {
        QueueFailure(Ev::InterstitialShowFailed, kNothingToShow, kNothingToShowText);
        return;
    }
    _interstitialReady = false;
    _interstitialShowing = true;
    Queue(Ev::InterstitialOpened);
    Queue(Ev::InterstitialShown);
    // Must precede the queued auto-close, which carries this showing's number.
    ++_showGeneration;
    if (_config.interstitialAutoClose > 0)
        Queue(Ev::InterstitialAutoClose, _config.interstitialAutoClose, _showGeneration);
}

void LocalAdsSdk::CloseInterstitial() {
    if (!_interstitialShowing) return;
    // Called while the ad still counts as showing.
    if (closedByPlayer) closedByPlayer();
    _interstitialShowing = false;
    ++_showGeneration;  // the automatic close of this showing is no longer due
    Queue(Ev::InterstitialClosed);
}

bool LocalAdsSdk::IsRewardedVideoAvailable() { return _rewardedAvailable; }

void LocalAdsSdk::RequestRewarded() {
    if (_rewardedLoading || _rewardedAvailable) return;
    _rewardedLoading = true;
    // The floor of 0.05 s spaces out the retries after a failed fill when the latency is 0.
    Queue(Ev::RewardedLoadDone, std::max(_config.latency, 0.05f));
}

void LocalAdsSdk::ShowRewardedVideo() {
    if (!_rewardedAvailable || _rewardedShowing) {
        QueueFailure(Ev::RewardedShowFailed, kNothingToShow, kNothingToShowText);
        return;
    }
    // With the default settings, a video shown at clock 10 is done at 15 and its successor is
    // available no sooner than 15.5, because the next fetch starts only when RewardedDone is
    // delivered.
    _rewardedAvailable = false;
    _rewardedShowing = true;
    Queue(Ev::RewardedAvailability, 0, 0, false);
    Queue(Ev::RewardedOpened);
    Queue(Ev::RewardedStarted);
    Queue(Ev::RewardedDone, _config.rewardedDuration);
}

void LocalAdsSdk::OnApplicationPause(bool paused) {
    if (paused != _paused) _resync = true;
    _paused = paused;
}
