// VibrationHaptics: the game's haptic pulses through the browser's Vibration
// API (phones; desktops and iOS have none and nothing happens). A pulse is a
// pattern of on/off milliseconds; each kind has its own so that a player can
// tell them apart without looking.
#pragma once

#include <array>

#include "common/Services.h"

struct VibrationPattern {
    std::array<int, 3> milliseconds{};  // on, off, on; zeros at the end are left out
    int count = 0;
};

class VibrationHaptics : public IHaptics {
public:
    VibrationHaptics();
    void Play(HapticKind kind) override;
    static VibrationPattern PatternFor(HapticKind kind);
    // Whether this browser offers navigator.vibrate at all.
    bool Available() const { return _available; }

private:
    bool _available = false;
};
