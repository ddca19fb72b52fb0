// RecordingHaptics: remembers every pulse, for tests.
#pragma once

#include <algorithm>
#include <vector>

#include "common/Services.h"

// Pulses are kept in the order played, repeats included, so tests can check both the sequence and
// the count per kind.
class RecordingHaptics : public IHaptics {
public:
    void Play(HapticKind kind) override { played.push_back(kind); }
    int Count(HapticKind kind) const {
        return static_cast<int>(std::count(played.begin(), played.end(), kind));
    }
    std::vector<HapticKind> played;
};
