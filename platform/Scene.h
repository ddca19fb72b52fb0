// Scene: owns every scene object and every template object.
//
// Objects made with Create are dormant until awoken: their creation handlers
// run when the engine next starts a frame (or at an explicit Awaken), so code
// can build a subtree and set its fields first. Instantiate copies a template
// subtree with its components and field values, remaps references that point
// inside the copied subtree to the copy, and awakens the copy inside the call.
// Destroy is deferred to the end of the frame: the object gets no further
// callbacks and handles to it read null once it is removed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/Math.h"
#include "platform/SceneObject.h"

class Behaviour;

class Scene {
public:
    Scene();
    ~Scene();

    // A new live object (dormant until awoken), under parent if given.
    SceneObject* Create(const std::string& name, SceneObject* parent = nullptr);
    // A new template object: never live, never called; a source for Instantiate.
    SceneObject* CreateTemplate(const std::string& name, SceneObject* parent = nullptr);
    SceneObject* FindTemplate(const std::string& name) const;

    // Copies a template (or any object) at a world position and rotation, under parent.
    SceneObject* Instantiate(const SceneObject& source, Vec3 position, Quat rotation, SceneObject* parent = nullptr);
    SceneObject* Instantiate(const SceneObject& source, SceneObject* parent = nullptr);
    // Copies like Instantiate (references inside the copy remapped to it) but
    // leaves the copy dormant, so a loader can finish the scene around it first.
    // asTemplate makes the copy a template object even without a template parent.
    SceneObject* CopyDormant(const SceneObject& source, SceneObject* parent, bool asTemplate = false);

    // Runs the creation handlers of a dormant live subtree now.
    void Awaken(SceneObject* root);
    // Awakens every dormant live object (the engine does this at frame start).
    void AwakenPending();

    void Destroy(SceneObject* o);
    void DestroyImmediate(SceneObject* o);
    // Marks a root object to survive scene loads.
    void KeepOnLoad(SceneObject* o);
    // Removes objects destroyed during the frame.
    void RemoveDestroyed();
    // Removes every object except those marked to survive; templates too.
    void Clear();
    // Removes everything, survivors included.
    void ClearAll();

    // Root objects of the live scene, in creation order.
    const std::vector<SceneObject*>& Roots() const { return _roots; }
    const std::vector<SceneObject*>& TemplateRoots() const { return _templateRoots; }
    // Every live object, depth first: an object, then each child's tree in child order,
    // roots in creation order. Objects created under one being visited are visited too.
    template <class F>
    void ForEachObject(F&& f) const {
        for (size_t i = 0; i < _roots.size(); ++i) Walk(_roots[i], f);
    }
    // The same walk over the objects active in the hierarchy only: an inactive object's
    // whole subtree is passed over.
    template <class F>
    void ForEachActiveObject(F&& f) const {
        for (size_t i = 0; i < _roots.size(); ++i) WalkActive(_roots[i], f);
    }
    SceneObject* FindByName(const std::string& name) const;
    std::vector<SceneObject*> FindAllByTag(const std::string& tag) const;
    int ObjectCount() const { return static_cast<int>(_objects.size()); }

    // Engine-facing: behaviours that have been created, in run order.
    std::vector<Behaviour*>& Behaviours() { return _behaviours; }
    void RegisterBehaviour(Behaviour* b);
    void UnregisterBehaviour(Behaviour* b);
    // Merges behaviours registered since the last call into the run list.
    void MergeNewBehaviours();
    bool HasNewBehaviours() const { return !_newBehaviours.empty(); }
    // Changes whenever behaviours are inserted into or compacted out of the run
    // list (a removal alone only empties its slot, so indices stay put).
    unsigned long long BehaviourListVersion() const { return _behaviourListVersion; }
    // Indices into Behaviours(), in run order, of those whose class has the
    // handler (one of Behaviour::Handler): the per-step loops pass over the rest
    // without looking at them. Found again only once the list has changed.
    const std::vector<std::uint32_t>& BehavioursWith(unsigned handler);
    // Indices into Behaviours(), in run order, of those not started when the
    // list last changed (a started one stays started; start-up may drop the
    // ones it starts).
    std::vector<std::uint32_t>& UnstartedBehaviours();

private:
    friend class SceneObject;
    template <class F>
    static void Walk(SceneObject* o, F& f) {
        f(*o);
        for (size_t i = 0; i < o->_children.size(); ++i) Walk(o->_children[i], f);
    }
    template <class F>
    static void WalkActive(SceneObject* o, F& f) {
        if (!o->_activeSelf) return;
        f(*o);
        for (size_t i = 0; i < o->_children.size(); ++i) WalkActive(o->_children[i], f);
    }
    SceneObject* NewObject(const std::string& name, SceneObject* parent, bool isTemplate);
    SceneObject* CopySubtree(const SceneObject& src, SceneObject* parent,
                             std::unordered_map<const SceneObject*, SceneObject*>& objMap,
                             std::unordered_map<const Component*, Component*>& compMap, bool asTemplate = false);
    void AwakenRecursive(SceneObject* o);
    void Remove(SceneObject* o);
    void DetachFromParentList(SceneObject* o);

    std::unordered_map<SceneObject*, std::unique_ptr<SceneObject>> _objects;
    std::vector<SceneObject*> _roots;
    std::vector<SceneObject*> _templateRoots;
    std::vector<SceneObject*> _destroyQueue;
    std::vector<SceneObject*> _doomed;  // scratch of Destroy
    std::vector<SceneObject*> _pendingAwake;
    std::vector<Behaviour*> _behaviours;
    std::vector<Behaviour*> _newBehaviours;
    unsigned long long _seq = 0;
    bool _behavioursDirty = false;
    unsigned long long _behaviourListVersion = 0;
    struct HandlerIndex {
        std::vector<std::uint32_t> indices;
        unsigned long long version = ~0ull;
    };
    HandlerIndex _withHandler[3];
    HandlerIndex _unstarted;
};
