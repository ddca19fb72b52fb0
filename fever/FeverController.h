// FeverController: the streak gauge on the fever label (Global's FeverText).
//
// Every box that settles onto the tower adds a twentieth to the fever bar; a
// full bar adds 100 points, shows the bonus message and puts the tower into
// fever (TowerController::FeverEnabled) while the bar drains over 5 s of game
// time. A box leaving the tower breaks the streak and the bar empties at the
// fast rate. Game over cancels fever and stops the counting for good.
// During fever and during a drain, pick-ups and break-offs are ignored.
#pragma once

#include "platform/Behaviour.h"
#include "platform/Ref.h"
#include "platform/SceneObject.h"

class Slider;
class TowerController;

class FeverController : public BehaviourOf<FeverController> {
public:
    static constexpr const char* kClassName = "FeverController";

    Ref<SceneObject> NumberText;  // its scale tweens stop when a streak breaks
    float DefaultScale = 1;       // rest scale of the fever label while it pulses
    Ref<SceneObject> TowerController;  // the tower root

    // The fever set of tower tuning values.
    float TopDragFever = 0;
    float TopForceScaleFever = 0;
    float TopWindScaleFever = 0;
    float TopWindSpeedFever = 0;
    float TopBalanceLossFever = 0;
    float DragFever = 0;
    float ForceScaleFever = 0;
    float ZswayFever = 0;
    float StifnessFever = 0;
    float WobbleFever = 0;
    float DifficultyWindScaleFever = 0;
    float DifficulyWindSpeedFever = 0;

    Ref<SceneObject> FeverSlider;      // the bar, a Slider 0..1
    Ref<SceneObject> FeverBackground;  // an Image whose alpha blinks during fever
    Ref<SceneObject> perfectmessage;   // carries PerfectmESSAGE

    // One clean pick-up (a box finished its move onto the tower).
    void IncrementFever();
    // A box left the tower: the streak breaks (only the first call of a break acts).
    void ResetFever();
    // Game over: fever ends and nothing counts any more.
    void CancelFeverGameOver();

    // Tuning copies between the tower and this controller; no game flow calls them.
    void StoringBalanceValues();
    void ChangeBalanceValues();
    void ResetBalanceValue();

    void OnFrame() override;

    bool FeverOn() const { return ResetToZero; }
    bool Draining() const { return ResetToZeroFail; }
    bool IsGameOver() const { return GameOver; }

private:
    Routine waitmoment();
    Routine FeverModeActive();
    Routine backgroundFever();
    ::TowerController* Tower() const;
    Slider* Bar() const;
    void FadeBackgroundOut();

    bool ResetToZeroFail = false;
    bool ResetToZero = false;
    float smoothTime = 0.2f;
    float smoothTimeFail = 2;

    float TopDragStored = 0;
    float TopForceScaleStored = 0;
    float TopWindScaleStored = 0;
    float TopWindSpeedStored = 0;
    float TopBalanceLossStored = 0;
    float DragStored = 0;
    float ForceScaleStored = 0;
    float ZswayStored = 0;
    float StifnessStored = 0;
    float WobbleStored = 0;
    float DifficultyWindScaleStored = 0;
    float DifficulyWindSpeedStored = 0;

    bool GameOver = false;
};
