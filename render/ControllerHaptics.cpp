/*
 * Opens a controller only when a pulse is asked for and holds that handle until the controller
 * detaches or this object is destroyed. Play goes through HasController, so each pulse rechecks
 * the connection before it looks up its strengths. If SDL's controller subsystem did not start,
 * HasController answers false and Play does nothing.
 */
#include "render/ControllerHaptics.h"

#include <SDL2/SDL.h>

ControllerHaptics::ControllerHaptics() {
    _subsystem = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
}

ControllerHaptics::~ControllerHaptics() {
    if (_controller) SDL_GameControllerClose(_controller);
    // Quit only balances a successful init, and comes after the handle is closed because closing
    // still needs the subsystem.
    if (_subsystem) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

RumblePulse ControllerHaptics::PulseFor(HapticKind kind) {
    switch (kind) {
        case HapticKind::LightImpact:
            return {0x1400, 0x3800, 40};
        case HapticKind::HeavyImpact:
            return {0xE000, 0x7000, 110};
        case HapticKind::Success:
            return {0x3000, 0xA000, 160};
        case HapticKind::Warning:
            return {0x8000, 0x4000, 240};
        case HapticKind::Failure:
            return {0xFFFF, 0xC000, 420};
    }
    return {0, 0, 0};
}

bool ControllerHaptics::HasController() {
    if (!_subsystem) return false;
    // The pointer stays non-null after an unplug, so it is cleared here to let the search below
    // run.
    if (_controller && !SDL_GameControllerGetAttached(_controller)) {
        SDL_GameControllerClose(_controller);
        _controller = nullptr;
    }
    if (!_controller) {
        // Controllers come and go; look again when a pulse is asked for.
        SDL_GameControllerUpdate();
        for (int i = 0; i < SDL_NumJoysticks() && !_controller; ++i)
            if (SDL_IsGameController(i)) _controller = SDL_GameControllerOpen(i);
    }
    return _controller != nullptr;
}

void ControllerHaptics::Play(HapticKind kind) {
    if (!HasController()) return;
    const RumblePulse p = PulseFor(kind);
    SDL_GameControllerRumble(_controller, p.lowFrequency, p.highFrequency, p.milliseconds);
}
