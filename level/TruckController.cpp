#include "level/TruckController.h"

#include <string>
#include <utility>
#include <vector>

#include "platform/Registry.h"

REGISTER_BEHAVIOUR(TruckController, Field("MaxBoxSlotsByTruck", &TruckController::MaxBoxSlotsByTruck),
                   Field("LevelAmount", &TruckController::LevelAmount),
                   Field("BoxAmountPerRow", &TruckController::BoxAmountPerRow),
                   Field("LineAmount", &TruckController::LineAmount), Field("FBR", &TruckController::FBR));

// A truck with no slot, or a layout counter that can never wrap, would send
// every box into one place; refuse such a scene when it loads.
static const bool kTruckLayoutChecked [[maybe_unused]] = Registry::Instance().AddValidator(
    "TruckController", [](const Behaviour& b, std::vector<std::string>& problems) {
        const auto& t = static_cast<const TruckController&>(b);
        const std::pair<const char*, int> counts[] = {{"MaxBoxSlotsByTruck", t.MaxBoxSlotsByTruck},
                                                      {"BoxAmountPerRow", t.BoxAmountPerRow},
                                                      {"LevelAmount", t.LevelAmount},
                                                      {"LineAmount", t.LineAmount}};
        for (const auto& [name, value] : counts)
            if (value < 1) problems.push_back(std::string(name) + " must be at least 1, not " + std::to_string(value));
    });
