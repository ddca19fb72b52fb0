/*
 * Builds the finish area in two stages: start-up stacks the height markers above the finish
 * object, and the end of the run turns the box count into a number of trucks. Markers are attached
 * in order of height, so a marker's child index tells its height. Activatetrucks passes its
 * results on through IntNumberOfTrucks and Global's Trucks, which the box-loading routine reads
 * afterwards.
 */
#include "level/InstantiateHeights.h"

#include <memory>
#include <string>
#include <vector>

#include "level/Global.h"
#include "level/LevelUi.h"
#include "level/TruckController.h"
#include "platform/Engine.h"
#include "platform/Registry.h"
#include "platform/Render.h"
#include "platform/Tween.h"

REGISTER_BEHAVIOUR(InstantiateHeights, Field("HeightsObj", &InstantiateHeights::HeightsObj),
                   Field("DefaultFontSize", &InstantiateHeights::DefaultFontSize),
                   Field("TruckPosition", &InstantiateHeights::TruckPosition),
                   Field("TruckPrefab", &InstantiateHeights::TruckPrefab),
                   Field("IntNumberOfTrucks", &InstantiateHeights::IntNumberOfTrucks));

// The end sequence finds the markers as children 4 to 33, so the finish object
// must bring exactly its four own children.
static const bool kFinishChildrenChecked [[maybe_unused]] = Registry::Instance().AddValidator(
    "InstantiateHeights", [](const Behaviour& b, std::vector<std::string>& problems) {
        const SceneObject* finish = b.ObjectPtr();
        if (!finish) return;
        // Tested for equality because one child too many or too few would shift every marker's
        // index.
        if (finish->ChildCount() != InstantiateHeights::kFirstMarkerChild)
            problems.push_back("the finish object needs exactly 4 children of its own (it has " +
                               std::to_string(finish->ChildCount()) + ")");
        else if (!ChildLabel(finish->Child(0), 0))
            problems.push_back("child 0 of the finish object needs a TextLabel on its own child 0");
    });

void InstantiateHeights::OnStart() {
    SceneObject& finish = Object();
    if (const TextLabel* sample = ChildLabel(finish.Child(0), 0))
        DefaultFontSize = static_cast<int>(sample->fontSize);
    if (!HeightsObj) return;

    // The finish object's own y scale is the step between markers: at base 0 and scale 2, marker 1
    // stands at y 2 and marker 30 at y 60, labelled 5 M and 150 M.
    const float h = finish.LocalScale().y;
    const Vec3 base = finish.Position();
    const Quat rotation = finish.Rotation();
    const MeshRenderer* ownRenderer = finish.Get<MeshRenderer>();

    for (int k = 1; k <= kMarkerCount; ++k) {
        SceneObject* marker =
            Instantiate(*HeightsObj, {base.x, base.y + h * static_cast<float>(k), base.z}, rotation);
        // Each marker gets a material of its own so that it can change colour alone.
        if (auto* renderer = marker->Get<MeshRenderer>(); renderer && ownRenderer && ownRenderer->GetMaterial()) {
            auto own = std::make_shared<Material>();
            // Keeping the name lets LevelTheme, which matches materials by name, still find the
            // copy.
            own->name = ownRenderer->GetMaterial()->name;
            own->color = ownRenderer->GetMaterial()->color;
            renderer->SetMaterial(std::move(own));
        }
        marker->SetParent(&finish, true);
        TextLabel* label = ChildLabel(marker->Child(0), 0);
        SetIntText(label, 5LL * k, "", " M");
        // Grows even when a marker has no label; a sample size of 20 gives 21 on the first marker
        // and 50 on the last.
        ++DefaultFontSize;
        if (label) label->fontSize = static_cast<float>(DefaultFontSize);
    }
}

void InstantiateHeights::MoveBarier() {
    if (SceneObject* barrier = Object().Child(2)) Tween::LocalMoveY(*barrier, -60.0f, 1.5f);
}

void InstantiateHeights::Activatetrucks(int AmountOfBox) {
    if (!TruckPrefab) return;
    const Vec3 at = TruckPosition ? TruckPosition->Position() : Object().Position();
    SceneObject* group = Instantiate(*TruckPrefab, at, Quat::Identity());

    const TruckController* layout = group->Get<TruckController>();
    const int slots = layout ? layout->MaxBoxSlotsByTruck : 0;
    // Guards the division below. The group remains placed and is still handed to Global, but no
    // truck is activated.
    if (slots < 1) {
        Log("InstantiateHeights: the truck group needs a TruckController with MaxBoxSlotsByTruck of 1 or more");
        IntNumberOfTrucks = 0;
    } else {
        const int boxes = AmountOfBox > 0 ? AmountOfBox : 0;
        // Rounds up: 23 boxes at 10 slots need 3 trucks, 20 need 2, and 0 need none.
        IntNumberOfTrucks = boxes / slots + (boxes % slots != 0 ? 1 : 0);
    }
    // The count may exceed the trucks the group has; the second condition stops at the last child.
    for (int i = 0; i < IntNumberOfTrucks && i < group->ChildCount(); ++i) group->Child(i)->SetActive(true);

    if (Global* g = Global::Main()) g->Trucks = group;
}
