#include "render/RenderQuality.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Measured on Mesa's llvmpipe at 720 x 1280 with a 150-box tower, as CPU time
// per frame (all threads): 20, 26, 35, 40, 51, 77 and 130 ms. The fragment
// work dominates, so each step adds roughly a third. Pixels go first
// (resolution), then the shadows' softness; multisampling, which costs as
// much at 2 samples as at 4 on a software rasteriser, comes last and whole.
constexpr std::array<QualityLevel, kQualityLevels> kLadder{{
    {0.5f, 0, 512, 1},
    {0.6f, 0, 1024, 1},
    {0.7f, 0, 1024, 4},
    {0.85f, 0, 1024, 4},
    {1.0f, 0, 1024, 4},
    {1.0f, 0, 2048, 12},
    {1.0f, 4, 2048, 12},
}};

constexpr bool WholeMultiplesOfTheSmallestMap() {
    for (const QualityLevel& q : kLadder)
        if (q.shadowMapSize % kSmallestShadowMap != 0) return false;
    return true;
}
static_assert(WholeMultiplesOfTheSmallestMap(), "the shadow's texel snapping needs it");

// A window slower than this share of the budget steps down; far slower, two steps.
constexpr double kSlow = 1.08, kVerySlow = 1.8;
// Windows faster than this share count toward a step up.
constexpr double kFast = 0.7;
// A step up judged slow within this many windows was a step too far.
constexpr int kJudgeWindows = 3;

int ParseLevel(const char* text) {
    if (text == nullptr || *text == '\0') return kQualityAuto - 1;
    if (std::strcmp(text, "auto") == 0) return kQualityAuto;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (*end != '\0' || v < 0 || v > kTopQuality) return kQualityAuto - 1;
    return static_cast<int>(v);
}

}  // namespace

const QualityLevel& QualityFor(int level) {
    return kLadder[static_cast<size_t>(std::clamp(level, 0, kTopQuality))];
}

int ChosenQuality(int storedValue) {
    const int fromEnvironment = ParseLevel(std::getenv(kQualityEnvironment));
    if (fromEnvironment >= kQualityAuto) return fromEnvironment;
    return storedValue >= 0 && storedValue <= kTopQuality ? storedValue : kQualityAuto;
}

QualityGovernor::QualityGovernor(int fixedLevel, int startLevel)
    : _automatic(fixedLevel < 0),
      _level(std::clamp(fixedLevel < 0 ? startLevel : fixedLevel, 0, kTopQuality)) {}

void QualityGovernor::Step(int delta) {
    _level = std::clamp(_level + delta, 0, kTopQuality);
    _skip = kSettleFrames;
    _filled = 0;
    _fastWindows = 0;
    _steadyWindows = 0;
}

bool QualityGovernor::AddFrame(double seconds, double budget) {
    if (_skip > 0) {
        --_skip;
        // The start-up of an unproven start is cut short (the settling after a change is not).
        _warmUpSeconds += seconds;
        if (_unproven && _startingUp && _warmUpSeconds >= kUnprovenWarmUpSeconds) _skip = 0;
        if (_skip == 0) _startingUp = false;
        return false;
    }
    _times[static_cast<size_t>(_filled++)] = seconds;
    if (_unproven && _automatic && budget > 0) {
        if (seconds <= budget * kVerySlow || _level == 0) {
            _unproven = false;  // this level holds well enough for the windows to judge it, or it is the last
        } else if (++_verySlowRun >= kUnprovenRun && _level > 0) {
            std::array<double, kUnprovenRun> run{};
            std::copy(_times.begin() + (_filled - kUnprovenRun), _times.begin() + _filled, run.begin());
            std::nth_element(run.begin(), run.begin() + kUnprovenRun / 2, run.end());
            _lastMedian = run[kUnprovenRun / 2];
            _verySlowRun = 0;
            Step(-2);
            return true;
        }
    }
    if (_filled < kWindow) return false;
    _filled = 0;
    std::array<double, kWindow> sorted = _times;
    std::nth_element(sorted.begin(), sorted.begin() + kWindow / 2, sorted.end());
    _lastMedian = sorted[kWindow / 2];
    if (!_automatic || budget <= 0) return false;

    if (_windowsSinceUp >= 0) ++_windowsSinceUp;
    if (_lastMedian > budget * kSlow) {
        if (_windowsSinceUp >= 0 && _windowsSinceUp <= kJudgeWindows)
            _backOff = std::min(_backOff * 2, kMaxBackOff);
        _windowsSinceUp = -1;
        _fastWindows = 0;
        _steadyWindows = 0;
        if (_level == 0) return false;
        Step(_lastMedian > budget * kVerySlow ? -2 : -1);
        return true;
    }
    if (_windowsSinceUp > kJudgeWindows) _windowsSinceUp = -1;  // the last step up held
    const bool fast = _lastMedian < budget * kFast;
    _fastWindows = fast ? _fastWindows + 1 : 0;
    _steadyWindows = _synced ? _steadyWindows + 1 : 0;
    if (_level < kTopQuality &&
        (_fastWindows >= kFastWindows * _backOff || _steadyWindows >= kSyncedWindows * _backOff)) {
        Step(+1);
        _windowsSinceUp = 0;
        return true;
    }
    return false;
}
