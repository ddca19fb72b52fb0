/*
 * Runs the fever bar as a small state machine on two flags: ResetToZero while fever drains a full
 * bar, ResetToZeroFail while a broken streak or game over empties it. IncrementFever fills the bar
 * and starts fever, ResetFever and CancelFeverGameOver start the fast drain, and OnFrame moves the
 * bar and clears each flag at zero. The two flags are never set together, since each entry point
 * checks or clears the other. The label pulse and background blink are routines that restart
 * themselves until they are stopped by name.
 */
#include "fever/FeverController.h"

#include "feedback/PerfectmESSAGE.h"
#include "level/Global.h"
#include "level/LevelUi.h"
#include "platform/Engine.h"
#include "platform/Registry.h"
#include "platform/Tween.h"
#include "platform/Ui.h"
#include "tower/TowerController.h"

REGISTER_BEHAVIOUR(FeverController, Field("NumberText", &FeverController::NumberText),
                   Field("DefaultScale", &FeverController::DefaultScale),
                   Field("TowerController", &FeverController::TowerController),
                   Field("TopDragFever", &FeverController::TopDragFever),
                   Field("TopForceScaleFever", &FeverController::TopForceScaleFever),
                   Field("TopWindScaleFever", &FeverController::TopWindScaleFever),
                   Field("TopWindSpeedFever", &FeverController::TopWindSpeedFever),
                   Field("TopBalanceLossFever", &FeverController::TopBalanceLossFever),
                   Field("DragFever", &FeverController::DragFever),
                   Field("ForceScaleFever", &FeverController::ForceScaleFever),
                   Field("ZswayFever", &FeverController::ZswayFever),
                   Field("StifnessFever", &FeverController::StifnessFever),
                   Field("WobbleFever", &FeverController::WobbleFever),
                   Field("DifficultyWindScaleFever", &FeverController::DifficultyWindScaleFever),
                   Field("DifficulyWindSpeedFever", &FeverController::DifficulyWindSpeedFever),
                   Field("FeverSlider", &FeverController::FeverSlider),
                   Field("FeverBackground", &FeverController::FeverBackground),
                   Field("perfectmessage", &FeverController::perfectmessage));

namespace {
constexpr float kPickUpShare = 0.05f;  // twenty clean pick-ups fill the bar
}

::TowerController* FeverController::Tower() const {
    // The member TowerController hides the class of the same name inside this class, so the type
    // needs the leading colons.
    return TowerController ? TowerController->Get<::TowerController>() : nullptr;
}

Slider* FeverController::Bar() const { return FeverSlider ? FeverSlider->Get<Slider>() : nullptr; }

void FeverController::FadeBackgroundOut() {
    if (Image* bg = FeverBackground ? FeverBackground->Get<Image>() : nullptr) {
        // A blink fade may still be running on the image; it is ended first so that it cannot pull
        // the alpha back up.
        Tween::Kill(bg);
        Tween::Fade(*bg, 0.0f, 0.2f);
    }
}

void FeverController::IncrementFever() {
    // Pick-ups during either drain are dropped, not saved for later, so the next streak starts
    // from an empty bar.
    if (GameOver || ResetToZero || ResetToZeroFail) return;
    Slider* bar = Bar();
    if (!bar) return;
    bar->SetValue(bar->Value() + kPickUpShare);
    if (bar->Value() < 1.0f) return;

    if (auto* message = perfectmessage ? perfectmessage->Get<PerfectmESSAGE>() : nullptr) message->ShowBonusMessage();
    Global::CurrentScore += 100;
    // The score was changed directly above, so its label is rewritten here to show the 100 points
    // at once.
    if (Global* g = Global::Main()) SetShortestText(LabelOn(g->ScoreHandler.Get()), Global::CurrentScore);
    StartRoutine("waitmoment", waitmoment());
    StartRoutine("FeverModeActive", FeverModeActive());
    StartRoutine("backgroundFever", backgroundFever());
    // From here OnFrame drains the bar, and this flag also blocks further pick-ups and breaks
    // until the bar is empty.
    ResetToZero = true;
    PlaySound(SoundCue::FeverStarted);
}

void FeverController::ResetFever() {
    // A break during fever is ignored, so losing a box does not cut fever short. During a fast
    // drain the shrink below is not started again.
    if (ResetToZero || ResetToZeroFail) return;
    ResetToZeroFail = true;
    if (NumberText) Tween::Kill(NumberText.Get(), TweenChannel::Scale);
    Tween::Kill(&Object(), TweenChannel::Scale);
    Tween::Scale(Object(), 0.0f, 0.5f);
}

void FeverController::CancelFeverGameOver() {
    if (ResetToZero) PlaySound(SoundCue::FeverEnded);
    // Both loops have to be stopped here: clearing ResetToZero below keeps OnFrame out of the
    // branch that would stop them.
    StopRoutine("FeverModeActive");
    StopRoutine("backgroundFever");
    // GameOver is not cleared anywhere in this class, so pick-ups stay blocked after the drain has
    // finished and cleared its own flag.
    GameOver = true;
    ResetToZeroFail = true;
    ResetToZero = false;
    Tween::Scale(Object(), 0.0f, 0.3f);
    FadeBackgroundOut();
}

