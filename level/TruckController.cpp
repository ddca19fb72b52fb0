#include "level/TruckController.h"

#include "platform/Registry.h"

REGISTER_BEHAVIOUR(TruckController, Field("MaxBoxSlotsByTruck", &TruckController::MaxBoxSlotsByTruck),
                   Field("LevelAmount", &TruckController::LevelAmount),
                   Field("BoxAmountPerRow", &TruckController::BoxAmountPerRow),
                   Field("LineAmount", &TruckController::LineAmount), Field("FBR", &TruckController::FBR));
