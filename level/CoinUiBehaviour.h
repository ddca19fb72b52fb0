// CoinUiBehaviour: a flying UI coin. It flies from where it was made to the
// coin counter, and when it lands the counter shows the stored total. A bonus
// coin (truck loading) first waits, then appears over its box and adds itself
// to the stored total before it flies.
#pragma once

#include "platform/Behaviour.h"
#include "platform/Ref.h"
#include "platform/SceneObject.h"

class CoinUiBehaviour : public BehaviourOf<CoinUiBehaviour> {
public:
    static constexpr const char* kClassName = "CoinUiBehaviour";

    // Runs inside the copy: the target is the main camera's Global CoinObj.
    void OnCreate() override;
    // A track coin's flight, started on a fresh copy.
    void AnimateCoin();
    // A bonus coin over BoxPos, shown after TimeToWait seconds of real time.
    void GiveACoinBonus(float TimeToWait, SceneObject* BoxPos);

private:
    Routine Animate();
    Routine FinishLineAnimator();

    Ref<SceneObject> CoinUITarget;
    float ttw = 0;
    Ref<SceneObject> boxposition;
};
