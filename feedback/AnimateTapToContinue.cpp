/*
 * Swells the object by a tenth and back in a loop: each pass of Animate starts the next.
 */
#include "feedback/AnimateTapToContinue.h"

#include "platform/Registry.h"
#include "platform/SceneObject.h"
#include "platform/Tween.h"

REGISTER_BEHAVIOUR(AnimateTapToContinue);

void AnimateTapToContinue::OnStart() {
    DefaultS = Object().LocalScale().x;
    StartRoutine("Animate", Animate());
}

Routine AnimateTapToContinue::Animate() {
    Tween::Scale(Object(), DefaultS * 1.1f, 0.8f);
    // Resumes 0.01 seconds short of the tween's 0.8.
    co_await WaitSeconds(0.79f);
    Tween::Scale(Object(), DefaultS, 0.6f);
    co_await WaitSeconds(0.59f);
    StartRoutine("Animate", Animate());
}
