// TapToContinueBehaviour: on child 1 of the game-over screen. Pulses the
// try-again and tap-to-continue labels around the scales they had when the
// screen was activated.
#pragma once

#include "platform/Behaviour.h"
#include "platform/Ref.h"
#include "platform/SceneObject.h"

class TapToContinueBehaviour : public BehaviourOf<TapToContinueBehaviour> {
public:
    static constexpr const char* kClassName = "TapToContinueBehaviour";

    Ref<SceneObject> TapToContinueText;
    Ref<SceneObject> TryAgainText;
    float DefaultScaleTA = 1;   // replaced on activation
    float DefaultScaleTTC = 1;  // replaced on activation

    void OnActivate() override;
    // Called once per game over, after the screen has been activated.
    void AnimateGameOverUi();

private:
    Routine AnimateTA();
    Routine AnimateTTC();
    // One beat: grow to rest x 1.2, back to rest, then start anew under name.
    Routine Pulse(const char* name, Ref<SceneObject> TapToContinueBehaviour::*label,
                  float TapToContinueBehaviour::*rest, float growFor, float shrinkFor);
};
