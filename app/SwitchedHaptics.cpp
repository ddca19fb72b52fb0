/*
 * Forwards a pulse unless the stored switch is off; without an engine it passes unchecked.
 */
#include "app/SwitchedHaptics.h"

#include "level/OptionKeys.h"
#include "platform/Engine.h"

void SwitchedHaptics::Play(HapticKind kind) {
    if (!_inner) return;
    if (Engine::Exists() && !OptionKeys::IsOn(Settings(), OptionKeys::HapticsOn)) return;
    _inner->Play(kind);
}
