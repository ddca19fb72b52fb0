// PlayerController: the character. Every fixed step of a run it runs forward at
// Zspeed and steers sideways after the player's drag; it turns its sideways
// speed into the animation state while it carries boxes, records every
// collision of its body for the tower's game-over test, and at the finish line
// stops the run, freezes the tower, brakes to rest and hands over to Global,
// while its end sequence DoAfter reads off the height the tower reached.
//
// Child 0 of the character is the tower root (TowerController). Contacts with the
// road's rails (objects tagged kRailTag) are not recorded: sliding along a rail is
// never a crash.
#pragma once

#include "common/Math.h"
#include "platform/Behaviour.h"
#include "platform/Ref.h"

class Animator;
class Camera;
class Collider;
class PhysicsBody;
class SceneObject;
class TowerController;
struct Collision;

class PlayerController final : public BehaviourOf<PlayerController> {
public:
    static constexpr const char* kClassName = "PlayerController";
    // The tag of the road's side rails.
    static constexpr const char* kRailTag = "Rail";

    float smoothness = 0.5f;       // share of the way to the drag target per fixed step
    float SensivityFactor = 2.0f;  // scales the pointer's screen x before conversion
    float Xspeed = 0;              // signed sideways speed, units per second
    float Zspeed = 10;             // forward speed, units per second
    Ref<Animator> PlayerAnimator;
    int MaxHeighReached = 0;            // height read off the markers (5 per marker)
    Ref<SceneObject> OurHeightReached;  // the height result panel (HeightTextAnim)
    bool isCollision = false;           // a collision began; the tower clears it
    Vec3 CollisionForce{0, 0, 0};       // impulse of the last collision that began

    // The character's body (cached).
    PhysicsBody* RB();

    void OnCreate() override;
    void OnFrame() override;
    void OnFixedStep() override;
    void OnTriggerBegin(Collider& other) override;
    void OnCollisionBegin(const Collision& c) override;

    // Read-only views of the steering state, for tools and tests.
    bool Dragging() const { return _drag; }
    float InputTarget() const { return input; }
    float InputOffset() const { return _inputOffset; }
    bool IsLevelEnded() const { return LevelEnded; }

private:
    // Tests set the steering state directly, to show what the state hash sees.
    friend struct PlayerSteeringAccess;
    Routine DoAfter();
    void SetAnimState(int value);

    bool _drag = false;
    float input = 0;         // the x target of the last fixed step, before the clamp
    float _inputOffset = 0;  // pointer-to-character x distance, captured once per drag
    Ref<Camera> MyCam;
    Ref<PhysicsBody> _rb;
    Ref<SceneObject> TowerController;  // the tower root, child 0
    bool LevelEnded = false;
    Ref<SceneObject> FinishLine;
    Vec3 lastPosition{0, 0, 0};
};
