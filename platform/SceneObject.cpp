/*
 * Keeps the object tree: placement, parent and child links, active state and owned components.
 * Local placement is what is stored; the world pose is a cache worked out from the parent chain,
 * so a change of placement or parent must invalidate it for the whole subtree. Siblings live in
 * the parent's child list, or in one of the scene's root lists when there is no parent. Components
 * hear of layer and active changes only while the object is awake and not destroyed.
 */
#include "platform/SceneObject.h"

#include <algorithm>
#include <cstring>

#include "platform/Behaviour.h"
#include "platform/Component.h"
#include "platform/Scene.h"

SceneObject::SceneObject(Scene* scene, std::string n)
    : name(std::move(n)), _scene(scene), _token(std::make_shared<char>(0)) {}

// Defined here, where Component is a complete type, as deleting the owned components requires.
SceneObject::~SceneObject() = default;

void SceneObject::InvalidateSubtree() {
    _worldValid = false;
    for (SceneObject* c : _children) c->InvalidateWorldPose();
}

void SceneObject::SetLayer(int layer) {
    // Layers run from 0 to 31, so 40 becomes 31. Clamping before the comparison means a repeated
    // 40 notifies nobody.
    layer = Clamp(layer, 0, 31);
    if (layer == _layer) return;
    _layer = layer;
    if (_awake && !_destroyed)
        for (auto& c : _components) c->OnLayerChanged();
}

void SceneObject::SetLocalPosition(Vec3 p) {
    if (!IsFinite(p)) return;  // a non-finite placement would poison physics and drawing
    _localPosition = p;
    Touch();
}
void SceneObject::SetLocalScale(Vec3 s) {
    if (!IsFinite(s)) return;
    _localScale = s;
    Touch();
}

// Asks the parent for its world pose, which may compute that first, up to the root. Although
// const, it writes the cache, and the stamp changes with each recomputation.
void SceneObject::ComputeWorldPose() const {
    if (!_parent) {
        _world = Pose{_localPosition, _localRotation, _localScale};
    } else {
        const Pose& p = _parent->WorldPose();
        _world = Pose{p.TransformPoint(_localPosition), Normalize(p.rotation * _localRotation),
                      Scale(p.scale, _localScale)};
    }
    _worldValid = true;
    ++_worldStamp;
}

Vec3 SceneObject::LossyScale() const { return WorldPose().scale; }

void SceneObject::SetPosition(Vec3 p) {
    SetLocalPosition(_parent ? _parent->InverseTransformPoint(p) : p);
}
// Needs a parent; _parent is used without a check.
void SceneObject::SetRotationUnderParent(Quat q) {
    SetLocalRotation(Inverse(_parent->Rotation()) * q);
}
void SceneObject::SetPositionAndRotation(Vec3 p, Quat q) {
    SetPosition(p);
    SetRotation(q);
}

void SceneObject::RotateAround(Vec3 point, Vec3 axis, float degrees) {
    // Works on a copy in world space. The leading :: below selects the free function instead of
    // this method.
    Pose w = WorldPose();
    ::RotateAround(w.position, w.rotation, point, axis, degrees);
    SetPositionAndRotation(w.position, w.rotation);
}

namespace {
// The turns asked for lately: spinning things turn by the same angle about the same axis
// every frame, and the same angle and axis give the same turn, bit for bit.
struct TurnCache {
    struct Entry {
        float degrees;
        Vec3 axis;
        Quat turn;
    };
    Entry entries[4];
    int used = 0, next = 0;
    Quat Get(float degrees, Vec3 axis) {
        for (int i = 0; i < used; ++i) {
            const Entry& e = entries[i];
            // Compared by bits: -0 and 0, or two NaNs, are not taken for each other.
            if (std::memcmp(&e.degrees, &degrees, sizeof degrees) == 0 && std::memcmp(&e.axis, &axis, sizeof axis) == 0)
                return e.turn;
        }
        const Quat turn = AngleAxis(degrees, axis);
        entries[next] = Entry{degrees, axis, turn};
        next = (next + 1) % 4;
        // Grows 1, 2, 3, 4 and then stays at 4; the fifth new turn overwrites entry 0.
        used = std::max(used, next == 0 ? 4 : next);
        return turn;
    }
};
// One cache per thread, so no locking is needed.
thread_local TurnCache t_turns;
}  // namespace

