// HeightTextAnim: the height result panel. Waits enlarged from creation; Anim
// shrinks it to rest while it fades in with the height, then brings in the
// score multiplier label and starts the score count-up when a marker was
// reached and there is a target.
// Child 0 is the height label, child 1 the best-height label; the panel has an
// Image of its own.
#pragma once

#include "common/Math.h"
#include "platform/Behaviour.h"

class HeightTextAnim : public BehaviourOf<HeightTextAnim> {
public:
    static constexpr const char* kClassName = "HeightTextAnim";

    Color Golden;  // colour of a new best height

    void OnStart() override;
    // A new best height: the height label and the panel's image turn golden at once.
    void GoldenColor();
    // Shows Height followed by "M" and plays the reveal once.
    void Anim(int Height, float TargetFadeForTheBarAboveScore);

private:
    Routine AnimText();

    float DefaultScale = 1;
    float targetFade = 0;
    bool _heightReached = false;  // Anim was given a marker's height
};
