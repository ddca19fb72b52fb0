/*
 * Plays the height result in two stages. Start-up records the panel's resting scale and enlarges
 * it; Anim stores its arguments in members and starts the routine, which shrinks and fades in the
 * panel, waits, then reveals the bar and multiplier. The last step raises UpdateScore on Global to
 * start the count. OnStart has to run before Anim, or the resting scale is still 1.
 */
#include "feedback/HeightTextAnim.h"

#include "level/Global.h"
#include "level/LevelUi.h"
#include "platform/Registry.h"
#include "platform/SceneObject.h"
#include "platform/Tween.h"
#include "platform/Ui.h"

REGISTER_BEHAVIOUR(HeightTextAnim, Field("Golden", &HeightTextAnim::Golden));

void HeightTextAnim::OnStart() {
    // Only x is kept, so the panel is taken to be uniformly scaled: a resting 0.8 starts at 4.0
    // and returns to 0.8.
    DefaultScale = Object().LocalScale().x;
    Object().SetLocalScale(Vec3::One() * (DefaultScale * 5.0f));
}

void HeightTextAnim::GoldenColor() {
    if (TextLabel* height = ChildLabel(&Object(), 0)) height->color = Golden;
    if (Image* image = Object().Get<Image>()) image->color = Golden;
}

void HeightTextAnim::Anim(int Height, float TargetFadeForTheBarAboveScore) {
    targetFade = TargetFadeForTheBarAboveScore;
    // Without a reached marker the target score is still the one an earlier
    // level of this program run left behind; counting toward it would show
    // that level's result, so the run's score stays as it is.
    _heightReached = Height > 0;
    SetIntText(ChildLabel(&Object(), 0), Height, "", "M");
    StartRoutine("AnimText", AnimText());
}

Routine HeightTextAnim::AnimText() {
    Global* g = Global::Main();
    Ref<SceneObject> scoreHandler = g ? g->ScoreHandler : nullptr;
    Ref<SceneObject> multiplier = scoreHandler ? scoreHandler->Child(1) : nullptr;

    // The multiplier is sized from this panel's resting scale, not its own. It is enlarged now so
    // that it can shrink into place after the wait.
    if (multiplier) multiplier->SetLocalScale(Vec3::One() * (DefaultScale * 5.0f));
    Tween::Scale(Object(), DefaultScale, 0.3f);
    if (TextLabel* l = ChildLabel(&Object(), 0)) Tween::Fade(*l, 1.0f, 0.3f);
    if (TextLabel* l = ChildLabel(&Object(), 1)) Tween::Fade(*l, 1.0f, 0.3f);
    if (Image* image = Object().Get<Image>()) Tween::Fade(*image, 1.0f, 0.3f);
    co_await WaitSeconds(0.5f);

    SceneObject* barHolder = scoreHandler ? scoreHandler->Child(0) : nullptr;
    if (Image* bar = barHolder ? barHolder->Get<Image>() : nullptr) Tween::Fade(*bar, targetFade, 0.2f);
    if (multiplier) {
        Tween::Scale(*multiplier, DefaultScale, 0.3f);
        if (TextLabel* l = LabelOn(multiplier.Get())) Tween::Fade(*l, 1.0f, 0.3f);
    }
    // A target of 0 means there is nothing to count toward, even when a marker was reached.
    if (_heightReached && Global::TargetScore != 0) {
        if (Global* main = Global::Main()) main->UpdateScore = true;
    }
}
