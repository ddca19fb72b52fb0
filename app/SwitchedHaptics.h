// SwitchedHaptics: the game's haptic pulses pass to the device's haptics only
// while the player's haptics switch (OptionKeys::HapticsOn) is on.
#pragma once

#include <memory>

#include "common/Services.h"

class SwitchedHaptics : public IHaptics {
public:
    explicit SwitchedHaptics(std::unique_ptr<IHaptics> inner) : _inner(std::move(inner)) {}
    void Play(HapticKind kind) override;

private:
    std::unique_ptr<IHaptics> _inner;
};
