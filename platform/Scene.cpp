/*
 * Keeps each scene object in a map keyed by its own address; root, child and queue lists hold
 * plain pointers into it. Live objects start dormant, wake once, and on destruction are first
 * marked and later removed, so pointers stay readable in between. Behaviours wait in a separate
 * list until a merge sorts them into the run list. Unregistering there only empties the slot, and
 * a version number tells the index caches when positions have moved.
 */
#include "platform/Scene.h"

#include <algorithm>

#include "platform/Behaviour.h"
#include "platform/Component.h"

Scene::Scene() {
    _behaviours.reserve(1024);
    _newBehaviours.reserve(256);
    _destroyQueue.reserve(64);
    _doomed.reserve(64);
    for (HandlerIndex& with : _withHandler) with.indices.reserve(1024);
    _unstarted.indices.reserve(1024);
}

// Done in the body, while the maps and lists that Destroy and Remove work on still exist.
Scene::~Scene() { ClearAll(); }

SceneObject* Scene::NewObject(const std::string& name, SceneObject* parent, bool isTemplate) {
    auto owned = std::make_unique<SceneObject>(this, name);
    SceneObject* o = owned.get();
    o->_creationSeq = ++_seq;
    // Being a template is inherited, so a template's subtree never mixes in live objects made
    // here.
    o->_template = isTemplate || (parent && parent->_template);
    _objects.emplace(o, std::move(owned));
    if (parent) {
        o->_parent = parent;
        parent->_children.push_back(o);
    } else if (o->_template) {
        _templateRoots.push_back(o);
    } else {
        _roots.push_back(o);
    }
    // Templates stay out of this queue, which is how AwakenPending never reaches them.
    if (!o->_template) _pendingAwake.push_back(o);
    return o;
}

SceneObject* Scene::Create(const std::string& name, SceneObject* parent) {
    if (parent && parent->_template) return NewObject(name, parent, true);
    return NewObject(name, parent, false);
}

SceneObject* Scene::CreateTemplate(const std::string& name, SceneObject* parent) {
    return NewObject(name, parent, true);
}

SceneObject* Scene::FindTemplate(const std::string& name) const {
    for (SceneObject* t : _templateRoots)
        if (t->name == name) return t;
    return nullptr;
}

namespace {
// Holds references to CopyDormant's local maps, so it must not outlive that call. A null result
// means the pointer lies outside the copied subtree.
struct MapTable : RemapTable {
    const std::unordered_map<const SceneObject*, SceneObject*>& objects;
    const std::unordered_map<const Component*, Component*>& components;
    MapTable(const std::unordered_map<const SceneObject*, SceneObject*>& o,
             const std::unordered_map<const Component*, Component*>& c)
        : objects(o), components(c) {}
    SceneObject* MapObject(SceneObject* o) const override {
        auto it = objects.find(o);
        return it == objects.end() ? nullptr : it->second;
    }
    Component* MapComponent(Component* c) const override {
        auto it = components.find(c);
        return it == components.end() ? nullptr : it->second;
    }
};
}  // namespace

// Copies parent before children, filling both maps on the way. The recursion can leave out
// asTemplate because each child takes the flag from the copy above it.
SceneObject* Scene::CopySubtree(const SceneObject& src, SceneObject* parent,
                                std::unordered_map<const SceneObject*, SceneObject*>& objMap,
                                std::unordered_map<const Component*, Component*>& compMap, bool asTemplate) {
    SceneObject* copy = NewObject(src.name, parent, asTemplate || (parent && parent->_template));
    copy->tag = src.tag;
    copy->_layer = src._layer;
    copy->_activeSelf = src._activeSelf;
    copy->_localPosition = src._localPosition;
    copy->_localRotation = src._localRotation;
    copy->_localScale = src._localScale;
    // The local pose fields were written directly, so the world pose has to be invalidated by
    // hand.
    copy->InvalidateWorldPose();
    objMap[&src] = copy;
    for (const auto& c : src._components) {
        std::unique_ptr<Component> clone = c->Clone();
        compMap[c.get()] = clone.get();
        clone->_object = copy;
        copy->_components.push_back(std::move(clone));
    }
    for (SceneObject* child : src._children) CopySubtree(*child, copy, objMap, compMap);
    return copy;
}

SceneObject* Scene::Instantiate(const SceneObject& source, Vec3 position, Quat rotation, SceneObject* parent) {
    SceneObject* copy = CopyDormant(source, parent);
    // Placed before waking, so OnEnterScene already sees the final pose.
    copy->SetPositionAndRotation(position, rotation);
    if (!copy->_template) Awaken(copy);
    return copy;
}

SceneObject* Scene::Instantiate(const SceneObject& source, SceneObject* parent) {
    SceneObject* copy = CopyDormant(source, parent);
    if (!copy->_template) Awaken(copy);
    return copy;
}

