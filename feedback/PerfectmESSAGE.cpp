#include "feedback/PerfectmESSAGE.h"

#include "platform/Registry.h"
#include "platform/SceneObject.h"
#include "platform/Tween.h"
#include "platform/Ui.h"

REGISTER_BEHAVIOUR(PerfectmESSAGE);

void PerfectmESSAGE::OnStart() { Ydefault = Object().Position().y; }

void PerfectmESSAGE::ShowBonusMessage() { StartRoutine("anim", anim()); }

Routine PerfectmESSAGE::anim() {
    if (TextLabel* l = Object().Get<TextLabel>()) Tween::Fade(*l, 1.0f, 1.0f);
    Tween::MoveY(Object(), Ydefault + 100.0f, 2.0f);
    co_await WaitSeconds(0.98f);
    if (TextLabel* l = Object().Get<TextLabel>()) Tween::Fade(*l, 0.0f, 1.0f);
    co_await WaitSeconds(1.0f);
    // The rise still has a moment to run; stop it so the message rests where it began.
    Tween::Kill(&Object(), TweenChannel::WorldY);
    const Vec3 p = Object().Position();
    Object().SetPosition({p.x, Ydefault, p.z});
}
