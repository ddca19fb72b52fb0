/*
 * Each late frame sets the plate's alpha from its label's: 0.55 with a half-faded label gives
 * 0.275. Without an image or a label nothing changes.
 */
#include "feedback/LabelPlate.h"

#include "common/Math.h"
#include "platform/Registry.h"
#include "platform/SceneObject.h"
#include "platform/Ui.h"

REGISTER_BEHAVIOUR(LabelPlate, Field("plateAlpha", &LabelPlate::plateAlpha));

void LabelPlate::OnLateFrame() {
    Image* plate = Object().Get<Image>();
    SceneObject* child = Object().Child(0);
    const TextLabel* label = child ? child->Get<TextLabel>() : nullptr;
    if (!plate || !label) return;
    plate->color.a = Clamp01(plateAlpha) * Clamp01(label->color.a);
}
