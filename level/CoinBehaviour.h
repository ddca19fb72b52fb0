// CoinBehaviour: a coin spinning on the track. The first touch by the
// character or a box counts it into the stored total at once and sends a
// flying coin to the coin counter.
#pragma once

#include "platform/Behaviour.h"
#include "platform/Ref.h"
#include "platform/SceneObject.h"

class CoinBehaviour : public BehaviourOf<CoinBehaviour> {
public:
    static constexpr const char* kClassName = "CoinBehaviour";

    Ref<SceneObject> CoinUi;  // flying-coin template carrying CoinUiBehaviour

    void OnFrame() override;
    void OnTriggerBegin(Collider& other) override;

private:
    bool done = false;
};
