// HeightAnimation: one marker of the finish ladder. The first box to touch it
// marks it reached and pops its panel; the end sequence reads Reached to find
// the height the tower made. Child 0 is the panel; the panel's child 0 the label.
#pragma once

#include "common/Math.h"
#include "platform/Behaviour.h"

class HeightAnimation : public BehaviourOf<HeightAnimation> {
public:
    static constexpr const char* kClassName = "HeightAnimation";

    Color ColorA;          // the label's colour once reached
    bool Reached = false;  // set on the first box contact

    void OnStart() override;
    void OnTriggerBegin(Collider& other) override;

private:
    Routine Anim();

    Vec3 DefaultScale = Vec3::One();
    bool done = false;
};