SceneObject* Scene::CopyDormant(const SceneObject& source, SceneObject* parent, bool asTemplate) {
    std::unordered_map<const SceneObject*, SceneObject*> objMap;
    std::unordered_map<const Component*, Component*> compMap;
    SceneObject* copy = CopySubtree(source, parent, objMap, compMap, asTemplate);
    MapTable table(objMap, compMap);
    // Waits until the whole subtree is copied: a first child may refer to the second, which has no
    // map entry while the first is being cloned.
    for (auto& [src, dst] : compMap) const_cast<Component*>(dst)->RemapReferences(table);
    return copy;
}

void Scene::AwakenRecursive(SceneObject* o) {
    if (o->_destroyed || o->_template) return;
    if (!o->_awake) {
        // Set before the handlers run, so a nested Awaken cannot enter this object's components
        // twice. An object already awake still has its children visited, which finds dormant ones
        // added later.
        o->_awake = true;
        // Handlers may add components or children; index loops see them.
        for (size_t i = 0; i < o->_components.size(); ++i) {
            if (o->_destroyed) return;
            o->_components[i]->OnEnterScene();
        }
    }
    for (size_t i = 0; i < o->_children.size(); ++i) AwakenRecursive(o->_children[i]);
}

void Scene::Awaken(SceneObject* root) {
    if (!root) return;
    // A dormant object under a dormant parent wakes with its parent.
    if (root->_parent && !root->_parent->_awake && !root->_parent->_template) return;
    AwakenRecursive(root);
}

void Scene::AwakenPending() {
    while (!_pendingAwake.empty()) {
        std::vector<SceneObject*> batch;
        // Handlers may create objects, which queue up in the emptied member; the outer loop takes
        // them in the next round.
        batch.swap(_pendingAwake);
        for (SceneObject* o : batch) {
            // An earlier handler may have removed this object, and Remove doesn't clean the local
            // batch, so the address is looked up before it is dereferenced.
            if (_objects.count(o) == 0 || o->_awake || o->_destroyed) continue;
            // Climbs so that parents wake first. With A awake and B over C dormant, starting at C
            // stops at B; B wakes, then C, and B's own entry is then skipped.
            SceneObject* top = o;
            while (top->_parent && !top->_parent->_awake) top = top->_parent;
            AwakenRecursive(top);
        }
    }
}

namespace {
// Only gathers the subtree, parents first; Destroy sets the flags.
void MarkDestroyed(SceneObject* o, std::vector<SceneObject*>& order) {
    order.push_back(o);
    for (SceneObject* c : o->Children()) MarkDestroyed(c, order);
}
}  // namespace

void Scene::Destroy(SceneObject* o) {
    if (!o || o->_destroyed || _objects.count(o) == 0) return;
    // A member scratch list: destroying during play (a collected coin) allocates nothing.
    std::vector<SceneObject*> subtree;
    // Taken by swap, so a nested Destroy from OnLeaveScene works on a different vector instead of
    // overwriting this one. Swapping back below keeps the capacity.
    subtree.swap(_doomed);
    subtree.clear();
    MarkDestroyed(o, subtree);
    // The whole subtree is flagged before any OnLeaveScene runs, so a Destroy of one of its
    // objects from there returns at once.
    for (SceneObject* s : subtree) s->_destroyed = true;
    // Leave physics and the run lists at once: a destroyed object gets no further callbacks.
    for (SceneObject* s : subtree)
        if (s->_awake)
            for (auto& c : s->_components) c->OnLeaveScene();
    subtree.swap(_doomed);
    // Only the top is queued, since Remove takes its descendants along. If a child was queued
    // earlier, its parent's later entry still works, and a repeated removal finds nothing in the
    // map.
    _destroyQueue.push_back(o);
}

void Scene::DestroyImmediate(SceneObject* o) {
    if (!o || _objects.count(o) == 0) return;
    Destroy(o);
    Remove(o);
    // The object is already freed, so o serves only as an address; a leftover entry could match a
    // new object allocated there.
    _destroyQueue.erase(std::remove(_destroyQueue.begin(), _destroyQueue.end(), o), _destroyQueue.end());
}

void Scene::KeepOnLoad(SceneObject* o) {
    if (!o) return;
    // The flag goes on the root because Clear tests roots only; the whole tree survives with it.
    o->Root()->_survive = true;
}

void Scene::DetachFromParentList(SceneObject* o) {
    // Picks the list by _parent, so this must run before _parent is reset.
    auto& list = o->_parent ? o->_parent->_children : (o->_template ? _templateRoots : _roots);
    list.erase(std::remove(list.begin(), list.end(), o), list.end());
}

// Frees the subtree from the leaves up; each child takes itself off _children, which ends the
// loop. Calls no OnLeaveScene: that is Destroy's part.
void Scene::Remove(SceneObject* o) {
    if (_objects.count(o) == 0) return;
    while (!o->_children.empty()) Remove(o->_children.back());
    DetachFromParentList(o);
    o->_parent = nullptr;
    _pendingAwake.erase(std::remove(_pendingAwake.begin(), _pendingAwake.end(), o), _pendingAwake.end());
    _objects.erase(o);
}

