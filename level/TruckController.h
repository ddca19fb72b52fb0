// TruckController: on the truck group. Only carries the capacity and slot
// layout shared by every truck of the group; the truck loading reads it.
// The scene is expected to make MaxBoxSlotsByTruck equal to
// BoxAmountPerRow * LevelAmount * LineAmount.
#pragma once

#include "platform/Behaviour.h"
#include "platform/Ref.h"
#include "platform/SceneObject.h"

class TruckController : public BehaviourOf<TruckController> {
public:
    static constexpr const char* kClassName = "TruckController";

    int MaxBoxSlotsByTruck = 1;  // at least 1
    int LevelAmount = 1;         // layers stacked upward
    int BoxAmountPerRow = 1;     // boxes side by side in one layer
    int LineAmount = 1;          // lines one behind the other
    // First-slot reference inside a truck: local position = first slot, local
    // scale = step between slots (x also the loaded box's scale), world
    // rotation = a loaded box's local rotation.
    Ref<SceneObject> FBR;
};
