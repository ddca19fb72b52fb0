// HowToPlay: the how-to-play hint (a sprite whose parent is a sprite too).
// Slides between its two end points until the scene is reloaded; the start
// button fades it out, and it keeps sliding, invisible.
#pragma once

#include "platform/Behaviour.h"

class HowToPlay : public BehaviourOf<HowToPlay> {
public:
    static constexpr const char* kClassName = "HowToPlay";

    float leftTarget = 0;   // local x of the left end point
    float RightTarget = 0;  // local x of the right end point

    void OnStart() override;
    // Fades the hint and its parent's sprite to 0 over 0.5 s.
    void KillHTP();

private:
    Routine anim();
};
