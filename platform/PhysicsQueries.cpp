// Ray casts and box overlaps against the physics world, filtered by layers.
// Both bring the world up to date with the scene's structure first, and
// neither allocates. The overlap answers yes or no per collider, so boxes and
// spheres get an exact separating-axis test of their own (Bullet would work out
// a full penetration depth); capsules go through Bullet.
#include <algorithm>
#include <cmath>

#include "platform/PhysicsInternal.h"

using namespace physics_internal;
using Mode = Collider::Impl::Mode;

namespace {

// Further than anything in a level; stands in for an endless ray.
constexpr float kEndlessRay = 1e5f;

// group is the single bit made from the object's layer when it was added: layer 3 gives 8, so a
// layerMask with bit 3 set lets it through. The cast to unsigned keeps layer 31, whose bit makes
// the int negative, working like the rest.
bool Passes(const btCollisionObject* o, int group, uint32_t layerMask, bool includeTriggers) {
    if (!(static_cast<uint32_t>(group) & layerMask)) return false;
    return includeTriggers || !(o->getUserIndex() & kTrigger);
}

struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
    RayCallback(const btVector3& from, const btVector3& to, uint32_t mask, bool triggers)
        : ClosestRayResultCallback(from, to), layerMask(mask), includeTriggers(triggers) {}
    // Replaces Bullet's two-way group and mask test, so a ray obeys the caller's layerMask alone
    // and the layer collision matrix plays no part.
    bool needsCollision(btBroadphaseProxy* p) const override {
        return Passes(static_cast<const btCollisionObject*>(p->m_clientObject), p->m_collisionFilterGroup,
                      layerMask, includeTriggers);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        // For a body's compound, Bullet reports the child hit as the "triangle" index.
        childIndex = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        // The base keeps the nearest hit and shortens the ray to it, so later calls are for hits
        // no further away and childIndex ends up belonging to the reported object.
        return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
    }
    uint32_t layerMask;
    bool includeTriggers;
    int childIndex = -1;
};

struct OverlapCallback : btCollisionWorld::ContactResultCallback {
    OverlapCallback(const PhysicsWorld::Impl& w, const btCollisionObject* q, std::vector<Collider*>& o,
                    std::size_t s)
        : world(w), query(q), out(o), start(s) {}
    // Bullet may pass the pair in either order, so the query object is recognised by address and
    // the child index is taken from the other side.
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        if (cp.getDistance() > 0) return 0;  // near, not overlapping
        bool firstIsQuery = w0->getCollisionObject() == query;
        const btCollisionObject* other = firstIsQuery ? w1->getCollisionObject() : w0->getCollisionObject();
        Collider::Impl* c = world.Resolve(other, firstIsQuery ? index1 : index0);
        if (c) Add(&c->owner);
        return 0;
    }
    // Looks for repeats only among this query's own results, since one collider can report several
    // contact points. Entries the caller already had in out are neither examined nor changed.
    void Add(Collider* col) {
        if (std::find(out.begin() + static_cast<std::ptrdiff_t>(start), out.end(), col) == out.end())
            out.push_back(col);
    }
    const PhysicsWorld::Impl& world;
    const btCollisionObject* query;
    std::vector<Collider*>& out;
    // An index rather than an iterator, because push_back may move the vector's storage.
    std::size_t start;
};

