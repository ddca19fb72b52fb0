/*
 * Plays the click, then passes the press to the main Global if there is one.
 */
#include "level/TapToContinueButton.h"

#include "level/Global.h"
#include "platform/Engine.h"
#include "platform/Registry.h"

REGISTER_BEHAVIOUR(TapToContinueButton);

void TapToContinueButton::OnPointerPress() {
    PlaySound(SoundCue::ButtonPressed);
    if (Global* g = Global::Main()) g->TapToContinue();
}
