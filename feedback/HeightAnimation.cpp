/*
 * Turns the first box contact on a marker into a one-time pop of its panel. The trigger latches
 * done and hands the marker's place on the ladder to the sound, then a routine sets Reached and
 * grows the panel before letting it settle to the scale read at start.
 */
#include "feedback/HeightAnimation.h"

#include "level/InstantiateHeights.h"
#include "level/LevelUi.h"
#include "platform/Engine.h"
#include "platform/Physics.h"
#include "platform/Registry.h"
#include "platform/SceneObject.h"
#include "platform/Tween.h"

REGISTER_BEHAVIOUR(HeightAnimation, Field("ColorA", &HeightAnimation::ColorA),
                   Field("Reached", &HeightAnimation::Reached));

void HeightAnimation::OnStart() {
    if (SceneObject* panel = Object().Child(0)) DefaultScale = panel->LocalScale();
}

void HeightAnimation::OnTriggerBegin(Collider& other) {
    if (other.Object().tag != "Box" || done) return;
    done = true;
    // Marker 1 (5 M) is the finish object's first child after its own four.
    const SceneObject* finish = Object().Parent();
    const bool onLadder = finish && finish->Get<InstantiateHeights>();
    // The place counts from 1: with kFirstMarkerChild at 4, child 4 passes 1 and child 6 passes 3.
    // A marker under any other parent passes 0.
    PlaySound(SoundCue::HeightMarkerPassed,
              onLadder ? Object().SiblingIndex() - InstantiateHeights::kFirstMarkerChild + 1 : 0);
    StartRoutine("Anim", Anim());
}

Routine HeightAnimation::Anim() {
    Reached = true;
    Ref<SceneObject> panel = Object().Child(0);
    if (panel) {
        Tween::Scale(*panel, DefaultScale * 1.2f, 0.3f);
        if (TextLabel* label = ChildLabel(panel.Get(), 0)) Tween::ColorTo(*label, ColorA, 0.2f);
    }
    co_await WaitSeconds(0.3f);
    if (panel) Tween::Scale(*panel, DefaultScale, 0.15f);
}
