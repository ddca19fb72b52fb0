#include "level/TapToContinueButton.h"

#include "level/Global.h"
#include "platform/Registry.h"

REGISTER_BEHAVIOUR(TapToContinueButton);

void TapToContinueButton::OnPointerPress() {
    if (Global* g = Global::Main()) g->TapToContinue();
}
