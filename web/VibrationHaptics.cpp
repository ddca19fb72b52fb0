#include "web/VibrationHaptics.h"

#include <emscripten/emscripten.h>

namespace {

EM_JS(int, web_can_vibrate, (), {
    return (typeof navigator !== "undefined" && typeof navigator.vibrate === "function") ? 1 : 0;
});

// Browsers refuse (and return false) before the first tap on the page; that is
// not an error worth a word, the next pulse simply tries again.
EM_JS(void, web_vibrate, (int a, int b, int c, int count), {
    try { navigator.vibrate([ a, b, c ].slice(0, count)); } catch (e) {}
});

}  // namespace

VibrationHaptics::VibrationHaptics() : _available(web_can_vibrate() != 0) {}

// Phone motors are much stronger than a controller's rumble: short pulses,
// with the bad news longer and doubled.
VibrationPattern VibrationHaptics::PatternFor(HapticKind kind) {
    switch (kind) {
        case HapticKind::LightImpact:
            return {{12, 0, 0}, 1};
        case HapticKind::HeavyImpact:
            return {{35, 0, 0}, 1};
        case HapticKind::Success:
            return {{20, 60, 20}, 3};
        case HapticKind::Warning:
            return {{40, 80, 40}, 3};
        case HapticKind::Failure:
            return {{120, 60, 120}, 3};
    }
    return {};
}

void VibrationHaptics::Play(HapticKind kind) {
    if (!_available) return;
    const VibrationPattern p = PatternFor(kind);
    if (p.count > 0) web_vibrate(p.milliseconds[0], p.milliseconds[1], p.milliseconds[2], p.count);
}
