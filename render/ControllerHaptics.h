// ControllerHaptics: the game's haptic pulses as short rumbles of the first
// connected game controller (SDL). Each kind has its own strength and length so
// that a player can tell them apart; with no controller nothing happens.
#pragma once

#include <cstdint>

#include "common/Services.h"

struct _SDL_GameController;

struct RumblePulse {
    uint16_t lowFrequency;   // strength of the heavy motor, 0..65535
    uint16_t highFrequency;  // strength of the light motor
    uint32_t milliseconds;
};

class ControllerHaptics : public IHaptics {
public:
    ControllerHaptics();
    ~ControllerHaptics() override;
    ControllerHaptics(const ControllerHaptics&) = delete;
    ControllerHaptics& operator=(const ControllerHaptics&) = delete;

    void Play(HapticKind kind) override;
    static RumblePulse PulseFor(HapticKind kind);
    bool HasController();

private:
    _SDL_GameController* _controller = nullptr;
    bool _subsystem = false;
};
