// The live state behind PhysicsBody, Collider and PhysicsWorld. Only the
// physics sources (platform/Physics*.cpp) include this header.
//
// Ownership: every Bullet object lives in the Impl of the component it
// belongs to; the world only references them. A component's Impl is created
// when its object enters the scene and dropped when it leaves; the world
// removes an Impl's objects from Bullet before the Impl goes away, and forgets
// every Impl (their `world` turns null) when the world itself is destroyed
// first.
//
// A body is one btRigidBody. With a single solid collider (the usual case) it
// holds that collider's shape directly, placed at the collider's centre by a
// frame offset; with several it holds a btCompoundShape of them (Bullet's
// compound pairs allocate, so they are kept for the bodies that need them).
// Triggers, and solid colliders with no body above them, are standalone
// btCollisionObjects that follow their scene object.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Physics.h"

class SceneObject;

namespace physics_internal {

inline btVector3 ToBt(Vec3 v) {
    return btVector3(v.x, v.y, v.z);
}
inline Vec3 ToVec(const btVector3& v) {
    return Vec3(v.x(), v.y(), v.z());
}
inline btQuaternion ToBt(const Quat& q) {
    return btQuaternion(q.x, q.y, q.z, q.w);
}
inline Quat ToQuat(const btQuaternion& q) {
    return Quat(q.x(), q.y(), q.z(), q.w());
}
inline btTransform ToBt(Vec3 p, const Quat& q) {
    return btTransform(ToBt(Normalize(q)), ToBt(p));
}

// Bits in btCollisionObject::userIndex. The pair filter reads them on every
// new broadphase pair, the contact reader on every manifold.
enum ObjectBits : int {
    kBodyObject = 1,  // the object is a body's rigid body (user pointer: PhysicsBody::Impl)
    kHasBody = 2,     // the object moves with a body (dynamic or kinematic)
    kDynamic = 4,     // the object is a dynamic body's rigid body
    kTrigger = 8,     // the object is a trigger (user pointer: Collider::Impl)
    kResting = 16,    // a kinematic body held still and left asleep (see SyncPoses)
};

// Bullet skips the pairs of two sleeping objects. Static colliders always sleep;
// a kinematic body that holds still is put to sleep too, only so that Bullet
// stops working it out every step, so its pairs are still tested as when it was
// awake.
class Dispatcher : public btCollisionDispatcher {
public:
    using btCollisionDispatcher::btCollisionDispatcher;
    bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
        if ((a->getUserIndex() | b->getUserIndex()) & kResting) return a->checkCollideWith(b) && b->checkCollideWith(a);
        return btCollisionDispatcher::needsCollision(a, b);
    }
};

// Bullet re-boxes every awake object each step. Here only the awake bodies are:
// a standalone collider is re-boxed by the world when its object moved (see
// SyncStandalone), and a resting body keeps the box it had, so what holds
// still costs nothing per step but its share of the pair tests. A box that
// comes out the same as the broadphase holds (a coin spinning in place, a
// sphere turning) is not handed over again: the broadphase would only look for
// pairs it already has.
class DynamicsWorld : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    void updateAabbs() override {
        for (int i = 0; i < m_collisionObjects.size(); ++i) {
            btCollisionObject* o = m_collisionObjects[i];
            if ((o->getUserIndex() & kBodyObject) && o->isActive()) Rebox(o);
        }
    }
    // Bullet's updateSingleAabb, skipped when the box it would set is the one already held.
    void Rebox(btCollisionObject* o) {
        const btBroadphaseProxy* p = o->getBroadphaseHandle();
        if (!p) return;
        btVector3 mn, mx;
        o->getCollisionShape()->getAabb(o->getWorldTransform(), mn, mx);
        const btVector3 threshold(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
        mn -= threshold;
        mx += threshold;
        if (getDispatchInfo().m_useContinuous && o->getInternalType() == btCollisionObject::CO_RIGID_BODY &&
            !o->isStaticOrKinematicObject()) {
            btVector3 mn2, mx2;
            o->getCollisionShape()->getAabb(o->getInterpolationWorldTransform(), mn2, mx2);
            mn2 -= threshold;
            mx2 += threshold;
            mn.setMin(mn2);
            mx.setMax(mx2);
        }
        if (mn == p->m_aabbMin && mx == p->m_aabbMax) return;
        updateSingleAabb(o);
    }
};

