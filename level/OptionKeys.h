// The player's switches, kept in the settings store beside the four values of
// progress (StoredKeys.h): 1 for on, 0 for off.
#pragma once

#include <cstring>

#include "platform/Settings.h"

namespace OptionKeys {
// Sound effects; on unless switched off.
inline constexpr const char* SoundOn = "SoundOn";
// The music loop; off unless switched on (it is quiet, but it tires).
inline constexpr const char* MusicOn = "MusicOn";
// Haptic pulses (a controller's rumble); on unless switched off.
inline constexpr const char* HapticsOn = "HapticsOn";
// Ghosts of kept runs on the daily track; on unless switched off.
inline constexpr const char* GhostsOn = "GhostsOn";

struct Switch {
    const char* key;
    int defaultValue;
};
inline constexpr Switch kSwitches[] = {{SoundOn, 1}, {MusicOn, 0}, {HapticsOn, 1}, {GhostsOn, 1}};

// The switch stored under `key`, or null when the key is not one of them.
inline const Switch* Find(const char* key) {
    for (const Switch& s : kSwitches)
        if (key && std::strcmp(key, s.key) == 0) return &s;
    return nullptr;
}

// Whether a switch is on; a stored value other than 0 counts as on.
inline bool IsOn(const StoredSettings& settings, const Switch& s) {
    return settings.Read(s.key, s.defaultValue) != 0;
}
inline bool IsOn(const StoredSettings& settings, const char* key) {
    const Switch* s = Find(key);
    return s && IsOn(settings, *s);
}
}  // namespace OptionKeys
