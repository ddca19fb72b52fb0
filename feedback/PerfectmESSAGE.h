// PerfectmESSAGE: the bonus message shown when fever starts. Each call floats
// it up 100 units while it fades in and out, then puts it back where it began.
#pragma once

#include "platform/Behaviour.h"

class PerfectmESSAGE : public BehaviourOf<PerfectmESSAGE> {
public:
    static constexpr const char* kClassName = "PerfectmESSAGE";

    void OnStart() override;
    void ShowBonusMessage();

private:
    Routine anim();
    float Ydefault = 0;
};
