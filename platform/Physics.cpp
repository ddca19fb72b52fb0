// The physics components: what game code sets on a body or collider, and how
// the scene's lifecycle hooks move them in and out of the engine's world.
#include <cmath>
#include <memory>

#include "platform/Engine.h"
#include "platform/PhysicsInternal.h"
#include "platform/SceneObject.h"

using namespace physics_internal;

namespace {

// Each setter checks its value, stores it on the component and, if the body is in the world,
// passes it on to Bullet, so settings made before the object enters the scene or on a template are
// kept. Entering the scene makes the live state, registers it with the running engine's world and
// syncs it; leaving unregisters and frees it. Without a running engine there is no world to join,
// and components just hold their values.
PhysicsWorld::Impl* EngineWorld() {
    return Engine::Exists() ? &Engine::Get().physics.impl() : nullptr;
}

// A component's live state is made when its object enters the scene (templates
// never do) and dropped when it leaves; the world is told both times.
template <class Impl, class Owner, class Register>
bool Join(Owner& owner, std::unique_ptr<Impl>& impl, Register enlist) {
    // A repeated entry keeps the live state it has, so nothing is registered twice, and still
    // reports success.
    if (impl) return true;
    PhysicsWorld::Impl* w = EngineWorld();
    if (!w) return false;
    impl = std::make_unique<Impl>(owner);
    (w->*enlist)(*impl);
    return true;
}
template <class Impl, class Unregister>
void Leave(std::unique_ptr<Impl>& impl, Unregister delist) {
    if (!impl) return;
    // The world must let go of the live state before the reset frees it. If its world pointer is
    // already null, it is only freed.
    if (impl->world) (impl->world->*delist)(*impl);
    impl.reset();
}

bool ValidMaterial(const PhysicsMaterial& m) {
    return std::isfinite(m.friction) && std::isfinite(m.bounciness) && m.friction >= 0 && m.bounciness >= 0 &&
           m.bounciness <= 1;
}

}  // namespace

// ---------------------------------------------------------------- PhysicsBody

PhysicsBody::PhysicsBody() = default;

// The live state is not copied: the copy starts outside the world and makes its own on entering a
// scene. The pending velocities are taken as stored, not read from the source's rigid body.
PhysicsBody::PhysicsBody(const PhysicsBody& o)
    : ComponentOf<PhysicsBody>(o),
      _mass(o._mass),
      _drag(o._drag),
      _angularDrag(o._angularDrag),
      _useGravity(o._useGravity),
      _kinematic(o._kinematic),
      _freezeRot(o._freezeRot),
      _sweepRadius(o._sweepRadius),
      _sweepLayer(o._sweepLayer),
      _pendingVelocity(o._pendingVelocity),
      _pendingAngular(o._pendingAngular) {}

// After a normal leave the live state is already gone and this does nothing; otherwise it keeps
// the world from holding a destroyed body.
PhysicsBody::~PhysicsBody() {
    OnLeaveScene();
}

void PhysicsBody::SetMass(float m) {
    if (!std::isfinite(m) || m <= 0) return;
    _mass = m;
    if (_impl && _impl->inWorld) _impl->ApplyMass();
}

Vec3 PhysicsBody::Velocity() const {
    if (_impl && _impl->inWorld) return ToVec(_impl->rb.getLinearVelocity());
    return _pendingVelocity;
}

void PhysicsBody::SetVelocity(Vec3 v) {
    if (!IsFinite(v)) return;
    _pendingVelocity = v;
    if (_impl && _impl->inWorld) {
        _impl->rb.setLinearVelocity(ToBt(v));
        _impl->Wake();  // a resting kinematic body has its velocity worked out again
    }
}

Vec3 PhysicsBody::AngularVelocity() const {
    if (_impl && _impl->inWorld) return ToVec(_impl->rb.getAngularVelocity());
    return _pendingAngular;
}

void PhysicsBody::SetAngularVelocity(Vec3 w) {
    if (!IsFinite(w)) return;
    // Frozen axes are cleared before storing, so the pending value and Bullet's agree: (1, 2, 3)
    // with y frozen becomes (1, 0, 3).
    if (_freezeRot[0]) w.x = 0;
    if (_freezeRot[1]) w.y = 0;
    if (_freezeRot[2]) w.z = 0;
    _pendingAngular = w;
    if (_impl && _impl->inWorld) {
        _impl->rb.setAngularVelocity(ToBt(w));
        _impl->Wake();
    }
}

// The halves are checked separately, so a NaN in one does not block the other, and the body is
// woken once for both.
void PhysicsBody::SetVelocities(Vec3 v, Vec3 w) {
    const bool linear = IsFinite(v), angular = IsFinite(w);
    if (linear) _pendingVelocity = v;
    if (angular) {
        if (_freezeRot[0]) w.x = 0;
        if (_freezeRot[1]) w.y = 0;
        if (_freezeRot[2]) w.z = 0;
        _pendingAngular = w;
    }
    if (_impl && _impl->inWorld && (linear || angular)) {
        if (linear) _impl->rb.setLinearVelocity(ToBt(v));
        if (angular) _impl->rb.setAngularVelocity(ToBt(w));
        _impl->Wake();
    }
}

