// BoxBehaviour: a box object of the track. A loose box waits on layer OffTower;
// when the tower picks it up (AddToTower) it flies on a rising, spinning path to
// its record's place on top of the tower and lands, handing its record to the
// tower solver. When the tower breaks at or below it (RemoveFromTower) it falls
// as an ordinary physics object and can never be picked up again; once it lies
// wholly behind the farthest the camera can come back to (CameraFollow::BackmostZ)
// no player can see it again, and it is switched off, so a long run does not keep
// simulating the boxes it left behind.
//
// Expected children: 0 the visible body (coloured by the tower), 1 a sprite the
// landing shrinks and fades, 2 a marker shown only while loose.
#pragma once

#include <memory>

#include "common/Math.h"
#include "platform/Behaviour.h"
#include "platform/Ref.h"

class Box;
class PhysicsBody;
class TowerController;

// A box leaving the tower (knocked off, or the whole tower at game over) keeps
// the run's forward pace and at most a few units per second more. The solver's
// last push on a breaking box grows with the square of its break ratio and can
// reach thousands of units per second, which would shoot the box through the
// ground instead of letting it tumble off.
void LimitFallOffSpeed(PhysicsBody& body, float runSpeed);

// A box a break knocks off the tower is let go by the runner's hands: it keeps
// only part of the run's pace, so the runner leaves it behind instead of
// carrying it along inside the new tower, and it tips outward to the side it
// leans to (`side` is +1 or -1), away from the runner's column. The rest of
// its motion is limited as in LimitFallOffSpeed.
void KnockOffSpeed(PhysicsBody& body, float runSpeed, float side);

class BoxBehaviour final : public BehaviourOf<BoxBehaviour> {
public:
    static constexpr const char* kClassName = "BoxBehaviour";

    // The record in the tower chain; none while loose, idx -1 after leaving the tower.
    std::shared_ptr<Box> box;
    bool inTower = false;

    void AddToTower(std::shared_ptr<Box> b, TowerController& t);
    void RemoveFromTower();

    void OnCreate() override;
    void OnFrame() override;

    float Duration() const { return duration; }
    float RandomRotationSpeed() const { return randomRotationSpeed; }
    bool HasLanded() const { return stopupdating; }
    bool KnockedOff() const { return _knockedOff; }
    float Timer() const { return _timer; }

private:
    PhysicsBody* RBody();
    void SetTimer(float value) { _timer = value < 0 ? 0 : value; }
    void TriggerAnimationCo();
    // Draws the flight clean (FlightLook) while the object follows the simulated one.
    void ShowFlight(TowerController& t, Vec3 from, float progress);
    // Switches a knocked-off box off once the camera can never show it again.
    void LeaveBehind();
    Routine StartUpdateZerror();

    bool stopupdating = false;
    bool TriggerAnimation = false;
    Ref<PhysicsBody> _rigidbody;
    float duration = 0.2f;
    Ref<TowerController> tower;
    float randomRotationSpeed = 0;
    Vec3 startPosition{0, 0, 0};
    Quat startRotation = Quat::Identity();
    float _timer = 0;
    bool _knockedOff = false;
    float _flightSide = 1;
    float _shownHeight = 0;
};
