// Rigid-body physics on Bullet: bodies, colliders, layers, contact events.
//
// Velocities are world units per second; setting a body's velocity moves it by
// v*dt in the next step. A dynamic body writes its pose back to its object after
// each step; writing an object's pose teleports its body before the next step;
// a kinematic body follows its object (and so its parent). A collider on an
// object without its own body belongs to the nearest body above it (static when
// there is none); its events go to the behaviours of the collider's object and
// of that body's object. Trigger events fire on the first step of a real
// overlap, collision events when two solid colliders begin touching (at least
// one of them dynamic) with the total impulse applied to the receiving body.
// Layers 0-31 with a collision matrix; changing a layer or the kinematic switch
// re-adds the body with its new filter.
//
// Details game code may rely on:
// - Events reach the active, enabled behaviours, after the step that began the
//   contact; a collider switched off or an object destroyed by a handler hears
//   no more of that step's events. Triggers meet anything on a body (dynamic or
//   kinematic); two static colliders never meet.
// - A body's solid colliders share the layer of the body's object and, as
//   Bullet has one surface per body, the material of its first solid collider.
// - Surfaces mix: friction is the geometric mean (either at 0 slides), the
//   larger bounciness wins.
// - A kinematic body's velocity is the one Bullet derives from its moves;
//   switching a body to dynamic starts it at rest.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "common/Math.h"
#include "platform/Component.h"

class Collider;
class PhysicsBody;
class SceneObject;

struct PhysicsMaterial {
    float friction = 0.6f;
    float bounciness = 0.0f;
};

struct Collision {
    Collider* collider = nullptr;       // the other collider
    SceneObject* object = nullptr;      // the other collider's object
    PhysicsBody* otherBody = nullptr;   // the other side's body, if any
    Vec3 impulse;                       // total impulse applied to the receiving body
    Vec3 point;                         // a contact point in world space
};

class PhysicsBody final : public ComponentOf<PhysicsBody> {
public:
    static constexpr const char* kClassName = "PhysicsBody";
    PhysicsBody();
    PhysicsBody(const PhysicsBody& o);
    ~PhysicsBody() override;

    float Mass() const { return _mass; }
    void SetMass(float m);
    Vec3 Velocity() const;
    void SetVelocity(Vec3 v);
    Vec3 AngularVelocity() const;  // radians per second
    void SetAngularVelocity(Vec3 w);
    // Both at once, as SetVelocity(v) followed by SetAngularVelocity(w).
    void SetVelocities(Vec3 v, Vec3 w);
    float Drag() const { return _drag; }
    void SetDrag(float d);
    float AngularDrag() const { return _angularDrag; }
    void SetAngularDrag(float d);
    bool UseGravity() const { return _useGravity; }
    void SetUseGravity(bool g);
    bool IsKinematic() const { return _kinematic; }
    void SetKinematic(bool k);
    // Locks rotation about world axes (x, y, z), e.g. to keep a character upright.
    void SetFreezeRotation(bool x, bool y, bool z);
    bool FreezeRotationX() const { return _freezeRot[0]; }
    bool FreezeRotationY() const { return _freezeRot[1]; }
    bool FreezeRotationZ() const { return _freezeRot[2]; }
    // A swept move for a body that the game drives fast (the runner's sideways
    // drag): before each step, a move longer than the radius is swept as a
    // sphere of it against the colliders of one layer (the rails), and the part
    // of the velocity that would carry the body past the first one is taken
    // off, so it stops at the rail instead of sinking deep into it and out the
    // other side of the road. Other layers meet the body as always. A radius of
    // 0 or a layer of -1 (the defaults) leaves the body to the ordinary step.
    float SweepRadius() const { return _sweepRadius; }
    void SetSweepRadius(float r);
    int SweepLayer() const { return _sweepLayer; }
    void SetSweepLayer(int layer);
    // The body's pose as the physics world holds it.
    Vec3 Position() const;