void Scene::RemoveDestroyed() {
    // Removing never queues more; index so the queue keeps its capacity.
    for (std::size_t i = 0; i < _destroyQueue.size(); ++i) Remove(_destroyQueue[i]);
    _destroyQueue.clear();
    // Compacting moves indices: [A, null, C] becomes [A, C] and C goes from 2 to 1. So this must
    // not run inside a loop over the run list, and the version has to change.
    if (_behavioursDirty) {
        _behaviours.erase(std::remove(_behaviours.begin(), _behaviours.end(), nullptr), _behaviours.end());
        _behavioursDirty = false;
        ++_behaviourListVersion;
    }
}

void Scene::Clear() {
    std::vector<SceneObject*> doomed;
    for (SceneObject* r : _roots)
        if (!r->_survive) doomed.push_back(r);
    for (SceneObject* r : doomed) Destroy(r);
    // A copy, because Remove edits _templateRoots. Templates were never awake, so they skip
    // Destroy, and _survive doesn't spare them.
    std::vector<SceneObject*> templates = _templateRoots;
    RemoveDestroyed();
    for (SceneObject* t : templates) Remove(t);
}

void Scene::ClearAll() {
    std::vector<SceneObject*> all = _roots;
    for (SceneObject* r : all) Destroy(r);
    RemoveDestroyed();
    std::vector<SceneObject*> templates = _templateRoots;
    for (SceneObject* t : templates) Remove(t);
}

SceneObject* Scene::FindByName(const std::string& name) const {
    for (SceneObject* r : _roots)
        if (SceneObject* f = r->Find(name)) return f;
    return nullptr;
}

// Includes dormant and inactive objects, but no templates, as the walk starts from the live roots.
std::vector<SceneObject*> Scene::FindAllByTag(const std::string& tag) const {
    std::vector<SceneObject*> out;
    ForEachObject([&](SceneObject& o) {
        if (o.tag == tag && !o.IsDestroyed()) out.push_back(&o);
    });
    return out;
}

void Scene::RegisterBehaviour(Behaviour* b) {
    // The counter never repeats a value, so two behaviours of equal execution order still have a
    // definite order.
    b->_seq = ++_seq;
    _newBehaviours.push_back(b);
}

void Scene::UnregisterBehaviour(Behaviour* b) {
    auto it = std::find(_newBehaviours.begin(), _newBehaviours.end(), b);
    if (it != _newBehaviours.end()) {
        _newBehaviours.erase(it);
        return;
    }
    auto jt = std::find(_behaviours.begin(), _behaviours.end(), b);
    if (jt != _behaviours.end()) {
        *jt = nullptr;  // compacted at the end of the frame; phases iterate by index
        _behavioursDirty = true;
    }
}

void Scene::MergeNewBehaviours() {
    if (_newBehaviours.empty()) return;
    // The comparison below dereferences the entries it meets, so empty slots must go first.
    if (_behavioursDirty) {
        _behaviours.erase(std::remove(_behaviours.begin(), _behaviours.end(), nullptr), _behaviours.end());
        _behavioursDirty = false;
        ++_behaviourListVersion;
    }
    for (Behaviour* b : _newBehaviours) {
        // Needs the list already sorted by order, then _seq. With orders -10, 0, 0, a new
        // behaviour of order 0 goes last, and one of order -5 goes to index 1.
        auto pos = std::upper_bound(_behaviours.begin(), _behaviours.end(), b, [](const Behaviour* x, const Behaviour* y) {
            int ox = x->ExecutionOrder(), oy = y->ExecutionOrder();
            if (ox != oy) return ox < oy;
            return x->_seq < y->_seq;
        });
        _behaviours.insert(pos, b);
    }
    _newBehaviours.clear();
    ++_behaviourListVersion;
}

// The cache is rebuilt only on a version change, and emptying a slot doesn't cause one, so a
// returned index may lead to a null entry that callers must check for.
const std::vector<std::uint32_t>& Scene::BehavioursWith(unsigned handler) {
    const unsigned bit = handler == Behaviour::kFixedStepHandler ? 0 : handler == Behaviour::kFrameHandler ? 1 : 2;
    HandlerIndex& with = _withHandler[bit];
    if (with.version != _behaviourListVersion) {
        with.indices.clear();
        for (std::size_t i = 0; i < _behaviours.size(); ++i)
            if (_behaviours[i] && (_behaviours[i]->HandlerMask() & handler))
                with.indices.push_back(static_cast<std::uint32_t>(i));
        with.version = _behaviourListVersion;
    }
    return with.indices;
}

// Callers may erase from the returned list; the next rebuild reads _started afresh, so only
// behaviours still unstarted come back. Slots can be null here too.
std::vector<std::uint32_t>& Scene::UnstartedBehaviours() {
    if (_unstarted.version != _behaviourListVersion) {
        _unstarted.indices.clear();
        for (std::size_t i = 0; i < _behaviours.size(); ++i)
            if (_behaviours[i] && !_behaviours[i]->_started) _unstarted.indices.push_back(static_cast<std::uint32_t>(i));
        _unstarted.version = _behaviourListVersion;
    }
    return _unstarted.indices;
}
