// AnimateTapToContinue: a tap prompt that pulses on its own from creation.
#pragma once

#include "platform/Behaviour.h"

class AnimateTapToContinue : public BehaviourOf<AnimateTapToContinue> {
public:
    static constexpr const char* kClassName = "AnimateTapToContinue";
    void OnStart() override;

private:
    Routine Animate();
    float DefaultS = 1;
};
