// TapToContinueButton: the continue control of the result and game-over
// screens. A press hands over to the main camera's Global::TapToContinue.
#pragma once

#include "platform/Behaviour.h"

class TapToContinueButton : public BehaviourOf<TapToContinueButton> {
public:
    static constexpr const char* kClassName = "TapToContinueButton";
    void OnPointerPress() override;
};
