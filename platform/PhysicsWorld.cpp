// The physics world: keeps Bullet in step with the scene, runs one Bullet step
// per engine fixed step and turns new contacts into behaviour events.
//
// Structural changes (a body or collider entering, leaving, switching kind or
// layer) are applied to Bullet when they happen, except those that need the
// hierarchy looked at again (a body appearing above colliders, a re-parent),
// which are resolved at the start of the next step or query. Nothing in the
// per-step path allocates once the vectors have grown to the scene's size.
//
// Standalone colliders (static ones, and triggers moving with a body) are
// re-boxed here when moved, never by Bullet; a collider is looked at again only
// when its object's world pose stamp, its centre or its size changed. A
// kinematic body that holds still sleeps ("rests": Bullet skips working out its
// pose, velocity and box again) and wakes when moved or given a velocity; its
// pairs are still tested, so it meets what comes to it as when awake.
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>

#include <cmath>
#include <new>

#include "platform/Behaviour.h"
#include "platform/BulletMemory.h"
#include "platform/PhysicsInternal.h"
#include "platform/SceneObject.h"

using namespace physics_internal;
using Mode = Collider::Impl::Mode;

namespace {

constexpr float kMinExtent = 1e-4f;

// How two surfaces meet: friction is the geometric mean, so two default
// surfaces keep their 0.6 and a frictionless one slides on anything; the
// bouncier surface decides the bounce, so a bouncy ball still bounces on a
// default floor (Bullet would multiply both).
btScalar MixedFriction(const btCollisionObject* a, const btCollisionObject* b) {
    return std::sqrt(a->getFriction() * b->getFriction());
}
btScalar MixedBounciness(const btCollisionObject* a, const btCollisionObject* b) {
    return std::max(a->getRestitution(), b->getRestitution());
}

// Drag d keeps 1 / (1 + d dt) of the velocity per step. Applied by the world
// itself before each step (Bullet's own damping stays 0: it would spend a pow
// per body and step to reach the same factor).
float KeptPerStep(float drag, float dt) {
    if (!(drag > 0) || !(dt > 0)) return 1.0f;
    return 1.0f / (1.0f + drag * dt);
}

uint64_t PairKey(uint32_t a, uint32_t b) {
    if (a > b) std::swap(a, b);
    return (static_cast<uint64_t>(a) << 32) | b;
}

// A world list that knows each member's place, so leaving it is a swap and a pop.
template <class T>
void Enlist(std::vector<T*>& list, T& item) {
    item.index = static_cast<int>(list.size());
    list.push_back(&item);
}
template <class T>
void Unlist(std::vector<T*>& list, T& item) {
    list[item.index] = list.back();
    list[item.index]->index = item.index;
    list.pop_back();
    item.index = -1;
}

const PhysicsMaterial& MaterialOf(const Collider& c) {
    static const PhysicsMaterial kDefault{};
    return c.Material() ? *c.Material() : kDefault;
}

float Positive(float v) {
    return std::isfinite(v) ? std::max(std::fabs(v), kMinExtent) : kMinExtent;
}

// The collider's pose relative to its body, and the world scale its size is taken at.
void ChildPlacement(const Collider::Impl& c, const PhysicsBody::Impl& b, const Pose& bodyPose, Vec3& pos,
                    Quat& rot, Vec3& scale) {
    const SceneObject& co = c.owner.Object();
    if (&co == &b.owner.Object()) {
        pos = Scale(bodyPose.scale, c.owner.center);
        rot = Quat::Identity();
        scale = bodyPose.scale;
        return;
    }
    Pose cp = co.WorldPose();
    Quat inv = Inverse(bodyPose.rotation);
    pos = inv * (cp.TransformPoint(c.owner.center) - bodyPose.position);
    rot = Normalize(inv * cp.rotation);
    scale = cp.scale;
}

}  // namespace

// ---------------------------------------------------------------- shapes

void LeafShape::Make(ColliderShape kind, const btVector3& d) {
    Reset();
    switch (kind) {
        case ColliderShape::Box:
            _live = new (_storage) btBoxShape(d);
            break;
        case ColliderShape::Sphere:
            _live = new (_storage) btSphereShape(d.x());
            break;
        case ColliderShape::Capsule:
            _live = new (_storage) btCapsuleShape(d.x(), d.y());
            break;
    }
}

