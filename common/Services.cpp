/*
 * Maps haptic kinds and sound cues to fixed lower-case English names. The results are string
 * literals, so they stay valid for the whole run and callers must not free them.
 */
#include "common/Services.h"

const char* HapticKindName(HapticKind k) {
    switch (k) {
        case HapticKind::Success: return "success";
        case HapticKind::Warning: return "warning";
        case HapticKind::Failure: return "failure";
        case HapticKind::LightImpact: return "light impact";
        case HapticKind::HeavyImpact: return "heavy impact";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return "unknown";
}

const char* SoundCueName(SoundCue c) {
    switch (c) {
        case SoundCue::BoxPickedUp: return "box picked up";
        case SoundCue::BoxLanded: return "box landed";
        case SoundCue::BoxesBrokeOff: return "boxes broke off";
        case SoundCue::RunEndingHit: return "run-ending hit";
        case SoundCue::Coin: return "coin";
        case SoundCue::FeverStarted: return "fever started";
        case SoundCue::FeverEnded: return "fever ended";
        case SoundCue::HeightMarkerPassed: return "height marker passed";
        case SoundCue::BoxOnTruck: return "box on truck";
        case SoundCue::Result: return "result";
        case SoundCue::ButtonPressed: return "button pressed";
        case SoundCue::GameOverPrompt: return "game-over prompt";
    }
    // Without a default label above, compilers can warn when a new cue lacks a name.
    return "unknown";
}
