// Component: a part attached to a scene object (a physics body, a renderer, a
// UI element, a behaviour). Components are copied with their object when a
// template is placed; Clone copies every field, and the engine then remaps
// references that pointed inside the copied subtree.
#pragma once

#include <memory>

#include "platform/Ref.h"

class Behaviour;
class SceneObject;
struct RemapTable;

class Component {
public:
    Component() : _token(std::make_shared<char>(0)) {}
    // A copy is a fresh component: new liveness, no owner, same field values.
    Component(const Component& o) : _token(std::make_shared<char>(0)), _enabled(o._enabled) {}
    Component& operator=(const Component&) = delete;
    virtual ~Component() = default;

    SceneObject& Object() const { return *_object; }
    SceneObject* ObjectPtr() const { return _object; }
    const LivenessToken& Liveness() const { return _token; }

    bool Enabled() const { return _enabled; }
    void SetEnabled(bool enabled);
    // Enabled, on an object that is active in the hierarchy and awake in the scene.
    bool IsActiveAndEnabled() const;

    virtual std::unique_ptr<Component> Clone() const = 0;
    virtual const char* ClassName() const = 0;
    // One address per concrete class (ComponentOf's), so that looking a final
    // class up on an object compares addresses instead of casting.
    virtual const void* ClassTag() const { return nullptr; }
    // This component as a behaviour (null for an engine component): what the
    // engine's per-step loops ask of every component, without a cast.
    virtual Behaviour* AsBehaviour() { return nullptr; }
    // After a template copy: rewrite references that pointed into the source subtree.
    virtual void RemapReferences(const RemapTable&) {}

    // Engine hooks (not for game code).
    virtual void OnEnterScene() {}  // the object became live (awake) in the scene
    virtual void OnLeaveScene() {}  // the object is being removed
    virtual void OnActiveStateChanged() {}  // object activation or enable switch changed
    virtual void OnLayerChanged() {}

private:
    friend class SceneObject;
    friend class Scene;
    LivenessToken _token;
    SceneObject* _object = nullptr;
    bool _enabled = true;
};

// The address that stands for the class T (ComponentOf::ClassTag).
template <class T>
struct ComponentClassTag {
    static inline const char tag = 0;
};

// Supplies Clone, ClassName and ClassTag for a concrete component class.
template <class T, class Base = Component>
class ComponentOf : public Base {
public:
    using Base::Base;
    std::unique_ptr<Component> Clone() const override { return std::make_unique<T>(static_cast<const T&>(*this)); }
    const char* ClassName() const override { return T::kClassName; }
    const void* ClassTag() const override { return &ComponentClassTag<T>::tag; }
};

// Maps objects and components of a copied template subtree to their copies.
struct RemapTable {
    virtual ~RemapTable() = default;
    virtual SceneObject* MapObject(SceneObject* o) const = 0;
    virtual Component* MapComponent(Component* c) const = 0;

    template <class T>
    void Remap(Ref<T>& r) const {
        T* raw = r.Raw();
        if (!raw) return;
        if constexpr (std::is_base_of_v<SceneObject, T> || std::is_same_v<T, SceneObject>) {
            if (SceneObject* m = MapObject(raw)) r = Ref<T>(static_cast<T*>(m));
        } else {
            if (Component* m = MapComponent(raw)) r = Ref<T>(static_cast<T*>(m));
        }
    }
};