void PhysicsBody::SetSweepRadius(float r) {
    if (std::isfinite(r) && r >= 0) _sweepRadius = r;
}

void PhysicsBody::SetSweepLayer(int layer) {
    // Accepts -1 as well as layers 0 to 31; anything else leaves the old setting.
    if (layer >= -1 && layer < 32) _sweepLayer = layer;
}

void PhysicsBody::SetDrag(float d) {
    if (!std::isfinite(d) || d < 0) return;
    _drag = d;
    if (_impl && _impl->inWorld) _impl->ApplyDamping(_impl->world->stepDt);
}

void PhysicsBody::SetAngularDrag(float d) {
    if (!std::isfinite(d) || d < 0) return;
    _angularDrag = d;
    if (_impl && _impl->inWorld) _impl->ApplyDamping(_impl->world->stepDt);
}

void PhysicsBody::SetUseGravity(bool g) {
    _useGravity = g;
    if (_impl && _impl->inWorld) _impl->ApplyGravity(_impl->world->appliedGravity);
}

void PhysicsBody::SetKinematic(bool k) {
    if (k == _kinematic) return;
    // Stored before the re-add, which is handed only the live state.
    _kinematic = k;
    if (_impl && _impl->inWorld) _impl->world->ReaddBody(*_impl);
}

// Freezing discards the pending spin on that axis, and unfreezing does not bring it back.
void PhysicsBody::SetFreezeRotation(bool x, bool y, bool z) {
    _freezeRot = {x, y, z};
    if (x) _pendingAngular.x = 0;
    if (y) _pendingAngular.y = 0;
    if (z) _pendingAngular.z = 0;
    if (_impl && _impl->inWorld) _impl->ApplyFreeze();
}

Vec3 PhysicsBody::Position() const {
    if (_impl && _impl->inWorld) return ToVec(_impl->ToObject(_impl->rb.getWorldTransform()).getOrigin());
    return ObjectPtr() ? Object().Position() : Vec3{};
}

void PhysicsBody::OnEnterScene() {
    // Relies on registration having set the world pointer, which is used here unchecked.
    if (Join(*this, _impl, &PhysicsWorld::Impl::RegisterBody)) _impl->world->SyncBody(*_impl);
}

void PhysicsBody::OnLeaveScene() {
    Leave(_impl, &PhysicsWorld::Impl::UnregisterBody);
}

void PhysicsBody::OnActiveStateChanged() {
    // Tests for a world rather than inWorld, unlike the setters, so a registered body that is
    // currently out of the simulation is still reached.
    if (_impl && _impl->world) _impl->world->SyncBody(*_impl);
}

void PhysicsBody::OnLayerChanged() {
    if (_impl && _impl->inWorld) _impl->world->ReaddBody(*_impl);
}

// ---------------------------------------------------------------- Collider

Collider::Collider() = default;

Collider::Collider(const Collider& o)
    : Component(o), center(o.center), _trigger(o._trigger), _material(o._material) {}

Collider::~Collider() {
    OnLeaveScene();
}

void Collider::SetTrigger(bool t) {
    if (t == _trigger) return;
    _trigger = t;
    if (_impl && _impl->world) _impl->world->ReconcileCollider(*_impl);
}

void Collider::SetMaterial(std::optional<PhysicsMaterial> m) {
    // An empty material skips the check and clears the collider's own.
    if (m && !ValidMaterial(*m)) return;  // keep the surface it has rather than feed Bullet nonsense
    _material = m;
    if (_impl && _impl->world) _impl->world->ApplyColliderMaterial(*_impl);
}

// Falls back to searching the object and its parents when no live body is linked, as on a
// template; null when there is none.
PhysicsBody* Collider::AttachedBody() const {
    if (_impl && _impl->body) return &_impl->body->owner;
    return ObjectPtr() ? Object().GetInParents<PhysicsBody>() : nullptr;
}

void Collider::ShapeChanged() {
    // Sizes are read again before every step; this only brings queries up to date sooner.
    if (_impl && _impl->world) _impl->world->MarkDirty(*_impl);
}

void Collider::OnEnterScene() {
    if (Join(*this, _impl, &PhysicsWorld::Impl::RegisterCollider)) _impl->world->ReconcileCollider(*_impl);
}

void Collider::OnLeaveScene() {
    Leave(_impl, &PhysicsWorld::Impl::UnregisterCollider);
}

void Collider::OnActiveStateChanged() {
    if (_impl && _impl->world) _impl->world->ReconcileCollider(*_impl);
}

void Collider::OnLayerChanged() {
    // Goes through the same reconcile as trigger and active changes, whether or not the collider
    // has a body.
    if (_impl && _impl->world) _impl->world->ReconcileCollider(*_impl);
}