void FeverController::OnFrame() {
    const float dt = Time().deltaTime;
    Slider* bar = Bar();
    if (!bar) return;
    if (ResetToZero) {
        // At smoothTime 0.2 a full bar takes 1 / 0.2 = 5 s of game time to empty.
        bar->SetValue(MoveTowards(bar->Value(), 0.0f, dt * smoothTime));
        // The exact comparison works because MoveTowards lands on its target instead of stepping
        // past it.
        if (bar->Value() == 0.0f) {
            // The pulse's tween and routine both end before the label shrinks; a beat left alive
            // would scale it up again.
            Tween::Kill(&Object(), TweenChannel::Scale);
            StopRoutine("FeverModeActive");
            StopRoutine("backgroundFever");
            FadeBackgroundOut();
            Tween::Scale(Object(), 0.0f, 0.25f);
            if (::TowerController* t = Tower()) t->FeverEnabled = false;
            ResetToZero = false;
            PlaySound(SoundCue::FeverEnded);
        }
    }
    if (ResetToZeroFail) {
        // At smoothTimeFail 2 a bar at 0.6 empties in 0.3 s, and a full one in 0.5 s.
        bar->SetValue(MoveTowards(bar->Value(), 0.0f, dt * smoothTimeFail));
        if (bar->Value() == 0.0f) ResetToZeroFail = false;
    }
}

Routine FeverController::waitmoment() {
    if (::TowerController* t = Tower()) t->FeverEnabled = true;
    co_await WaitSeconds(0.2f);
}

Routine FeverController::FeverModeActive() {
    // Ends whatever scale tween is left on the label, such as the shrink from a broken streak or
    // the last beat.
    Tween::Kill(&Object(), TweenChannel::Scale);
    Tween::Scale(Object(), DefaultScale * 1.4f, 0.3f);
    co_await WaitSeconds(0.29f);
    Tween::Scale(Object(), DefaultScale, 0.25f);
    co_await WaitSeconds(0.24f);
    // Restarting under the same name lets a single StopRoutine call end the pulse whichever beat
    // it has reached.
    StartRoutine("FeverModeActive", FeverModeActive());
}

Routine FeverController::backgroundFever() {
    Ref<Image> bg = FeverBackground ? FeverBackground->Get<Image>() : nullptr;
    // The alpha swings between 0.25 and 0.1 and never reaches 0 here; FadeBackgroundOut takes it
    // the rest of the way.
    if (bg) Tween::Fade(*bg, 0.25f, 0.3f);
    co_await WaitSeconds(0.29f);
    if (bg) Tween::Fade(*bg, 0.1f, 0.26f);
    co_await WaitSeconds(0.26f);
    StartRoutine("backgroundFever", backgroundFever());
}

// The twelve tuning values, as (tower field, fever value, stored copy) triples.
#define FEVER_TUNING(X)                                                  \
    X(topDrag, TopDragFever, TopDragStored)                              \
    X(topForceScale, TopForceScaleFever, TopForceScaleStored)            \
    X(topWindScale, TopWindScaleFever, TopWindScaleStored)               \
    X(topWindSpeed, TopWindSpeedFever, TopWindSpeedStored)               \
    X(topBalanceLoss, TopBalanceLossFever, TopBalanceLossStored)         \
    X(drag, DragFever, DragStored)                                       \
    X(forceScale, ForceScaleFever, ForceScaleStored)                     \
    X(zSway, ZswayFever, ZswayStored)                                    \
    X(stiffness, StifnessFever, StifnessStored)                          \
    X(wobble, WobbleFever, WobbleStored)                                 \
    X(difficultyWindScale, DifficultyWindScaleFever, DifficultyWindScaleStored) \
    X(difficultyWindSpeed, DifficulyWindSpeedFever, DifficulyWindSpeedStored)

void FeverController::StoringBalanceValues() {
    ::TowerController* t = Tower();
    // Without a tower the stored copies keep their former values. Store before applying the fever
    // set: afterwards this would save the fever values as the normal ones.
    if (!t) return;
#define STORE(tower, fever, stored) stored = t->tower;
    FEVER_TUNING(STORE)
#undef STORE
}

void FeverController::ChangeBalanceValues() {
    ::TowerController* t = Tower();
    if (!t) return;
// Each triple becomes one assignment, for example t->drag = DragFever. A tuning value added to the
// list is therefore stored, applied and restored together.
#define APPLY(tower, fever, stored) t->tower = fever;
    FEVER_TUNING(APPLY)
#undef APPLY
}

void FeverController::ResetBalanceValue() {
    ::TowerController* t = Tower();
    // The stored copies start at 0, so restoring before anything was stored would write zeros into
    // the tower's tuning.
    if (!t) return;
#define RESTORE(tower, fever, stored) t->tower = stored;
    FEVER_TUNING(RESTORE)
#undef RESTORE
}
