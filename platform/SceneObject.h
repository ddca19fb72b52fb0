// SceneObject: a node of the scene tree with a local placement, children by
// index, an active flag, a tag, a layer and components.
//
// Placement: local position/rotation/scale relative to the parent; the world
// placement is derived on demand and cached: it is computed again only after
// this object's or an ancestor's placement or parent changed, and the cached
// value is exactly what a fresh computation gives. Re-parenting keeps the world placement unless
// asked not to. Objects are owned by the Scene; hold Ref<SceneObject> to keep a
// handle that notices removal.
#pragma once

#include <atomic>
#include <cstdint>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "common/Math.h"
#include "platform/Component.h"
#include "platform/Ref.h"

class Component;
class Scene;

class SceneObject {
public:
    SceneObject(Scene* scene, std::string name);
    ~SceneObject();
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    std::string name;
    std::string tag;

    Scene& GetScene() const { return *_scene; }
    const LivenessToken& Liveness() const { return _token; }

    // --- layer ---
    int Layer() const { return _layer; }
    void SetLayer(int layer);  // 0..31; physics picks it up before the next step

    // --- local placement ---
    Vec3 LocalPosition() const { return _localPosition; }
    Quat LocalRotation() const { return _localRotation; }
    Vec3 LocalScale() const { return _localScale; }
    void SetLocalPosition(Vec3 p);
    // Inline with SetRotation and Touch: the tower turns every box every step.
    void SetLocalRotation(Quat q) {
        if (!IsFinite(q)) return;
        _localRotation = Normalize(q);
        Touch();
    }
    void SetLocalScale(Vec3 s);
    void SetLocalEuler(Vec3 degrees) { SetLocalRotation(FromEuler(degrees)); }

    // --- world placement ---
    const Pose& WorldPose() const {
        if (!_worldValid) ComputeWorldPose();
        return _world;
    }
    // A number that changes each time the world pose is worked out afresh (after a change
    // to this object's placement, an ancestor's, or the parent chain) and only then: the
    // same stamp as before means the very same world pose.
    uint64_t WorldPoseStamp() const {
        if (!_worldValid) ComputeWorldPose();
        return _worldStamp;
    }
    Vec3 Position() const { return WorldPose().position; }
    Quat Rotation() const { return WorldPose().rotation; }
    Vec3 LossyScale() const;
    void SetPosition(Vec3 p);
    void SetRotation(Quat q) {
        if (_parent) SetRotationUnderParent(q);
        else SetLocalRotation(q);
    }
    void SetPositionAndRotation(Vec3 p, Quat q);
    Vec3 EulerAngles() const { return ToEuler(Rotation()); }
    void SetEulerAngles(Vec3 degrees) { SetRotation(FromEuler(degrees)); }
    Vec3 TransformPoint(Vec3 local) const { return WorldPose().TransformPoint(local); }
    Vec3 InverseTransformPoint(Vec3 world) const { return WorldPose().InverseTransformPoint(world); }
    // Swings the object about a world axis through a world point, turning it by the same angle.
    void RotateAround(Vec3 point, Vec3 axis, float degrees);
    // Turns the object about one of its own axes.
    void RotateLocal(Vec3 localAxis, float degrees);

    // --- hierarchy ---
    SceneObject* Parent() const { return _parent; }
    void SetParent(SceneObject* parent, bool keepWorldPlacement = true);
    int ChildCount() const { return static_cast<int>(_children.size()); }
    SceneObject* Child(int i) const;  // null when out of range
    const std::vector<SceneObject*>& Children() const { return _children; }
    int SiblingIndex() const;
    void SetSiblingIndex(int index);
    SceneObject* Root();
    bool IsDescendantOf(const SceneObject* other) const;
    // Depth-first search of the subtree (this object included) by name.
    SceneObject* Find(const std::string& name);

    // --- activation ---
    bool ActiveSelf() const { return _activeSelf; }
    bool ActiveInHierarchy() const;
    void SetActive(bool active);

    // --- lifecycle ---
    bool IsTemplate() const { return _template; }
    bool IsAwake() const { return _awake; }
    bool IsDestroyed() const { return _destroyed; }
    bool SurvivesSceneLoad() const { return _survive; }

    // --- components ---
    template <class T, class... Args>
    T* Add(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        AttachComponent(std::move(c));
        return raw;
    }
    // The first component that is a T. A final class is told by its class tag:
    // nothing derives from it, so only its own tag can match.
    template <class T>
    T* Get() const {
        if constexpr (std::is_final_v<T>) {
            for (auto& c : _components)
                if (c->ClassTag() == &ComponentClassTag<T>::tag) return static_cast<T*>(c.get());
        } else {
            for (auto& c : _components)
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        }
        return nullptr;
    }
    template <class T>
    T* GetInParents() const {
        for (const SceneObject* o = this; o; o = o->_parent)
            if (T* t = o->Get<T>()) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& Components() const { return _components; }
    Component* AttachComponent(std::unique_ptr<Component> c);

    // Incremented whenever this object's own placement, parent or scale changes.
    unsigned PlacementVersion() const { return _placementVersion; }
    // Changes whenever any object anywhere is given a new parent (SetParent): until it
    // does, every parent link is as it was.
    static uint64_t ParentChanges() { return s_parentChanges.load(std::memory_order_relaxed); }

private:
    friend class Scene;
    void Touch() {
        ++_placementVersion;
        InvalidateWorldPose();
    }
    // Drops the cached world placement of this object and of its subtree. An
    // object without a valid cache never has a descendant with one, so the walk
    // stops at the first object already dropped.
    void InvalidateWorldPose() {
        if (_worldValid) InvalidateSubtree();
    }
    void InvalidateSubtree();
    void SetRotationUnderParent(Quat q);
    void ComputeWorldPose() const;
    void NotifyActiveChanged(bool wasActive);

    static inline std::atomic<uint64_t> s_parentChanges{0};

    Scene* _scene;
    LivenessToken _token;
    SceneObject* _parent = nullptr;
    std::vector<SceneObject*> _children;
    std::vector<std::unique_ptr<Component>> _components;
    Vec3 _localPosition;
    Quat _localRotation;
    Vec3 _localScale = Vec3::One();
    int _layer = 0;
    bool _activeSelf = true;
    bool _template = false;
    bool _awake = false;
    bool _destroyed = false;
    bool _survive = false;
    unsigned _placementVersion = 0;
    unsigned long long _creationSeq = 0;
    mutable Pose _world;
    mutable bool _worldValid = false;
    mutable uint64_t _worldStamp = 0;  // 0 before the first world pose
};
