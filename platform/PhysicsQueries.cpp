// Ray casts and box overlaps against the physics world, filtered by layers.
// Both bring the world up to date with the scene's structure first, and
// neither allocates: the overlap reuses one query object and tests only the
// colliders whose bounds meet the box.
#include <cmath>

#include "platform/PhysicsInternal.h"

using namespace physics_internal;
using Mode = Collider::Impl::Mode;

namespace {

// Further than anything in a level; stands in for an endless ray.
constexpr float kEndlessRay = 1e5f;

bool Passes(const btCollisionObject* o, int group, uint32_t layerMask, bool includeTriggers) {
    if (!(static_cast<uint32_t>(group) & layerMask)) return false;
    return includeTriggers || !(o->getUserIndex() & kTrigger);
}

struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
    RayCallback(const btVector3& from, const btVector3& to, uint32_t mask, bool triggers)
        : ClosestRayResultCallback(from, to), layerMask(mask), includeTriggers(triggers) {}
    bool needsCollision(btBroadphaseProxy* p) const override {
        return Passes(static_cast<const btCollisionObject*>(p->m_clientObject), p->m_collisionFilterGroup, layerMask,
                      includeTriggers);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        // For a body's compound, Bullet reports the child hit as the "triangle" index.
        childIndex = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
    }
    uint32_t layerMask;
    bool includeTriggers;
    int childIndex = -1;
};

struct OverlapCallback : btCollisionWorld::ContactResultCallback {
    OverlapCallback(const PhysicsWorld::Impl& w, const btCollisionObject* q, std::vector<Collider*>& o, std::size_t s)
        : world(w), query(q), out(o), start(s) {}
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        if (cp.getDistance() > 0) return 0;  // near, not overlapping
        bool firstIsQuery = w0->getCollisionObject() == query;
        const btCollisionObject* other = firstIsQuery ? w1->getCollisionObject() : w0->getCollisionObject();
        Collider::Impl* c = world.Resolve(other, firstIsQuery ? index1 : index0);
        if (!c) return 0;
        Collider* col = &c->owner;
        if (std::find(out.begin() + static_cast<std::ptrdiff_t>(start), out.end(), col) == out.end()) out.push_back(col);
        return 0;
    }
    const PhysicsWorld::Impl& world;
    const btCollisionObject* query;
    std::vector<Collider*>& out;
    std::size_t start;
};

}  // namespace

bool PhysicsWorld::Raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask, RaycastHit& hit,
                           bool includeTriggers) const {
    Vec3 dir = Normalize(direction);
    if (!IsFinite(origin) || !IsFinite(dir) || dir == Vec3{} || !(maxDistance > 0)) return false;
    float reach = std::isfinite(maxDistance) ? maxDistance : kEndlessRay;
    _impl->Reconcile();
    btVector3 from = ToBt(origin), to = ToBt(origin + dir * reach);
    RayCallback cb(from, to, layerMask, includeTriggers);
    _impl->world.rayTest(from, to, cb);
    if (!cb.hasHit()) return false;
    Collider::Impl* c = _impl->Resolve(cb.m_collisionObject, cb.childIndex);
    if (!c) return false;
    hit.collider = &c->owner;
    hit.point = ToVec(cb.m_hitPointWorld);
    hit.normal = Normalize(ToVec(cb.m_hitNormalWorld));
    hit.distance = cb.m_closestHitFraction * reach;
    return true;
}

int PhysicsWorld::OverlapBox(Vec3 center, Vec3 halfExtents, Quat rotation, uint32_t layerMask,
                             std::vector<Collider*>& out, bool includeTriggers) const {
    if (!IsFinite(center) || !IsFinite(halfExtents) || !IsFinite(rotation)) return 0;
    Impl& w = *_impl;
    w.Reconcile();
    btVector3 half(std::max(std::fabs(halfExtents.x), 1e-4f), std::max(std::fabs(halfExtents.y), 1e-4f),
                   std::max(std::fabs(halfExtents.z), 1e-4f));
    w.queryShape.Make(ColliderShape::Box, half);
    btTransform t = ToBt(center, rotation);
    w.queryObject.setCollisionShape(w.queryShape.Get());
    w.queryObject.setWorldTransform(t);
    btVector3 qmin, qmax;
    w.queryShape.Get()->getAabb(t, qmin, qmax);

    std::size_t start = out.size();
    OverlapCallback cb(w, &w.queryObject, out, start);
    auto consider = [&](btCollisionObject& o) {
        btBroadphaseProxy* p = o.getBroadphaseHandle();
        if (!p || !Passes(&o, p->m_collisionFilterGroup, layerMask, includeTriggers)) return;
        // The broadphase box of a moving body is a step old; take the current one.
        btVector3 omin, omax;
        o.getCollisionShape()->getAabb(o.getWorldTransform(), omin, omax);
        if (!TestAabbAgainstAabb2(qmin, qmax, omin, omax)) return;
        w.world.contactPairTest(&w.queryObject, &o, cb);
    };
    for (PhysicsBody::Impl* b : w.bodies)
        if (b->inWorld && !b->solids.empty()) consider(b->rb);
    for (Collider::Impl* c : w.colliders)
        if (c->mode == Mode::Standalone) consider(c->object);
    return static_cast<int>(out.size() - start);
}