// A collider's Bullet shape, rebuilt in place when its size or its object's
// scale changes: the address stays the same, so the compound or collision
// object holding it never needs re-adding and nothing is allocated.
class LeafShape {
public:
    LeafShape() = default;
    LeafShape(const LeafShape&) = delete;
    LeafShape& operator=(const LeafShape&) = delete;
    ~LeafShape() { Reset(); }

    btConvexInternalShape* Get() const { return _live; }
    // dims: box half extents; sphere (radius, -, -); capsule (radius, height between the cap centres, -).
    void Make(ColliderShape kind, const btVector3& dims);
    void Reset() {
        if (_live) _live->~btConvexInternalShape();
        _live = nullptr;
    }

private:
    static constexpr std::size_t kSize =
        std::max({sizeof(btBoxShape), sizeof(btSphereShape), sizeof(btCapsuleShape)});
    alignas(16) unsigned char _storage[kSize];
    btConvexInternalShape* _live = nullptr;
};

// What a kinematic body reports to Bullet: its object's pose, written before each step.
struct KinematicMotion : btMotionState {
    btTransform pose = btTransform::getIdentity();
    void getWorldTransform(btTransform& t) const override { t = pose; }
    void setWorldTransform(const btTransform&) override {}
};

}  // namespace physics_internal

struct PhysicsBody::Impl {
    explicit Impl(PhysicsBody& o);
    ~Impl();

    PhysicsBody& owner;
    PhysicsWorld::Impl* world = nullptr;
    int id = 0;
    int index = -1;  // in the world's body list

    btCompoundShape compound{false};
    physics_internal::KinematicMotion motion;
    btRigidBody rb;
    // Where Bullet's body sits in the object's frame: the single collider's
    // placement, or the identity for a compound. rb pose = object pose * offset.
    btTransform offset = btTransform::getIdentity();
    bool offsetIsIdentity = true;
    bool single = false;  // rb holds solids[0]'s shape rather than the compound

    std::vector<Collider::Impl*> solids;    // compound children, in child order
    std::vector<Collider::Impl*> triggers;  // standalone triggers moving with this body

    bool inWorld = false;
    bool kinematicInWorld = false;
    bool needsRebuild = false;  // the compound's children changed; re-add before the next use
    // Kinematic only: steps in a row with the same pose, and whether it rests (asleep, kResting).
    int stillSteps = 0;
    bool resting = false;
    // The share of the linear and the angular velocity each step keeps (drag).
    float keptLinear = 1.0f;
    float keptAngular = 1.0f;
    bool damped = false;
    int layerInWorld = 0;
    int maskInWorld = 0;
    // Bullet's pose for the body as last worked out from its object's world pose, and that
    // pose's stamp (0: work it out afresh).
    btTransform syncedPose = btTransform::getIdentity();
    uint64_t syncedStamp = 0;
    // The object's pose as written back after the last step (or taken when added):
    // a different pose before the next step means game code moved the object.
    Vec3 writtenPosition;
    Quat writtenRotation;

