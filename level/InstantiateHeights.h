// InstantiateHeights: on the finish line proper (tagged "FinishLine"). Raises
// the ladder of 30 height markers when the finish area is made, lowers the
// barrier when the character arrives and places the trucks the tower needs.
//
// The finish object has four children of its own (0: holds the sample label
// as its child 0; 2: the barrier); the markers become children 4 to 33.
#pragma once

#include "platform/Behaviour.h"
#include "platform/Ref.h"
#include "platform/SceneObject.h"

class InstantiateHeights : public BehaviourOf<InstantiateHeights> {
public:
    static constexpr const char* kClassName = "InstantiateHeights";

    static constexpr int kMarkerCount = 30;
    static constexpr int kFirstMarkerChild = 4;

    Ref<SceneObject> HeightsObj;  // marker template; its label is child 0 of child 0
    int DefaultFontSize = 0;      // ends as the sample size + 30
    Ref<SceneObject> TruckPosition;
    Ref<SceneObject> TruckPrefab;  // carries TruckController; children are the trucks
    int IntNumberOfTrucks = 0;

    void OnStart() override;
    // Sinks the barrier (child 2) to local y -60.
    void MoveBarier();
    // Places the truck group and activates as many trucks as AmountOfBox boxes need.
    void Activatetrucks(int AmountOfBox);
};