    void OnEnterScene() override;
    void OnLeaveScene() override;
    void OnActiveStateChanged() override;
    void OnLayerChanged() override;

    struct Impl;
    Impl* impl() const { return _impl.get(); }

private:
    float _mass = 1.0f;
    float _drag = 0.0f;
    float _angularDrag = 0.05f;
    bool _useGravity = true;
    bool _kinematic = false;
    std::array<bool, 3> _freezeRot{false, false, false};
    float _sweepRadius = 0.0f;
    int _sweepLayer = -1;
    Vec3 _pendingVelocity, _pendingAngular;
    std::unique_ptr<Impl> _impl;  // live state; never copied
};

enum class ColliderShape { Box, Sphere, Capsule };

class Collider : public Component {
public:
    Collider();
    Collider(const Collider& o);
    ~Collider() override;

    Vec3 center;  // local centre
    bool IsTrigger() const { return _trigger; }
    void SetTrigger(bool t);
    // The surface material; unset means the physics default.
    const std::optional<PhysicsMaterial>& Material() const { return _material; }
    void SetMaterial(std::optional<PhysicsMaterial> m);
    void ClearMaterial() { SetMaterial(std::nullopt); }
    // The body this collider belongs to (own object's, else the nearest above), or null.
    PhysicsBody* AttachedBody() const;
    virtual ColliderShape Shape() const = 0;

    void OnEnterScene() override;
    void OnLeaveScene() override;
    void OnActiveStateChanged() override;
    void OnLayerChanged() override;

    struct Impl;
    Impl* impl() const { return _impl.get(); }

protected:
    void ShapeChanged();

private:
    bool _trigger = false;
    std::optional<PhysicsMaterial> _material;
    std::unique_ptr<Impl> _impl;
};

class BoxCollider final : public ComponentOf<BoxCollider, Collider> {
public:
    static constexpr const char* kClassName = "BoxCollider";
    Vec3 size = Vec3::One();
    ColliderShape Shape() const override { return ColliderShape::Box; }
};

class SphereCollider final : public ComponentOf<SphereCollider, Collider> {
public:
    static constexpr const char* kClassName = "SphereCollider";
    float radius = 0.5f;
    ColliderShape Shape() const override { return ColliderShape::Sphere; }
};

// A capsule along the local y axis.
class CapsuleCollider final : public ComponentOf<CapsuleCollider, Collider> {
public:
    static constexpr const char* kClassName = "CapsuleCollider";
    float radius = 0.5f;
    float height = 2.0f;  // total, end to end
    ColliderShape Shape() const override { return ColliderShape::Capsule; }
};

struct RaycastHit {
    Collider* collider = nullptr;
    Vec3 point;
    Vec3 normal;
    float distance = 0;
};

// The physics world of the engine. One Step per engine fixed step.
class PhysicsWorld {
public:
    PhysicsWorld();
    ~PhysicsWorld();

    Vec3 gravity{0, -9.81f, 0};

    // Which layers collide: symmetric; every pair collides by default.
    void SetLayersCollide(int a, int b, bool collide);
    bool LayersCollide(int a, int b) const;
    const std::array<uint32_t, 32>& LayerMatrix() const { return _matrix; }

    // Syncs moved objects into the world, steps it by dt, writes dynamic poses
    // back, then dispatches the contact events that began in this step.
    void Step(float dt);

    // Queries, filtered by a mask of layers (bit i = layer i); triggers included on request.
    bool Raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask, RaycastHit& hit,
                 bool includeTriggers = false) const;
    // Appends the colliders overlapping a box (centre, half extents, rotation).
    int OverlapBox(Vec3 center, Vec3 halfExtents, Quat rotation, uint32_t layerMask,
                   std::vector<Collider*>& out, bool includeTriggers = false) const;

    struct Impl;
    Impl& impl() { return *_impl; }

private:
    std::array<uint32_t, 32> _matrix;
    std::unique_ptr<Impl> _impl;
};
