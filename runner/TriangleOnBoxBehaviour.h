// TriangleOnBoxBehaviour: spins the triangle marker shown on a loose box about
// its own vertical axis, 80 degrees per second of game time.
#pragma once

#include "platform/Behaviour.h"

class TriangleOnBoxBehaviour : public BehaviourOf<TriangleOnBoxBehaviour> {
public:
    static constexpr const char* kClassName = "TriangleOnBoxBehaviour";
    void OnFrame() override;
};
