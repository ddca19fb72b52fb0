/*
 * Reads both switches from the engine's settings at each call, so a later change needs another
 * call.
 */
#include "app/StoredSoundSwitches.h"

#include "level/OptionKeys.h"
#include "platform/Engine.h"

SoundPlayer::Switches StoredSoundSwitches(const Engine& engine) {
    SoundPlayer::Switches s;
    s.sound = OptionKeys::IsOn(*engine.settings, OptionKeys::SoundOn);
    s.music = OptionKeys::IsOn(*engine.settings, OptionKeys::MusicOn);
    return s;
}