    // The body's settings pushed to Bullet (mass, damping, gravity, freezing, material).
    void ApplyMass();
    void ApplyDamping(float dt);
    void ApplyGravity(Vec3 worldGravity);
    void ApplyFreeze();
    void ApplyMaterial();
    void SetOffset(Vec3 pos, const Quat& rot);
    // Between the object's pose and Bullet's body pose.
    btTransform ToBody(const btTransform& objectPose) const {
        return offsetIsIdentity ? objectPose : objectPose * offset;
    }
    btTransform ToObject(const btTransform& bodyPose) const {
        return offsetIsIdentity ? bodyPose : bodyPose * offset.inverse();
    }
    // A kinematic body that kept its pose for two steps rests: Bullet has worked
    // out its (still) velocity from equal poses and would only repeat it, so it
    // sleeps until it moves again or its velocity is set.
    void Rest() {
        rb.forceActivationState(ISLAND_SLEEPING);
        rb.setUserIndex(rb.getUserIndex() | physics_internal::kResting);
        resting = true;
    }
    void Wake() {
        stillSteps = 0;
        if (!resting) return;
        rb.forceActivationState(DISABLE_DEACTIVATION);
        rb.setUserIndex(rb.getUserIndex() & ~physics_internal::kResting);
        resting = false;
    }
    // The velocity a freshly added dynamic body starts with.
    Vec3 StartVelocity() const { return owner._pendingVelocity; }
    Vec3 StartAngularVelocity() const { return owner._pendingAngular; }
    void RememberVelocity(Vec3 v, Vec3 w) {
        owner._pendingVelocity = v;
        owner._pendingAngular = w;
    }
};

struct Collider::Impl {
    enum class Mode { Off, Child, Standalone };

    explicit Impl(Collider& o) : owner(o) {}
    ~Impl();

    Collider& owner;
    PhysicsWorld::Impl* world = nullptr;
    uint32_t id = 0;
    int index = -1;  // in the world's collider list

    physics_internal::LeafShape shape;
    btVector3 dims{0, 0, 0};  // as last built into `shape`

    Mode mode = Mode::Off;
    PhysicsBody::Impl* body = nullptr;  // the body it belongs to while in the world
    int childIndex = -1;                // in body->solids while Mode::Child
    btCollisionObject object;           // used while Mode::Standalone
    int flagsInWorld = 0;
    int layerInWorld = 0;
    int maskInWorld = 0;
    // Child: the pose relative to the body's object. Standalone: the world pose. As last given to Bullet.
    Vec3 placedPosition;
    Quat placedRotation;
    // Standalone: the object's world pose stamp and the centre at the last sync (0: look afresh).
    uint64_t syncedStamp = 0;
    Vec3 syncedCenter;
    // What `dims` were built from: the collider's own size (ShapeInput) and the world scale.
    Vec3 shapeInput;
    Vec3 shapeScale;

    // The objects from this collider's object up to its body's object (or the
    // root): a re-parent anywhere along it changes which body is above.
    std::vector<SceneObject*> chain;
    bool dirty = false;  // queued for re-resolution

    // Bullet dimensions for the collider's size at the given world scale.
    btVector3 DesiredDims(Vec3 worldScale) const;
    // The collider's own size: a box's size, a sphere's (radius, 0, 0), a capsule's (radius, height, 0).
    Vec3 ShapeInput() const {
        switch (Kind()) {
            case ColliderShape::Box:
                return static_cast<const BoxCollider&>(owner).size;
            case ColliderShape::Sphere:
                return {static_cast<const SphereCollider&>(owner).radius, 0, 0};
            case ColliderShape::Capsule: {
                const auto& cap = static_cast<const CapsuleCollider&>(owner);
                return {cap.radius, cap.height, 0};
            }
        }
        return {};
    }
    // The collider's kind (its class's Shape()), asked once: looked at every step.
    ColliderShape Kind() const {
        if (!kindKnown) {
            kind = owner.Shape();
            kindKnown = true;
        }
        return kind;
    }
    mutable ColliderShape kind = ColliderShape::Box;
    mutable bool kindKnown = false;
    // Rebuilds the shape if the dimensions changed; true when it did.
    bool UpdateShape(Vec3 worldScale);
    void RecordChain(const SceneObject* top);
    bool ChainBroken() const;
};

struct PhysicsWorld::Impl {
    explicit Impl(PhysicsWorld& o);
    ~Impl();

    // Pair filter: layers, one body never against itself, and only pairs that
    // can produce an event or a response.
    struct Filter : btOverlapFilterCallback {
        bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override;
    };

    // Bullet's pools of contact manifolds and pair algorithms, each cleared
    // block by block when made: 1024 of each (Bullet's default is 4096). The
    // busiest track holds some 150 pairs at once; past the pool, blocks come
    // from the recycled heap (BulletMemory.h), and nothing computed changes.
    static btDefaultCollisionConstructionInfo PoolSizes() {
        btDefaultCollisionConstructionInfo info;
        info.m_defaultMaxPersistentManifoldPoolSize = 1024;
        info.m_defaultMaxCollisionAlgorithmPoolSize = 1024;
        return info;
    }

