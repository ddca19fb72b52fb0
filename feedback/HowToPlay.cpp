/*
 * Slides the hint left and right by a routine that starts itself again after each round trip.
 * KillHTP only fades the two sprites and leaves that routine alone.
 */
#include "feedback/HowToPlay.h"

#include "platform/Registry.h"
#include "platform/SceneObject.h"
#include "platform/Tween.h"
#include "platform/Ui.h"

REGISTER_BEHAVIOUR(HowToPlay, Field("leftTarget", &HowToPlay::leftTarget),
                   Field("RightTarget", &HowToPlay::RightTarget));

void HowToPlay::OnStart() { StartRoutine("anim", anim()); }

void HowToPlay::KillHTP() {
    if (Sprite* s = Object().Get<Sprite>()) Tween::Fade(*s, 0.0f, 0.5f);
    SceneObject* parent = Object().Parent();
    if (Sprite* s = parent ? parent->Get<Sprite>() : nullptr) Tween::Fade(*s, 0.0f, 0.5f);
}

Routine HowToPlay::anim() {
    Tween::LocalMoveX(Object(), leftTarget, 1.3f);
    // The wait ends 0.02 s before the move does, so the turn begins without a pause at the end
    // point.
    co_await WaitSeconds(1.28f);
    Tween::LocalMoveX(Object(), RightTarget, 1.3f);
    co_await WaitSeconds(1.28f);
    StartRoutine("anim", anim());
}