// Separating-axis test of two oriented boxes (centre and axes from the transforms, half extents e).
bool BoxesOverlap(const btTransform& a, const btVector3& ea, const btTransform& b, const btVector3& eb) {
    const btMatrix3x3& A = a.getBasis();
    const btMatrix3x3& B = b.getBasis();
    float R[3][3], AR[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // R[i][j] is the cosine between axis i of a and axis j of b, so everything below can
            // be worked out in a's frame.
            R[i][j] = A.getColumn(i).dot(B.getColumn(j));
            AR[i][j] = std::fabs(R[i][j]) + 1e-6f;  // keeps parallel edges from a false separation
        }
    btVector3 d = b.getOrigin() - a.getOrigin();
    float t[3] = {d.dot(A.getColumn(0)), d.dot(A.getColumn(1)), d.dot(A.getColumn(2))};
    // The face axes of a. Two unturned boxes of half extent 1 with centres 1.5 apart on x pass
    // (1.5 is under 2); at 2.5 this axis separates them.
    for (int i = 0; i < 3; ++i)
        if (std::fabs(t[i]) > ea[i] + eb[0] * AR[i][0] + eb[1] * AR[i][1] + eb[2] * AR[i][2]) return false;
    // The face axes of b, with the centre offset projected onto them through R.
    for (int j = 0; j < 3; ++j) {
        float ra = ea[0] * AR[0][j] + ea[1] * AR[1][j] + ea[2] * AR[2][j];
        if (std::fabs(t[0] * R[0][j] + t[1] * R[1][j] + t[2] * R[2][j]) > ra + eb[j]) return false;
    }
    // The nine cross products of an edge of a with an edge of b. Such an axis has no component
    // along a's axis i, so only i1 and i2 appear.
    for (int i = 0; i < 3; ++i) {
        int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            float ra = ea[i1] * AR[i2][j] + ea[i2] * AR[i1][j];
            float rb = eb[j1] * AR[i][j2] + eb[j2] * AR[i][j1];
            if (std::fabs(t[i2] * R[i1][j] - t[i1] * R[i2][j]) > ra + rb) return false;
        }
    }
    return true;
}

bool SphereMeetsBox(const btVector3& c, float r, const btTransform& box, const btVector3& e) {
    // In the box's frame the nearest box point is a plain clamp. With half extents 1, radius 0.5
    // and a local centre of (1.3, 0, 0) it is (1, 0, 0), and 0.09 <= 0.25 means they meet. A
    // centre inside the box gives distance zero.
    btVector3 local = box.invXform(c);
    btVector3 nearest(Clamp(local.x(), -e.x(), e.x()), Clamp(local.y(), -e.y(), e.y()),
                      Clamp(local.z(), -e.z(), e.z()));
    return (local - nearest).length2() <= r * r;
}

}  // namespace

// hit is written only when the result is true; on every false return the caller's value is left as
// it was.
bool PhysicsWorld::Raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask,
                           RaycastHit& hit, bool includeTriggers) const {
    Vec3 dir = Normalize(direction);
    // Written as !(maxDistance > 0) so that NaN is refused along with zero and negative lengths.
    if (!IsFinite(origin) || !IsFinite(dir) || dir == Vec3{} || !(maxDistance > 0)) return false;
    // An infinite reach would make the end point infinite or NaN (zero times infinity), so a
    // finite length replaces it.
    float reach = std::isfinite(maxDistance) ? maxDistance : kEndlessRay;
    // Must come before the ray test, as it may re-add bodies and swap their shapes. It does not
    // run SyncPoses, so an object merely moved since the last step is still met where Bullet last
    // had it.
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
    // The fraction runs along from..to and dir has unit length, so a fraction of 0.25 with a reach
    // of 20 is a distance of 5.
    hit.distance = cb.m_closestHitFraction * reach;
    return true;
}