    PhysicsWorld& owner;
    btDefaultCollisionConfiguration config{PoolSizes()};
    physics_internal::Dispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    physics_internal::DynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    Filter filter;

    std::vector<PhysicsBody::Impl*> bodies;
    std::vector<Collider::Impl*> colliders;
    std::vector<Collider::Impl*> dirtyColliders;
    std::vector<PhysicsBody::Impl*> rebuilds;
    bool resolveAll = false;
    bool matrixChanged = false;
    uint64_t parentChangesSeen = ~uint64_t{0};  // SceneObject::ParentChanges() at the last chain check
    int nextBodyId = 1;
    uint32_t nextColliderId = 1;
    Vec3 appliedGravity{0, -9.81f, 0};
    float stepDt = 0.02f;  // the step length drag is mapped for

    // --- contacts ---
    struct ContactPoint {
        uint64_t key;
        // Place in Bullet's manifold order: points of one pair are summed in
        // that order, whatever order the library's sort leaves equal keys in.
        uint32_t order;
        Collider::Impl* a;  // the lower id of the pair
        Collider::Impl* b;
        btVector3 impulseOnA;
        btVector3 point;
        bool real;
    };
    struct Event {
        bool trigger;
        Collider::Impl* a;
        Collider::Impl* b;
        Vec3 impulseOnA;
        Vec3 point;
    };
    std::vector<ContactPoint> points;
    std::vector<uint64_t> touching, nextTouching;  // sorted pair keys
    std::vector<Event> events;

    // --- queries ---
    btCollisionObject queryObject;
    physics_internal::LeafShape queryShape;

    // --- membership (called by the components) ---
    void RegisterBody(PhysicsBody::Impl& b);
    void UnregisterBody(PhysicsBody::Impl& b);
    void SyncBody(PhysicsBody::Impl& b);  // in or out of the world as the body's state says
    void ReaddBody(PhysicsBody::Impl& b);
    void RegisterCollider(Collider::Impl& c);
    void UnregisterCollider(Collider::Impl& c);
    void ReconcileCollider(Collider::Impl& c);
    void ApplyColliderMaterial(Collider::Impl& c);
    void MarkDirty(Collider::Impl& c);

    // --- stepping ---
    void Reconcile();
    void Step(float dt);

    // --- internals ---
    void AddBody(PhysicsBody::Impl& b, Vec3 v, Vec3 w);
    void RemoveBody(PhysicsBody::Impl& b);
    void DetachAll(PhysicsBody::Impl& b);
    void RebuildShape(PhysicsBody::Impl& b);
    void Attach(Collider::Impl& c, Collider::Impl::Mode mode, PhysicsBody::Impl* body);
    void Detach(Collider::Impl& c);
    void ForgetPairs(uint32_t id);
    void MarkRebuild(PhysicsBody::Impl& b);
    int StandaloneFlags(const Collider::Impl& c, const PhysicsBody::Impl* body) const;
    int Group(int layer) const { return static_cast<int>(1u << (layer & 31)); }
    int Mask(int layer) const { return static_cast<int>(owner._matrix[layer & 31]); }
    PhysicsBody::Impl* FindBody(SceneObject& from, SceneObject** bodyObject) const;
    Collider::Impl* Resolve(const btCollisionObject* o, int childIndex) const;
    void SyncPoses();
    // Takes off the velocity that would carry a fast swept body past its sweep layer's first collider.
    void SweepFastBodies(float dt);
    void SyncChild(PhysicsBody::Impl& b, Collider::Impl& c, const Pose& bodyPose, bool& changed,
                   bool& resized);
    void SyncStandalone(Collider::Impl& c);
    void Damp();
    void SkipIdleGyroscopic();
    void ForgetContacts(btCollisionObject& o);
    void WriteBack();
    void CollectContacts();
    void Dispatch();
};
