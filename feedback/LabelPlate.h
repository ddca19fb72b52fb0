// LabelPlate: the dark plate behind a world label (a rung of the finish
// ladder). It sits on the plate's object, whose child 0 carries the label, and
// keeps the plate as opaque as the label is: when the end of the run fades the
// rungs' labels out, their plates go with them instead of standing empty.
#pragma once

#include "platform/Behaviour.h"

class LabelPlate : public BehaviourOf<LabelPlate> {
public:
    static constexpr const char* kClassName = "LabelPlate";

    float plateAlpha = 0.55f;  // the plate's alpha while its label is fully shown

    void OnLateFrame() override;
};
