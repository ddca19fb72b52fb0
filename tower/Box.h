// Box: the record of one box of the tower chain.
//
// The tower keeps one record per box, bottom first, and its box object keeps a
// handle to the same record (a box knocked off keeps its record with idx -1, so
// the record is shared). Every fixed step the tower first writes the class-wide
// tuning snapshot (ConfigureBoxes) and then runs SetRot and SetPos on each box
// from the bottom up; a box reads the position of the box below, already
// advanced in the same step, as its chain target, and turns between that and
// the box above as it was before the step (SetRot and SetPos of one box touch
// nothing of each other, so their order does not change the result).
//
// One tower is solved at a time: the snapshot is valid from ConfigureBoxes to
// the end of the same fixed step. Nothing here allocates after construction
// except the one private material copy made on the first colour write.
#pragma once

#include <memory>

#include "common/Math.h"
#include "platform/Ref.h"
#include "platform/Render.h"

class PhysicsBody;
class SceneObject;
class TowerController;

class Box {
public:
    // Switches the body's gravity off: the tower moves it by velocity alone.
    Box(Vec3 p, SceneObject& o, int i);

    int idx = -1;                  // place in the tower list; -1 once it has left the tower
    bool update = false;           // landed: driven through its body, may gain instability
    bool FeverEnabledbox = false;  // the tower's fever flag, copied after each solve
    bool updateZError = false;     // the break test counts this box
    float yDefault = 0;            // y of the place the box was created at
    Vec3 vel;                      // chain velocity, world units per step
    Vec3 position;                 // simulated position, world units
    float instability = 0;         // above 1 the tower breaks here
    Ref<PhysicsBody> obj;          // body of the box's scene object

    // ---- class-wide tuning snapshot, rewritten by ConfigureBoxes every step ----
    static inline int height = 0;
    static inline float forceScale = 1;
    static inline float zSway = 0;
    static inline float drag = 0;
    static inline float stiffness = 0;
    static inline float wobble = 0;
    static inline float maxZerror = 1;
    static inline float speed = 0;
    static inline Vec3 origin;
    static inline Vec3 topPosition;
    static inline Vec3 axis;
    // Per-step constants of the spine and the clock, taken once for the whole chain.
    static inline float axisLength = 0;
    static inline Vec3 axisDirection;
    static inline float fixedDeltaTime = 0.02f;
    // The tower's own curve (not a copy), so the snapshot costs nothing per step.
    static inline const AngleCurve* breakAngles = nullptr;

    static void ConfigureBoxes(TowerController& t);
    // The spine from origin to top (origin, topPosition, axis and its length and direction).
    static void SetSpine(Vec3 spineOrigin, Vec3 top);

    // Where this box's chain step starts: its body (null without one) and, for
    // a landed box, the body's position, else the simulated position. The
    // tower takes it one box ahead, so that the way to the body is walked
    // while the box below is still being solved.
    struct Start {
        PhysicsBody* body = nullptr;
        Vec3 position;
    };
    Start StepStart() const;
    // One chain step: target is the box below plus the tower's boxOffset, wind
    // this box's sideways displacement for the step.
    void SetPos(Vec3 target, Vec3 wind) { SetPos(StepStart(), target, wind); }
    // The same from a start taken earlier in the step.
    void SetPos(const Start& start, Vec3 target, Vec3 wind);
    // Turns the box object along the chain between the box above and below
    // (see ChainRotation for the rule and its closed form).
    void SetRot(Vec3 up, Vec3 down) { SetRot(obj.Get(), up, down); }
    // The same with the box's body (obj) at hand.
    void SetRot(PhysicsBody* body, Vec3 up, Vec3 down);
    // The private render material of the box's visual (its first child).
    Material* Mat() {
        MeshRenderer* renderer = _renderer.Get();
        if (renderer && _mat && !_matAlive.expired()) return renderer->GetMaterial();
        return FindMat();
    }
    void DebugAxis(Vec3 p);

    // The break ratio r of the last SetPos (for development views and tests).
    float LastBreakRatio() const { return _lastR; }

private:
    // Mat the first time, or once the renderer or the private copy has gone.
    Material* FindMat();

    Material* _mat = nullptr;
    std::weak_ptr<char> _matAlive;
    Ref<MeshRenderer> _renderer;  // the visual's renderer, found once
    float _lastR = 0;
};