btVector3 Collider::Impl::DesiredDims(Vec3 s) const {
    Vec3 a{std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
    switch (owner.Shape()) {
        case ColliderShape::Box: {
            Vec3 size = static_cast<const BoxCollider&>(owner).size;
            return btVector3(Positive(size.x * a.x * 0.5f), Positive(size.y * a.y * 0.5f),
                             Positive(size.z * a.z * 0.5f));
        }
        case ColliderShape::Sphere: {
            float r = static_cast<const SphereCollider&>(owner).radius * std::max({a.x, a.y, a.z});
            return btVector3(Positive(r), 0, 0);
        }
        case ColliderShape::Capsule: {
            const auto& cap = static_cast<const CapsuleCollider&>(owner);
            float r = Positive(cap.radius * std::max(a.x, a.z));
            float between = cap.height * a.y - 2 * r;  // the total height includes both caps
            return btVector3(r, std::isfinite(between) ? std::max(between, 0.0f) : 0.0f, 0);
        }
    }
    return btVector3(kMinExtent, kMinExtent, kMinExtent);
}


bool Collider::Impl::UpdateShape(Vec3 worldScale) {
    // The dimensions follow from the size and the scale alone: the same two as last
    // time give the same dimensions, already built.
    const Vec3 input = ShapeInput();
    if (shape.Get() && input == shapeInput && worldScale == shapeScale) return false;
    shapeInput = input;
    shapeScale = worldScale;
    btVector3 d = DesiredDims(worldScale);
    if (shape.Get() && d == dims) return false;
    shape.Make(owner.Shape(), d);
    dims = d;
    return true;
}

void Collider::Impl::RecordChain(const SceneObject* top) {
    chain.clear();
    for (SceneObject* o = owner.ObjectPtr(); o; o = o->Parent()) {
        chain.push_back(o);
        if (o == top) break;
    }
}

bool Collider::Impl::ChainBroken() const {
    if (chain.empty() || chain[0] != owner.ObjectPtr()) return true;
    // Each link is checked before the next is read, so a stale pointer is never followed.
    for (std::size_t i = 0; i + 1 < chain.size(); ++i)
        if (chain[i]->Parent() != chain[i + 1]) return true;
    // Without a body the chain ran to the root; a new parent may bring one.
    return body == nullptr && chain.back()->Parent() != nullptr;
}

Collider::Impl::~Impl() = default;

// ---------------------------------------------------------------- body settings

PhysicsBody::Impl::Impl(PhysicsBody& o)
    : owner(o),
      rb(btRigidBody::btRigidBodyConstructionInfo(o._mass, nullptr, &compound, btVector3(0, 0, 0))) {
    rb.setUserPointer(this);
    // Gravity is per body (the gravity switch), never the world's.
    rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
}

PhysicsBody::Impl::~Impl() = default;

void PhysicsBody::Impl::ApplyMass() {
    if (kinematicInWorld) {
        rb.setMassProps(0, btVector3(0, 0, 0));
        // setMassProps(0) marks the body static; a kinematic body must stay in the moving set.
        rb.setCollisionFlags(rb.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT);
    } else {
        btVector3 inertia(0, 0, 0);
        if (single)
            solids[0]->shape.Get()->calculateLocalInertia(owner._mass, inertia);
        else if (compound.getNumChildShapes() > 0)
            compound.calculateLocalInertia(owner._mass, inertia);
        rb.setMassProps(owner._mass, inertia);
    }
    rb.updateInertiaTensor();
    // Bullet keeps gravity as a force, so a new mass needs it again.
    if (world) ApplyGravity(world->appliedGravity);
    ApplyFreeze();
}

void PhysicsBody::Impl::ApplyDamping(float dt) {
    keptLinear = KeptPerStep(owner._drag, dt);
    keptAngular = KeptPerStep(owner._angularDrag, dt);
    damped = keptLinear != 1.0f || keptAngular != 1.0f;
}

void PhysicsBody::Impl::ApplyGravity(Vec3 g) {
    rb.setGravity(owner._useGravity && !kinematicInWorld ? ToBt(g) : btVector3(0, 0, 0));
}

void PhysicsBody::Impl::ApplyFreeze() {
    Wake();  // Bullet works a resting body's velocity out again
    const auto& f = owner._freezeRot;
    rb.setAngularFactor(btVector3(f[0] ? 0 : 1, f[1] ? 0 : 1, f[2] ? 0 : 1));
    btVector3 w = rb.getAngularVelocity();
    rb.setAngularVelocity(btVector3(f[0] ? 0 : w.x(), f[1] ? 0 : w.y(), f[2] ? 0 : w.z()));
}

void PhysicsBody::Impl::SetOffset(Vec3 pos, const Quat& rot) {
    offsetIsIdentity = pos == Vec3{} && rot == Quat::Identity();
    offset = ToBt(pos, rot);
    syncedStamp = 0;  // Bullet's pose for the body is worked out afresh
}

void PhysicsBody::Impl::ApplyMaterial() {
    // A body has one surface in Bullet: its first solid collider's.
    PhysicsMaterial m = solids.empty() ? PhysicsMaterial{} : MaterialOf(solids.front()->owner);
    rb.setFriction(m.friction);
    rb.setRestitution(m.bounciness);
}

// ---------------------------------------------------------------- world

PhysicsWorld::Impl::Impl(PhysicsWorld& o) : owner(o) {
    static const bool kCombineSet = [] {
        gCalculateCombinedFrictionCallback = &MixedFriction;
        gCalculateCombinedRestitutionCallback = &MixedBounciness;
        return true;
    }();
    (void)kCombineSet;
    appliedGravity = o.gravity;
    world.setGravity(ToBt(appliedGravity));
    // Sleeping static objects are re-boxed only when they move (SyncStandalone).
    world.setForceUpdateAllAabbs(false);
    // New pairs are looked for once a step, tree against tree, rather than at each
    // object's move.
    broadphase.m_deferedcollide = true;
    // Four solver passes a step (Bullet's default is ten): the solids here are loose
    // boxes falling and coming to rest, never a stack that must stand.
    world.getSolverInfo().m_numIterations = 4;
    world.getPairCache()->setOverlapFilterCallback(&filter);
    points.reserve(256);
    touching.reserve(128);
    nextTouching.reserve(128);
    events.reserve(64);
    queryObject.setUserIndex(0);
}

PhysicsWorld::Impl::~Impl() {
    // The scene may outlive the world: leave every component with no world to call back into.
    for (PhysicsBody::Impl* b : bodies) {
        if (b->inWorld) world.removeRigidBody(&b->rb);
        b->inWorld = false;
        b->solids.clear();
        b->triggers.clear();
        b->world = nullptr;
    }
    for (Collider::Impl* c : colliders) {
        if (c->mode == Mode::Standalone) world.removeCollisionObject(&c->object);
        c->mode = Mode::Off;
        c->body = nullptr;
        c->world = nullptr;
    }
}

bool PhysicsWorld::Impl::Filter::needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const {
    if (!(a->m_collisionFilterGroup & b->m_collisionFilterMask) ||
        !(b->m_collisionFilterGroup & a->m_collisionFilterMask))
        return false;
    const auto* oa = static_cast<const btCollisionObject*>(a->m_clientObject);
    const auto* ob = static_cast<const btCollisionObject*>(b->m_clientObject);
    int bodyA = oa->getUserIndex2();
    if (bodyA != 0 && bodyA == ob->getUserIndex2()) return false;  // parts of one body
    int bits = oa->getUserIndex() | ob->getUserIndex();
    if (bits & kTrigger) return (bits & kHasBody) != 0;  // two static things never meet
    return (bits & kDynamic) != 0;                       // solids: something must respond
}

// ---- bodies

void PhysicsWorld::Impl::RegisterBody(PhysicsBody::Impl& b) {
    b.world = this;
    b.id = nextBodyId++;
    Enlist(bodies, b);
}

void PhysicsWorld::Impl::UnregisterBody(PhysicsBody::Impl& b) {
    if (b.inWorld) RemoveBody(b);
    rebuilds.erase(std::remove(rebuilds.begin(), rebuilds.end(), &b), rebuilds.end());
    Unlist(bodies, b);
    b.world = nullptr;
}

void PhysicsWorld::Impl::SyncBody(PhysicsBody::Impl& b) {
    bool want = b.owner.IsActiveAndEnabled();
    if (want == b.inWorld) return;
    if (want) {
        AddBody(b, b.StartVelocity(), b.StartAngularVelocity());
    } else {
        b.RememberVelocity(ToVec(b.rb.getLinearVelocity()), ToVec(b.rb.getAngularVelocity()));
        RemoveBody(b);
    }
    resolveAll = true;  // colliders below may change hands
}

void PhysicsWorld::Impl::AddBody(PhysicsBody::Impl& b, Vec3 v, Vec3 w) {
    SceneObject& o = b.owner.Object();
    Pose p = o.WorldPose();
    bool kinematic = b.owner.IsKinematic();
    b.kinematicInWorld = kinematic;
    RebuildShape(b);
    btTransform t = b.ToBody(ToBt(p.position, p.rotation));
    int flags = b.rb.getCollisionFlags() &
                ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    if (kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    b.rb.setCollisionFlags(flags);
    b.motion.pose = t;
    b.rb.setMotionState(kinematic ? &b.motion : nullptr);
    b.rb.setCenterOfMassTransform(t);
    b.rb.setInterpolationWorldTransform(t);
    b.ApplyMass();
    b.ApplyDamping(stepDt);
    b.ApplyMaterial();
    b.rb.clearForces();
    if (kinematic) v = w = Vec3{};
    b.rb.setLinearVelocity(ToBt(v));
    b.rb.setAngularVelocity(ToBt(w));
    b.rb.setInterpolationLinearVelocity(ToBt(v));
    b.rb.setInterpolationAngularVelocity(ToBt(w));
    b.ApplyFreeze();
    b.rb.setUserIndex(kBodyObject | kHasBody | (kinematic ? 0 : kDynamic));
    b.rb.setUserIndex2(b.id);
    int layer = o.Layer();
    b.layerInWorld = layer;
    b.maskInWorld = Mask(layer);
    world.addRigidBody(&b.rb, Group(layer), b.maskInWorld);
    if (b.solids.empty()) {
        // No solid collider (at most triggers moving with it): nothing for the body itself
        // to meet, so it stays out of the broadphase; Bullet never re-boxes or pairs it.
        // A solid collider joining it re-adds the body (MarkRebuild), proxy and all.
        if (btBroadphaseProxy* proxy = b.rb.getBroadphaseHandle()) {
            world.getBroadphase()->destroyProxy(proxy, &dispatcher);
            b.rb.setBroadphaseHandle(nullptr);
        }
    }
    // Bullet never puts a body to sleep: a velocity set on a sleeping body does nothing. A
    // kinematic body that holds still rests (SyncPoses), as if awake.
    b.rb.forceActivationState(DISABLE_DEACTIVATION);
    b.resting = false;
    b.stillSteps = 0;
    b.ApplyGravity(appliedGravity);
    b.writtenPosition = p.position;
    b.writtenRotation = p.rotation;
    b.inWorld = true;
}

void PhysicsWorld::Impl::RemoveBody(PhysicsBody::Impl& b) {
    world.removeRigidBody(&b.rb);
    b.inWorld = false;
    DetachAll(b);
    resolveAll = true;
}

void PhysicsWorld::Impl::ReaddBody(PhysicsBody::Impl& b) {
    if (!b.inWorld) return;
    bool keep =
        !b.kinematicInWorld && !b.owner.IsKinematic();  // a kinematic body's speed is only its last move
    Vec3 v = keep ? ToVec(b.rb.getLinearVelocity()) : Vec3{};
    Vec3 w = keep ? ToVec(b.rb.getAngularVelocity()) : Vec3{};
    world.removeRigidBody(&b.rb);
    b.inWorld = false;
    AddBody(b, v, w);
}

void PhysicsWorld::Impl::DetachAll(PhysicsBody::Impl& b) {
    for (Collider::Impl* c : b.solids) {
        c->mode = Mode::Off;
        c->body = nullptr;
        c->childIndex = -1;
        MarkDirty(*c);
    }
    b.solids.clear();
    while (b.compound.getNumChildShapes() > 0)
        b.compound.removeChildShapeByIndex(b.compound.getNumChildShapes() - 1);
    b.rb.setCollisionShape(&b.compound);
    b.single = false;
    for (Collider::Impl* c : b.triggers) {
        world.removeCollisionObject(&c->object);
        c->mode = Mode::Off;
        c->body = nullptr;
        MarkDirty(*c);
    }
    b.triggers.clear();
}

void PhysicsWorld::Impl::RebuildShape(PhysicsBody::Impl& b) {
    while (b.compound.getNumChildShapes() > 0)
        b.compound.removeChildShapeByIndex(b.compound.getNumChildShapes() - 1);
    Pose bp = b.owner.Object().WorldPose();
    b.single = b.solids.size() == 1;
    b.SetOffset(Vec3{}, Quat::Identity());
    for (std::size_t i = 0; i < b.solids.size(); ++i) {
        Collider::Impl& c = *b.solids[i];
        Vec3 pos, scale;
        Quat rot;
        ChildPlacement(c, b, bp, pos, rot, scale);
        c.UpdateShape(scale);
        c.childIndex = static_cast<int>(i);
        c.placedPosition = pos;
        c.placedRotation = rot;
        if (b.single)
            b.SetOffset(pos, rot);
        else
            b.compound.addChildShape(ToBt(pos, rot), c.shape.Get());
    }
    b.compound.recalculateLocalAabb();
    b.rb.setCollisionShape(b.single ? static_cast<btCollisionShape*>(b.solids[0]->shape.Get()) : &b.compound);
    b.needsRebuild = false;
}

void PhysicsWorld::Impl::MarkRebuild(PhysicsBody::Impl& b) {
    if (b.needsRebuild) return;
    b.needsRebuild = true;
    rebuilds.push_back(&b);
}

// ---- colliders

void PhysicsWorld::Impl::RegisterCollider(Collider::Impl& c) {
    c.world = this;
    c.id = nextColliderId++;
    Enlist(colliders, c);
}

void PhysicsWorld::Impl::UnregisterCollider(Collider::Impl& c) {
    Detach(c);
    ForgetPairs(c.id);
    if (c.dirty)
        dirtyColliders.erase(std::remove(dirtyColliders.begin(), dirtyColliders.end(), &c),
                             dirtyColliders.end());
    c.dirty = false;
    // An event of this step may still name it.
    for (Event& e : events) {
        if (e.a == &c) e.a = nullptr;
        if (e.b == &c) e.b = nullptr;
    }
    Unlist(colliders, c);
    c.world = nullptr;
}

void PhysicsWorld::Impl::MarkDirty(Collider::Impl& c) {
    if (c.dirty) return;
    c.dirty = true;
    dirtyColliders.push_back(&c);
}

PhysicsBody::Impl* PhysicsWorld::Impl::FindBody(SceneObject& from, SceneObject** bodyObject) const {
    for (SceneObject* o = &from; o; o = o->Parent()) {
        for (const auto& comp : o->Components()) {
            auto* pb = comp->ClassTag() == &ComponentClassTag<PhysicsBody>::tag ? static_cast<PhysicsBody*>(comp.get()) : nullptr;
            if (pb && pb->impl() && pb->impl()->inWorld && pb->impl()->world == this) {
                *bodyObject = o;
                return pb->impl();
            }
        }
    }
    *bodyObject = nullptr;
    return nullptr;
}

int PhysicsWorld::Impl::StandaloneFlags(const Collider::Impl& c, const PhysicsBody::Impl* body) const {
    return (c.owner.IsTrigger() ? kTrigger : 0) | (body ? kHasBody : 0);
}

void PhysicsWorld::Impl::ReconcileCollider(Collider::Impl& c) {
    Collider& col = c.owner;
    SceneObject* bodyObject = nullptr;
    bool want = col.IsActiveAndEnabled();
    PhysicsBody::Impl* body = want ? FindBody(col.Object(), &bodyObject) : nullptr;
    Mode mode = !want ? Mode::Off : (col.IsTrigger() || !body) ? Mode::Standalone : Mode::Child;
    bool same = mode == c.mode && body == c.body;
    if (same && mode == Mode::Standalone) {
        int layer = col.Object().Layer();
        same = c.flagsInWorld == StandaloneFlags(c, body) && c.layerInWorld == layer &&
               c.maskInWorld == Mask(layer);
    }
    if (!same) {
        Detach(c);
        if (mode != Mode::Off) Attach(c, mode, body);
    }
    if (mode == Mode::Off)
        ForgetPairs(c.id);  // back in later means a fresh begin
    else
        c.RecordChain(bodyObject);
}

void PhysicsWorld::Impl::Attach(Collider::Impl& c, Mode mode, PhysicsBody::Impl* body) {
    c.body = body;
    c.mode = mode;
    if (mode == Mode::Child) {
        body->solids.push_back(&c);
        MarkRebuild(*body);
        return;
    }
    SceneObject& o = c.owner.Object();
    Pose p = o.WorldPose();
    c.UpdateShape(p.scale);
    c.syncedStamp = 0;  // the next sync looks afresh
    c.placedPosition = p.TransformPoint(c.owner.center);
    c.placedRotation = p.rotation;
    btTransform t = ToBt(c.placedPosition, c.placedRotation);
    c.object.setCollisionShape(c.shape.Get());
    c.object.setWorldTransform(t);
    c.object.setInterpolationWorldTransform(t);
    c.flagsInWorld = StandaloneFlags(c, body);
    c.object.setCollisionFlags(
        (c.owner.IsTrigger() ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0) |
        (body ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT));
    c.object.setUserIndex(c.flagsInWorld);
    c.object.setUserIndex2(body ? body->id : 0);
    c.object.setUserPointer(&c);
    const PhysicsMaterial& m = MaterialOf(c.owner);
    c.object.setFriction(m.friction);
    c.object.setRestitution(m.bounciness);
    c.layerInWorld = o.Layer();
    c.maskInWorld = Mask(c.layerInWorld);
    world.addCollisionObject(&c.object, Group(c.layerInWorld), c.maskInWorld);
    // Static colliders sleep (they are re-boxed only when moved); a body's triggers move every step.
    c.object.forceActivationState(body ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    if (body) body->triggers.push_back(&c);
}

void PhysicsWorld::Impl::Detach(Collider::Impl& c) {
    if (c.mode == Mode::Child) {
        auto& s = c.body->solids;
        s.erase(std::remove(s.begin(), s.end(), &c), s.end());
        // The shape may be rebuilt or freed before the body is re-added: let go of it now.
        // The body is re-added (with its new shape) before Bullet next looks at it.
        if (c.body->single) {
            c.body->rb.setCollisionShape(&c.body->compound);
            c.body->single = false;
        } else {
            c.body->compound.removeChildShape(c.shape.Get());
        }
        MarkRebuild(*c.body);
    } else if (c.mode == Mode::Standalone) {
        world.removeCollisionObject(&c.object);
        if (c.body) {
            auto& t = c.body->triggers;
            t.erase(std::remove(t.begin(), t.end(), &c), t.end());
        }
    }
    c.mode = Mode::Off;
    c.body = nullptr;
    c.childIndex = -1;
}

void PhysicsWorld::Impl::ApplyColliderMaterial(Collider::Impl& c) {
    if (c.mode == Mode::Child) {
        c.body->ApplyMaterial();
    } else if (c.mode == Mode::Standalone) {
        const PhysicsMaterial& m = MaterialOf(c.owner);
        c.object.setFriction(m.friction);
        c.object.setRestitution(m.bounciness);
    }
}

void PhysicsWorld::Impl::ForgetPairs(uint32_t id) {
    touching.erase(std::remove_if(touching.begin(), touching.end(),
                                  [id](uint64_t k) {
                                      return static_cast<uint32_t>(k >> 32) == id ||
                                             static_cast<uint32_t>(k) == id;
                                  }),
                   touching.end());
}

// ---- stepping

void PhysicsWorld::Impl::Reconcile() {
    if (matrixChanged) {
        matrixChanged = false;
        for (std::size_t i = 0; i < bodies.size(); ++i)
            if (bodies[i]->inWorld && bodies[i]->maskInWorld != Mask(bodies[i]->layerInWorld))
                ReaddBody(*bodies[i]);
        for (Collider::Impl* c : colliders)
            if (c->mode == Mode::Standalone && c->maskInWorld != Mask(c->layerInWorld)) MarkDirty(*c);
    }
    if (resolveAll) {
        resolveAll = false;
        for (Collider::Impl* c : colliders) MarkDirty(*c);
    }
    // A chain breaks only when some object is given a new parent.
    if (SceneObject::ParentChanges() != parentChangesSeen) {
        parentChangesSeen = SceneObject::ParentChanges();
        for (Collider::Impl* c : colliders)
            if (!c->dirty && c->mode != Mode::Off && c->ChainBroken()) MarkDirty(*c);
    }
    // Re-resolving attaches and detaches but never dirties another collider.
    for (std::size_t i = 0; i < dirtyColliders.size(); ++i) {
        Collider::Impl* c = dirtyColliders[i];
        c->dirty = false;
        ReconcileCollider(*c);
    }
    dirtyColliders.clear();
    for (std::size_t i = 0; i < rebuilds.size(); ++i)
        if (rebuilds[i]->needsRebuild && rebuilds[i]->inWorld) ReaddBody(*rebuilds[i]);
    rebuilds.clear();
}

void PhysicsWorld::Impl::Step(float dt) {
    if (!(dt > 0) || !std::isfinite(dt)) return;
    if (dt != stepDt) {
        stepDt = dt;
        for (PhysicsBody::Impl* b : bodies) b->ApplyDamping(dt);
    }
    if (!(owner.gravity == appliedGravity) && IsFinite(owner.gravity)) {
        appliedGravity = owner.gravity;
        world.setGravity(ToBt(appliedGravity));
        for (PhysicsBody::Impl* b : bodies)
            if (b->inWorld) b->ApplyGravity(appliedGravity);
    }
    Reconcile();
    SyncPoses();
    SkipIdleGyroscopic();
    SweepFastBodies(dt);
    Damp();
    world.stepSimulation(dt, 0, dt);
    WriteBack();
    CollectContacts();
    Dispatch();
}

namespace {
// The first collider of one layer (never a trigger, never the body itself) along a sphere's sweep.
struct SweepCallback : btCollisionWorld::ClosestConvexResultCallback {
    SweepCallback(const btVector3& from, const btVector3& to, const btCollisionObject* self, uint32_t layerBit)
        : ClosestConvexResultCallback(from, to), self(self), layerBit(layerBit) {}
    bool needsCollision(btBroadphaseProxy* p) const override {
        const auto* o = static_cast<const btCollisionObject*>(p->m_clientObject);
        return o != self && (static_cast<uint32_t>(p->m_collisionFilterGroup) & layerBit) &&
               !(o->getUserIndex() & kTrigger);
    }
    const btCollisionObject* self;
    uint32_t layerBit;
};
}  // namespace

void PhysicsWorld::Impl::SweepFastBodies(float dt) {
    for (PhysicsBody::Impl* b : bodies) {
        const PhysicsBody& o = b->owner;
        if (!b->inWorld || b->kinematicInWorld || !(o.SweepRadius() > 0) || o.SweepLayer() < 0) continue;
        const btVector3 v = b->rb.getLinearVelocity();
        const btVector3 move = v * dt;
        if (!(move.length() > o.SweepRadius())) continue;
        const btTransform from = b->rb.getWorldTransform();
        btTransform to = from;
        to.setOrigin(from.getOrigin() + move);
        const btSphereShape sphere(o.SweepRadius());
        SweepCallback hit(from.getOrigin(), to.getOrigin(), &b->rb, 1u << o.SweepLayer());
        world.convexSweepTest(&sphere, from, to, hit);
        if (!hit.hasHit()) continue;
        const btVector3 n = hit.m_hitNormalWorld.length2() > 0 ? hit.m_hitNormalWorld.normalized() : btVector3(0, 0, 0);
        const btScalar into = v.dot(n);
        // Only the part of the move beyond the hit, and only toward the collider, is taken off.
        if (into < 0) b->rb.setLinearVelocity(v - n * (into * (1 - hit.m_closestHitFraction)));
    }
}

void PhysicsWorld::Impl::SyncPoses() {
    for (PhysicsBody::Impl* b : bodies) {
        if (!b->inWorld) continue;
        const SceneObject& bo = b->owner.Object();
        Pose p = bo.WorldPose();
        bool changed = false, resized = false;
        for (Collider::Impl* c : b->solids) SyncChild(*b, *c, p, changed, resized);
        if (changed && !b->single) b->compound.recalculateLocalAabb();
        // Bullet's pose for the body follows from the object's world pose and the offset
        // alone: worked out again only when either changed.
        const uint64_t stamp = bo.WorldPoseStamp();
        if (b->syncedStamp == 0 || stamp != b->syncedStamp) {
            b->syncedPose = b->ToBody(ToBt(p.position, p.rotation));
            b->syncedStamp = stamp;
        }
        const btTransform& t = b->syncedPose;
        if (b->kinematicInWorld) {
            if (!(t == b->motion.pose)) {
                b->motion.pose = t;
                b->Wake();
            } else if (!b->resting && ++b->stillSteps >= 2) {
                b->Rest();
            }
        } else if (!(p.position == b->writtenPosition) || !(p.rotation == b->writtenRotation) ||
                   (changed && b->single)) {
            // Game code placed the object since the last write-back: the body jumps there, keeping its speed.
            b->rb.setCenterOfMassTransform(t);
            b->writtenPosition = p.position;
            b->writtenRotation = p.rotation;
        }
        if (resized) {
            if (!b->kinematicInWorld) b->ApplyMass();
            ForgetContacts(b->rb);
        }
    }
    for (Collider::Impl* c : colliders)
        if (c->mode == Mode::Standalone) SyncStandalone(*c);
}

void PhysicsWorld::Impl::Damp() {
    // Where Bullet would damp: every moving body, at the start of the step.
    for (PhysicsBody::Impl* b : bodies) {
        if (!b->inWorld || !b->damped || b->rb.isStaticOrKinematicObject()) continue;
        b->rb.setLinearVelocity(b->rb.getLinearVelocity() * b->keptLinear);
        b->rb.setAngularVelocity(b->rb.getAngularVelocity() * b->keptAngular);
    }
}

void PhysicsWorld::Impl::SkipIdleGyroscopic() {
    // With no spin and no torque the gyroscopic term is zero: Bullet need not work it out.
    for (PhysicsBody::Impl* b : bodies) {
        if (!b->inWorld || b->kinematicInWorld) continue;
        const bool idle = b->rb.getAngularVelocity().isZero() && b->rb.getTotalTorque().isZero();
        const int flags = b->rb.getFlags();
        b->rb.setFlags(idle ? flags & ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY
                            : flags | BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
    }
}

void PhysicsWorld::Impl::SyncChild(PhysicsBody::Impl& b, Collider::Impl& c, const Pose& bodyPose,
                                   bool& changed, bool& resized) {
    Vec3 pos, scale;
    Quat rot;
    ChildPlacement(c, b, bodyPose, pos, rot, scale);
    bool grown = c.UpdateShape(scale);
    if (!grown && pos == c.placedPosition && rot == c.placedRotation) return;
    if (b.single)
        b.SetOffset(pos, rot);
    else
        b.compound.updateChildTransform(c.childIndex, ToBt(pos, rot), false);
    c.placedPosition = pos;
    c.placedRotation = rot;
    changed = true;
    resized = resized || grown;
}

void PhysicsWorld::Impl::SyncStandalone(Collider::Impl& c) {
    const SceneObject& o = c.owner.Object();
    // Most colliders stand still: the same world pose stamp (so the same scale
    // its shape was last built for), centre and size, and there is nothing to do.
    if (c.syncedStamp != 0 && o.WorldPoseStamp() == c.syncedStamp && c.owner.center == c.syncedCenter &&
        c.shape.Get() && c.ShapeInput() == c.shapeInput)
        return;
    Pose p = o.WorldPose();
    bool grown = c.UpdateShape(p.scale);
    // Not moved since the last look (the same world pose stamp) and the same centre:
    // Bullet already holds this placement.
    const uint64_t stamp = o.WorldPoseStamp();
    if (!grown && c.syncedStamp != 0 && stamp == c.syncedStamp && c.owner.center == c.syncedCenter) return;
    c.syncedStamp = stamp;
    c.syncedCenter = c.owner.center;
    Vec3 pos = p.TransformPoint(c.owner.center);
    // A sphere turned about its centre (a coin's spin) is the same sphere: Bullet keeps
    // the turn it had.
    const bool turnMatters = c.Kind() != ColliderShape::Sphere;
    if (!grown && pos == c.placedPosition && (!turnMatters || p.rotation == c.placedRotation)) return;
    btTransform t = ToBt(pos, p.rotation);
    c.object.setWorldTransform(t);
    c.object.setInterpolationWorldTransform(t);
    c.placedPosition = pos;
    c.placedRotation = p.rotation;
    world.Rebox(&c.object);  // Bullet re-boxes only bodies (DynamicsWorld::updateAabbs)
    if (grown) ForgetContacts(c.object);
}

void PhysicsWorld::Impl::ForgetContacts(btCollisionObject& o) {
    // Bullet keeps contact points in each body's own frame; after a resize they would hold it up
    // where its old surface was. The pairs stay; their points are found afresh this step.
    if (btBroadphaseProxy* p = o.getBroadphaseHandle())
        world.getPairCache()->cleanProxyFromPairs(p, &dispatcher);
}

void PhysicsWorld::Impl::WriteBack() {
    for (PhysicsBody::Impl* b : bodies) {
        if (!b->inWorld || b->kinematicInWorld) continue;
        btTransform t = b->ToObject(b->rb.getWorldTransform());
        Vec3 p = ToVec(t.getOrigin());
        Quat q = ToQuat(t.getRotation());
        if (!IsFinite(p) || !IsFinite(q)) {
            // A blown-up solve never reaches the scene: back to the last good pose, at rest.
            b->rb.setCenterOfMassTransform(b->ToBody(ToBt(b->writtenPosition, b->writtenRotation)));
            b->rb.setLinearVelocity(btVector3(0, 0, 0));
            b->rb.setAngularVelocity(btVector3(0, 0, 0));
            continue;
        }
        SceneObject& o = b->owner.Object();
        o.SetPositionAndRotation(p, q);
        // Read back what the object holds, so the next step's comparison is exact.
        Pose w = o.WorldPose();
        b->writtenPosition = w.position;
        b->writtenRotation = w.rotation;
    }
}

Collider::Impl* PhysicsWorld::Impl::Resolve(const btCollisionObject* o, int childIndex) const {
    if (!o) return nullptr;
    if (o->getUserIndex() & kBodyObject) {
        const auto* b = static_cast<const PhysicsBody::Impl*>(o->getUserPointer());
        if (childIndex >= 0 && childIndex < static_cast<int>(b->solids.size())) return b->solids[childIndex];
        return b->solids.size() == 1 ? b->solids[0] : nullptr;
    }
    return static_cast<Collider::Impl*>(o->getUserPointer());
}

void PhysicsWorld::Impl::CollectContacts() {
    points.clear();
    int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        int count = m->getNumContacts();
        if (count == 0) continue;
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        for (int j = 0; j < count; ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            Collider::Impl* c0 = Resolve(o0, pt.m_index0);
            Collider::Impl* c1 = Resolve(o1, pt.m_index1);
            if (!c0 || !c1 || c0 == c1) continue;
            // Bullet's normal points from body 1 toward body 0: the push body 0 received.
            btVector3 onBody0 = pt.m_normalWorldOnB * pt.getAppliedImpulse();
            bool firstIs0 = c0->id < c1->id;
            ContactPoint cp;
            cp.key = PairKey(c0->id, c1->id);
            cp.a = firstIs0 ? c0 : c1;
            cp.b = firstIs0 ? c1 : c0;
            cp.impulseOnA = firstIs0 ? onBody0 : -onBody0;
            cp.point = (pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * btScalar(0.5);
            // Bullet keeps points a little before contact; only overlap or a push counts as touching.
            cp.real = pt.getDistance() < 0 || pt.getAppliedImpulse() > 0;
            cp.order = static_cast<uint32_t>(points.size());
            points.push_back(cp);
        }
    }
    std::sort(points.begin(), points.end(),
              [](const ContactPoint& x, const ContactPoint& y) {
                  return x.key != y.key ? x.key < y.key : x.order < y.order;
              });

    nextTouching.clear();
    events.clear();
    for (std::size_t i = 0; i < points.size();) {
        const ContactPoint& first = points[i];
        btVector3 impulse(0, 0, 0), point = first.point;
        bool real = false;
        std::size_t j = i;
        for (; j < points.size() && points[j].key == first.key; ++j) {
            impulse += points[j].impulseOnA;
            if (points[j].real && !real) point = points[j].point;
            real = real || points[j].real;
        }
        // A pair once touching stays so while Bullet keeps any point of it: no flicker at rest.
        bool was = std::binary_search(touching.begin(), touching.end(), first.key);
        if (was || real) nextTouching.push_back(first.key);
        if (!was && real) {
            bool trigger = first.a->owner.IsTrigger() || first.b->owner.IsTrigger();
            bool dynamic = (first.a->body && !first.a->body->kinematicInWorld) ||
                           (first.b->body && !first.b->body->kinematicInWorld);
            if (trigger || dynamic)
                events.push_back(Event{trigger, first.a, first.b, ToVec(impulse), ToVec(point)});
        }
        i = j;
    }
    touching.swap(nextTouching);
}

namespace {

bool Live(const Collider::Impl* c) {
    return c && c->mode != Mode::Off && c->owner.IsActiveAndEnabled();
}

// Calls f on every running behaviour of o while valid() holds.
template <class F, class V>
void DeliverTo(SceneObject* o, F& f, V& valid) {
    std::weak_ptr<char> alive = o->Liveness();
    for (std::size_t k = 0; k < o->Components().size(); ++k) {
        auto* beh = o->Components()[k]->AsBehaviour();
        if (beh && beh->IsActiveAndEnabled()) f(*beh);
        if (alive.expired() || o->IsDestroyed() || !valid()) return;
    }
}

// The behaviours of the collider's object, then those of its body's object.
template <class F, class V>
void Tell(const Collider::Impl& c, F f, V valid) {
    SceneObject* own = c.owner.ObjectPtr();
    SceneObject* bodyObject = c.body ? c.body->owner.ObjectPtr() : nullptr;
    std::weak_ptr<char> bodyAlive;
    if (bodyObject) bodyAlive = bodyObject->Liveness();
    DeliverTo(own, f, valid);
    if (bodyObject && bodyObject != own && !bodyAlive.expired() && valid()) DeliverTo(bodyObject, f, valid);
}

}  // namespace

void PhysicsWorld::Impl::Dispatch() {
    // Handlers may switch colliders off or destroy objects; each delivery checks again.
    for (std::size_t i = 0; i < events.size(); ++i) {
        auto valid = [this, i] { return Live(events[i].a) && Live(events[i].b); };
        if (!valid()) continue;
        if (events[i].trigger) {
            Collider* b = &events[i].b->owner;
            Tell(
                *events[i].a, [b](Behaviour& beh) { beh.OnTriggerBegin(*b); }, valid);
            if (!valid()) continue;
            Collider* a = &events[i].a->owner;
            Tell(
                *events[i].b, [a](Behaviour& beh) { beh.OnTriggerBegin(*a); }, valid);
        } else {
            const Event e = events[i];
            Collision toA{&e.b->owner, e.b->owner.ObjectPtr(), e.b->body ? &e.b->body->owner : nullptr,
                          e.impulseOnA, e.point};
            Tell(
                *e.a, [&toA](Behaviour& beh) { beh.OnCollisionBegin(toA); }, valid);
            if (!valid()) continue;
            Collision toB{&e.a->owner, e.a->owner.ObjectPtr(), e.a->body ? &e.a->body->owner : nullptr,
                          -e.impulseOnA, e.point};
            Tell(
                *events[i].b, [&toB](Behaviour& beh) { beh.OnCollisionBegin(toB); }, valid);
        }
    }
    events.clear();
}

// ---------------------------------------------------------------- PhysicsWorld

PhysicsWorld::PhysicsWorld() {
    UseRecyclingBulletMemory();  // before the world's Bullet objects take any memory
    _matrix.fill(0xFFFFFFFFu);
    _impl = std::make_unique<Impl>(*this);
}

PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::SetLayersCollide(int a, int b, bool collide) {
    if (a < 0 || a > 31 || b < 0 || b > 31) return;
    uint32_t before = _matrix[a];
    if (collide) {
        _matrix[a] |= 1u << b;
        _matrix[b] |= 1u << a;
    } else {
        _matrix[a] &= ~(1u << b);
        _matrix[b] &= ~(1u << a);
    }
    if (before != _matrix[a]) _impl->matrixChanged = true;
}

bool PhysicsWorld::LayersCollide(int a, int b) const {
    if (a < 0 || a > 31 || b < 0 || b > 31) return false;
    return (_matrix[a] >> b) & 1u;
}

void PhysicsWorld::Step(float dt) {
    _impl->Step(dt);
}