// Appends to out without clearing it and returns how many colliders were added; non-finite input
// adds none.
int PhysicsWorld::OverlapBox(Vec3 center, Vec3 halfExtents, Quat rotation, uint32_t layerMask,
                             std::vector<Collider*>& out, bool includeTriggers) const {
    if (!IsFinite(center) || !IsFinite(halfExtents) || !IsFinite(rotation)) return 0;
    Impl& w = *_impl;
    w.Reconcile();
    btVector3 half(std::max(std::fabs(halfExtents.x), 1e-4f), std::max(std::fabs(halfExtents.y), 1e-4f),
                   std::max(std::fabs(halfExtents.z), 1e-4f));
    btTransform box = ToBt(center, rotation);
    btVector3 qmin, qmax;
    btTransformAabb(half, 0, box, qmin, qmax);
    // An unturned query box is its own bounds: whatever lies within them overlaps for sure.
    Quat q = Normalize(rotation);
    // Only an exact identity rotation counts. A box turned by 180 degrees just takes the full
    // tests and gets the same answer.
    bool axisAligned = q.x == 0 && q.y == 0 && q.z == 0;

    std::size_t start = out.size();
    OverlapCallback cb(w, &w.queryObject, out, start);
    bool queryReady = false;
    // One collider's shape at its world placement; o is the Bullet object it is part of.
    auto leaf = [&](const btCollisionShape* shape, const btTransform& t, Collider* col,
                    btCollisionObject& o) {
        btVector3 omin, omax;
        shape->getAabb(t, omin, omax);
        // Cheap rejection by world bounds before any exact test.
        if (!TestAabbAgainstAabb2(qmin, qmax, omin, omax)) return;
        bool inside = axisAligned && qmin.x() <= omin.x() && qmin.y() <= omin.y() && qmin.z() <= omin.z() &&
                      omax.x() <= qmax.x() && omax.y() <= qmax.y() && omax.z() <= qmax.z();
        switch (shape->getShapeType()) {
            case BOX_SHAPE_PROXYTYPE:
                if (inside || BoxesOverlap(box, half, t,
                                           static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin()))
                    cb.Add(col);
                return;
            case SPHERE_SHAPE_PROXYTYPE:
                if (inside ||
                    SphereMeetsBox(t.getOrigin(), static_cast<const btSphereShape*>(shape)->getRadius(), box,
                                   half))
                    cb.Add(col);
                return;
            default:
                if (inside) {
                    cb.Add(col);
                    return;
                }
                // Built at most once per call, and only when a shape reaches Bullet's test, so
                // queries settled by the tests above never pay for it.
                if (!queryReady) {
                    w.queryShape.Make(ColliderShape::Box, half);
                    w.queryObject.setCollisionShape(w.queryShape.Get());
                    w.queryObject.setWorldTransform(box);
                    queryReady = true;
                }
                // o is the whole body, so for a compound the other children may be reported as
                // well; Add drops the repeats.
                w.world.contactPairTest(&w.queryObject, &o, cb);  // exact, from Bullet
        }
    };
    for (PhysicsBody::Impl* b : w.bodies) {
        // inWorld has to be checked first, because a body outside the world has no broadphase
        // handle to read. The layer tested is that of the body's object, not of each collider's.
        if (!b->inWorld || b->solids.empty() ||
            !Passes(&b->rb, b->rb.getBroadphaseHandle()->m_collisionFilterGroup, layerMask, includeTriggers))
            continue;
        const btTransform& t = b->rb.getWorldTransform();
        if (b->single) {
            // The body's Bullet pose already includes the offset, so it is the collider's own
            // placement.
            leaf(b->solids[0]->shape.Get(), t, &b->solids[0]->owner, b->rb);
            continue;
        }
        // Child i matches solids[i] because RebuildShape adds them in that order, and Reconcile
        // has just rebuilt any body whose children changed.
        for (int i = 0; i < b->compound.getNumChildShapes(); ++i)
            leaf(b->compound.getChildShape(i), t * b->compound.getChildTransform(i), &b->solids[i]->owner,
                 b->rb);
    }
    for (Collider::Impl* c : w.colliders) {
        // Child colliders were covered through their bodies, and those that are Off have no
        // broadphase handle, so the mode is checked before it is read.
        if (c->mode != Mode::Standalone ||
            !Passes(&c->object, c->object.getBroadphaseHandle()->m_collisionFilterGroup, layerMask,
                    includeTriggers))
            continue;
        leaf(c->object.getCollisionShape(), c->object.getWorldTransform(), &c->owner, c->object);
    }
    return static_cast<int>(out.size() - start);
}
