/*
 * Keeps two labels of the game-over screen pulsing, each in its own named chain of routines.
 * Activation records the resting scales, AnimateGameOverUi starts both chains, and Pulse does the
 * work for both through member pointers. Activation must come first, because every beat is
 * computed from the recorded scales.
 */
#include "feedback/TapToContinueBehaviour.h"

#include "platform/Engine.h"
#include "platform/Registry.h"
#include "platform/Tween.h"

REGISTER_BEHAVIOUR(TapToContinueBehaviour, Field("TapToContinueText", &TapToContinueBehaviour::TapToContinueText),
                   Field("TryAgainText", &TapToContinueBehaviour::TryAgainText),
                   Field("DefaultScaleTA", &TapToContinueBehaviour::DefaultScaleTA),
                   Field("DefaultScaleTTC", &TapToContinueBehaviour::DefaultScaleTTC));

void TapToContinueBehaviour::OnActivate() {
    if (TryAgainText) DefaultScaleTA = TryAgainText->LocalScale().x;
    if (TapToContinueText) DefaultScaleTTC = TapToContinueText->LocalScale().x;
}

void TapToContinueBehaviour::AnimateGameOverUi() {
    PlaySound(SoundCue::GameOverPrompt);
    StartRoutine("AnimateTA", AnimateTA());
    StartRoutine("AnimateTTC", AnimateTTC());
}

Routine TapToContinueBehaviour::AnimateTA() {
    // This beat lasts 0.99 + 0.79 = 1.78 s and the other label's 0.79 + 0.79 = 1.58 s, so the two
    // drift in and out of step.
    return Pulse("AnimateTA", &TapToContinueBehaviour::TryAgainText, &TapToContinueBehaviour::DefaultScaleTA, 1.0f,
                 0.8f);
}

Routine TapToContinueBehaviour::AnimateTTC() {
    return Pulse("AnimateTTC", &TapToContinueBehaviour::TapToContinueText, &TapToContinueBehaviour::DefaultScaleTTC,
                 0.8f, 0.8f);
}

// Each wait is a hundredth shorter than its tween, so the next tween takes over
// just before the last one would have settled.
Routine TapToContinueBehaviour::Pulse(const char* name, Ref<SceneObject> TapToContinueBehaviour::*label,
                                      float TapToContinueBehaviour::*rest, float growFor, float shrinkFor) {
    if (SceneObject* o = (this->*label).Get()) {
        // Ends the tail of the previous shrink, which would otherwise still be writing the scale
        // while the label grows.
        Tween::Kill(o, TweenChannel::Scale);
        Tween::Scale(*o, this->*rest * 1.2f, growFor);
    }
    co_await WaitSeconds(growFor - 0.01f);
    if (SceneObject* o = (this->*label).Get()) Tween::Scale(*o, this->*rest, shrinkFor);
    co_await WaitSeconds(shrinkFor - 0.01f);
    // The next beat carries the same name and members, so the two chains stay separate.
    StartRoutine(name, Pulse(name, label, rest, growFor, shrinkFor));
}
