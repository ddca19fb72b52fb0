/*
 * Flies a coin to the counter and refreshes the counter's label on landing. Both entry points end
 * in Animate; the bonus path first waits, places the coin and adds to the stored total, while a
 * track coin arrives already counted.
 */
#include "level/CoinUiBehaviour.h"

#include "level/Global.h"
#include "level/LevelUi.h"
#include "level/StoredKeys.h"
#include "level/StoredProgress.h"
#include "platform/Engine.h"
#include "platform/Registry.h"
#include "platform/Render.h"
#include "platform/Tween.h"

REGISTER_BEHAVIOUR(CoinUiBehaviour);

void CoinUiBehaviour::OnCreate() {
    if (Global* g = Global::Main()) CoinUITarget = g->CoinObj;
}

void CoinUiBehaviour::AnimateCoin() { StartRoutine("Animate", Animate()); }

void CoinUiBehaviour::GiveACoinBonus(float TimeToWait, SceneObject* BoxPos) {
    boxposition = BoxPos;
    ttw = TimeToWait;
    StartRoutine("FinishLineAnimator", FinishLineAnimator());
}

Routine CoinUiBehaviour::FinishLineAnimator() {
    co_await WaitSeconds(ttw);
    PlayHaptic(HapticKind::HeavyImpact);
    PlaySound(SoundCue::Coin);
    Camera* cam = Engine::Get().MainCamera();
    // The box's position is read after the wait, so the coin appears where the box is by then.
    if (cam && boxposition) Object().SetPosition(cam->WorldToScreenPoint(boxposition->Position()));
    if (Global* g = Global::Main(); g && g->EndGameCanvas) Object().SetParent(g->EndGameCanvas.Get(), true);
    StoredProgress::Add(Settings(), StoredKeys::CoinsSaved, 0, 1);
    StartRoutine("Animate", Animate());
}

Routine CoinUiBehaviour::Animate() {
    if (CoinUITarget) {
        Tween::Move(Object(), CoinUITarget->Position(), 0.6f);
        Tween::Scale(Object(), CoinUITarget->LocalScale(), 0.3f);
    }
    co_await WaitSeconds(0.6f);
    // The label is set from storage, not raised by one, so coins landing close together still show
    // the right total.
    SetIntText(ChildLabel(CoinUITarget.Get(), 0), Settings().Read(StoredKeys::CoinsSaved, 0));
    Destroy(&Object());
}