void SceneObject::RotateLocal(Vec3 localAxis, float degrees) {
    // Multiplying on the right turns about the object's own axis rather than the parent's.
    SetLocalRotation(_localRotation * t_turns.Get(degrees, localAxis));
}

SceneObject* SceneObject::Child(int i) const {
    if (i < 0 || i >= static_cast<int>(_children.size())) return nullptr;
    return _children[i];
}

int SceneObject::SiblingIndex() const {
    const auto& list = _parent ? _parent->_children : (_template ? _scene->_templateRoots : _scene->_roots);
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void SceneObject::SetSiblingIndex(int index) {
    auto& list = _parent ? _parent->_children : (_template ? _scene->_templateRoots : _scene->_roots);
    auto it = std::find(list.begin(), list.end(), this);
    if (it == list.end()) return;
    list.erase(it);
    // The index counts positions after removal: in [A, B, C], moving A to 1 gives [B, A, C], and 9
    // puts it last.
    index = Clamp(index, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + index, this);
}

SceneObject* SceneObject::Root() {
    SceneObject* o = this;
    while (o->_parent) o = o->_parent;
    return o;
}

// An object counts as its own descendant, which SetParent relies on to refuse itself as parent.
bool SceneObject::IsDescendantOf(const SceneObject* other) const {
    for (const SceneObject* o = this; o; o = o->_parent)
        if (o == other) return true;
    return false;
}

SceneObject* SceneObject::Find(const std::string& n) {
    if (name == n) return this;
    for (SceneObject* c : _children)
        if (SceneObject* f = c->Find(n)) return f;
    return nullptr;
}

bool SceneObject::ActiveInHierarchy() const {
    for (const SceneObject* o = this; o; o = o->_parent)
        if (!o->_activeSelf) return false;
    return true;
}

void SceneObject::SetParent(SceneObject* parent, bool keepWorldPlacement) {
    if (parent == _parent || _destroyed) return;
    if (parent && (parent->IsDescendantOf(this) || parent->_template != _template)) return;
    // Both values must be taken before the links change, while the old parent still counts.
    bool wasActive = ActiveInHierarchy();
    Pose world = WorldPose();
    _scene->DetachFromParentList(this);
    _parent = parent;
    s_parentChanges.fetch_add(1, std::memory_order_relaxed);
    if (parent) parent->_children.push_back(this);
    else _scene->_roots.push_back(this);
    if (keepWorldPlacement) {
        if (parent) {
            Pose p = parent->WorldPose();
            _localPosition = p.InverseTransformPoint(world.position);
            _localRotation = Normalize(Inverse(p.rotation) * world.rotation);
            // Divides out the parent's scale, so world scale 6 under a parent of 2 becomes 3. An
            // axis scaled to almost zero keeps the world value instead of dividing by it.
            auto safe = [](float v, float s) { return std::fabs(s) > 1e-12f ? v / s : v; };
            _localScale = {safe(world.scale.x, p.scale.x), safe(world.scale.y, p.scale.y),
                           safe(world.scale.z, p.scale.z)};
        } else {
            _localPosition = world.position;
            _localRotation = world.rotation;
            _localScale = world.scale;
        }
    }
    Touch();
    NotifyActiveChanged(wasActive);
}

void SceneObject::SetActive(bool active) {
    if (active == _activeSelf) return;
    bool wasActive = ActiveInHierarchy();
    _activeSelf = active;
    NotifyActiveChanged(wasActive);
}

// Compares with the state before the change, so nothing happens below an inactive ancestor. Loops
// go by index because a callback may grow these lists, which would invalidate iterators.
void SceneObject::NotifyActiveChanged(bool wasActive) {
    bool now = ActiveInHierarchy();
    if (now == wasActive || !_awake || _destroyed) return;
    // Every object in the subtree that is itself active flips with us.
    for (size_t i = 0; i < _components.size(); ++i) _components[i]->OnActiveStateChanged();
    for (size_t i = 0; i < _children.size(); ++i) {
        SceneObject* c = _children[i];
        if (c->_activeSelf) c->NotifyActiveChanged(wasActive);
    }
}

Component* SceneObject::AttachComponent(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    // The back pointer must be set before OnEnterScene, which may use it. The object owns the
    // component; the returned pointer does not.
    raw->_object = this;
    _components.push_back(std::move(c));
    if (_awake && !_destroyed) raw->OnEnterScene();
    return raw;
}
