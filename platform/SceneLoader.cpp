// Scene data → scene objects.
//
// The checked description is first expanded into a tree of nodes that mirrors,
// one to one, the objects the build will make: every template once (its own
// tree), then the live scene, with each template placement expanded into a
// copy of that template's nodes. References are resolved on these nodes, so a
// broken one is found before anything is built. A reference written inside a
// template is resolved once, in the template's own tree; in each copy it is
// mapped to the copy's counterpart when it points inside the copied subtree
// (the same rule as the engine's template copy), which keeps the result right
// even when a placement adds children whose names shadow the template's.
//
// The build then walks the nodes: defined objects are created, placements go
// through Scene::CopyDormant, own field values are applied, and finally every
// reference field of every node is set and the validators run.
#include "platform/SceneLoader.h"

#include <set>

#include "platform/Behaviour.h"
#include "platform/Engine.h"
#include "platform/RegularFile.h"
#include "platform/Render.h"
#include "platform/Scene.h"
#include "platform/SceneLoaderData.h"
#include "platform/SceneObject.h"

using namespace scene_data;

namespace {

struct Node;

// Field values written for one component instance, with the node that relative
// references in them start from.
struct Batch {
    const ComponentDesc* desc;
    Node* context;
};

struct Slot {
    std::string type;
    const ClassInfo* cls = nullptr;
    const EngineType* engine = nullptr;
    Node* node = nullptr;
    const Slot* source = nullptr;  // the slot this one is a copy of
    std::vector<Batch> own;        // values written for this instance itself
    Component* real = nullptr;
};

struct Node {
    std::string name;
    Node* parent = nullptr;
    std::vector<std::unique_ptr<Node>> children;
    std::vector<std::unique_ptr<Slot>> slots;
    const ObjectDesc* desc = nullptr;    // what this node itself was written as (null inside a copy)
    const Node* source = nullptr;        // inside a copy: the template node it copies
    const Node* templateRoot = nullptr;  // a placement: the template's root node it copies
    size_t copiedChildren = 0, copiedSlots = 0;
    bool inTemplate = false;
    SceneObject* real = nullptr;
};

struct Target {
    Node* node = nullptr;
    Slot* slot = nullptr;
};

// A reference-holding assignment as it applies to one instance: resolved where
// it was written, then mapped out through each enclosing copy, innermost first.
struct RefEntry {
    const Assignment* assignment;
    Node* context;
    std::vector<const Node*> copies;
};

std::string NodePath(const Node* n) {
    std::string path;
    const Node* top = n;
    for (; top->parent; top = top->parent) path = "/" + top->name + path;
    return (top->inTemplate ? "@" + top->name : "/" + top->name) + path;
}

bool HasRefs(const Value& v) {
    if (std::holds_alternative<RefSpec>(v) || std::holds_alternative<std::vector<RefSpec>>(v)) return true;
    if (auto* records = std::get_if<std::vector<RecordValue>>(&v))
        for (const RecordValue& r : *records)
            for (const Assignment& a : r.fields)
                if (HasRefs(a.value)) return true;
    return false;
}

class Expansion {
public:
    Expansion(const SceneData& data, const Problems& p) : _data(data), _p(p) {}

    void Run() {
        _templates.resize(_data.templates.size());
        for (size_t i : _data.templateOrder) {
            _templates[i] = Expand(_data.templates[i], nullptr, nullptr, true);
            _templateByName[SceneData::TemplateName(_data.templates[i])] = _templates[i].get();
        }
        for (const ObjectDesc& o : _data.objects) _roots.push_back(Expand(o, nullptr, nullptr, false));
    }

    // Reports every reference that resolves to nothing, to several things or to
    // something of the wrong kind; each once, where it is written.
    void CheckReferences() {
        ForEachNode([&](Node& n) {
            for (auto& slot : n.slots)
                for (const Batch& b : slot->own)
                    for (const Assignment& a : b.desc->fields) CheckValue(a, b.context);
        });
    }

    void ForEachNode(const std::function<void(Node&)>& f) {
        std::function<void(Node&)> walk = [&](Node& n) {
            f(n);
            for (auto& c : n.children) walk(*c);
        };
        for (size_t i : _data.templateOrder) walk(*_templates[i]);
        for (auto& r : _roots) walk(*r);
    }

    std::vector<std::unique_ptr<Node>>& Templates() { return _templates; }
    std::vector<std::unique_ptr<Node>>& Roots() { return _roots; }

    // Every reference assignment that applies to a slot instance.
    std::vector<RefEntry> RefEntries(const Slot& s) const {
        std::vector<RefEntry> out;
        if (s.source) {
            out = RefEntries(*s.source);
            const Node* copyRoot = s.node;
            while (!copyRoot->templateRoot) copyRoot = copyRoot->parent;
            for (RefEntry& e : out) e.copies.push_back(copyRoot);
        }
        for (const Batch& b : s.own)
            for (const Assignment& a : b.desc->fields) {
                if (!HasRefs(a.value)) continue;
                // A later write of the same field replaces the earlier one.
                std::erase_if(out, [&](const RefEntry& e) { return e.assignment->field == a.field; });
                out.push_back(RefEntry{&a, b.context, {}});
            }
        return out;
    }

    // Resolves a reference as written (context: where relative paths start),
    // then maps it through the copies. Reports nothing (CheckReferences does).
    std::optional<Target> Resolve(const RefSpec& r, const FieldInfo& f, Node* context,
                                  const std::vector<const Node*>& copies) {
        std::string why;
        auto t = ResolveHere(r, f, context, why);
        if (!t) return std::nullopt;
        for (const Node* copy : copies) t = MapThrough(*t, copy);
        return t;
    }

    // A component instance used only to ask whether a reference field accepts it.
    const Component* Prototype(const Slot& s) {
        auto& p = _prototypes[s.type];
        if (!p)
            p = s.engine ? s.engine->create(BuildEnv{})
                         : std::unique_ptr<Component>(s.cls->create().release());
        return p.get();
    }

private:
    std::unique_ptr<Node> Expand(const ObjectDesc& d, Node* parent, Node* context, bool inTemplate) {
        std::unique_ptr<Node> node;
        if (d.IsPlacement()) {
            auto it = _templateByName.find(d.templateName);
            if (it == _templateByName.end() || !it->second) {
                node = std::make_unique<Node>();  // already reported; keeps the tree walkable
                node->name = d.name.value_or(d.templateName);
            } else {
                node = Copy(*it->second, parent);
                node->templateRoot = it->second;
                if (d.name) node->name = *d.name;
            }
        } else {
            node = std::make_unique<Node>();
            node->name = d.name.value_or("");
        }
        node->parent = parent;
        node->desc = &d;
        node->inTemplate = inTemplate;
        Node* here = context ? context : node.get();
        // On a placement, a component of a type the copy already has sets that
        // one's fields; any other is added.
        for (const ComponentDesc& c : d.components) {
            Slot* slot = nullptr;
            if (d.IsPlacement())
                for (size_t i = 0; i < node->copiedSlots && !slot; ++i)
                    if (node->slots[i]->type == c.type) slot = node->slots[i].get();
            if (!slot) {
                node->slots.push_back(std::make_unique<Slot>());
                slot = node->slots.back().get();
                slot->type = c.type;
                slot->cls = c.cls;
                slot->engine = c.engine;
                slot->node = node.get();
            }
            slot->own.push_back(Batch{&c, here});
        }
        for (const ObjectDesc& c : d.children)
            node->children.push_back(Expand(c, node.get(), here, inTemplate));
        return node;
    }

    std::unique_ptr<Node> Copy(const Node& src, Node* parent) {
        auto n = std::make_unique<Node>();
        n->name = src.name;
        n->parent = parent;
        n->source = &src;
        n->inTemplate = parent ? parent->inTemplate : false;
        for (const auto& s : src.slots) {
            auto slot = std::make_unique<Slot>();
            slot->type = s->type;
            slot->cls = s->cls;
            slot->engine = s->engine;
            slot->node = n.get();
            slot->source = s.get();
            n->slots.push_back(std::move(slot));
        }
        for (const auto& c : src.children) n->children.push_back(Copy(*c, n.get()));
        n->copiedChildren = n->children.size();
        n->copiedSlots = n->slots.size();
        return n;
    }

    void CheckValue(const Assignment& a, Node* context) {
        if (auto* r = std::get_if<RefSpec>(&a.value)) {
            std::string why;
            if (!ResolveHere(*r, *a.field, context, why)) _p.Add(r->path, why);
        } else if (auto* list = std::get_if<std::vector<RefSpec>>(&a.value)) {
            for (const RefSpec& e : *list) {
                std::string why;
                if (!ResolveHere(e, *a.field, context, why)) _p.Add(e.path, why);
            }
        } else if (auto* records = std::get_if<std::vector<RecordValue>>(&a.value)) {
            for (const RecordValue& rec : *records)
                for (const Assignment& sub : rec.fields) CheckValue(sub, context);
        }
    }

    // Null target (both members null) for a null reference; nullopt with a
    // reason when it does not resolve to exactly one fitting thing.
    std::optional<Target> ResolveHere(const RefSpec& r, const FieldInfo& f, Node* context, std::string& why) {
        const std::string quoted = "reference \"" + r.text + "\"";
        std::vector<Node*> frontier;
        std::string where;
        switch (r.base) {
            case RefSpec::Base::Null:
                return Target{};
            case RefSpec::Base::Absolute:
                for (auto& root : _roots) frontier.push_back(root.get());
                break;
            case RefSpec::Base::Template: {
                auto it = _templateByName.find(r.templateName);
                if (it == _templateByName.end() || !it->second) {
                    why = quoted + " names unknown template \"" + r.templateName + "\"";
                    return std::nullopt;
                }
                frontier.push_back(it->second);
                where = "@" + r.templateName;
                break;
            }
            case RefSpec::Base::Relative:
                frontier.push_back(context);
                where = NodePath(context);
                break;
        }
        for (size_t i = 0; i < r.segments.size(); ++i) {
            const std::string& seg = r.segments[i];
            std::vector<Node*> next;
            if (r.base == RefSpec::Base::Absolute && i == 0) {
                for (Node* n : frontier)
                    if (n->name == seg) next.push_back(n);
            } else {
                for (Node* n : frontier)
                    for (auto& c : n->children)
                        if (c->name == seg) next.push_back(c.get());
            }
            if (next.empty()) {
                why = quoted + " resolves to nothing (no \"" + seg + "\" " +
                      (where.empty() ? std::string("among the scene's root objects")
                                     : "under \"" + where + "\"") +
                      ")";
                return std::nullopt;
            }
            frontier = std::move(next);
            where = (where.empty() ? "" : where) + "/" + seg;
        }
        if (frontier.size() > 1) {
            why = quoted + " resolves to " + std::to_string(frontier.size()) + " objects";
            return std::nullopt;
        }
        Node* node = frontier[0];
        const bool wantsComponent =
            f.kind == FieldKind::ComponentRef || f.kind == FieldKind::ComponentRefList;
        if (!wantsComponent) return Target{node, nullptr};

        std::vector<Slot*> fits;
        for (auto& s : node->slots)
            if (r.component.empty() ? f.accepts(Prototype(*s)) : s->type == r.component)
                fits.push_back(s.get());
        const std::string what = r.component.empty() ? "a " + f.targetType : "a " + r.component;
        if (fits.empty()) {
            why = quoted + " resolves to nothing (\"" + NodePath(node) + "\" has no " +
                  (r.component.empty() ? f.targetType : r.component) + " component)";
            return std::nullopt;
        }
        if (fits.size() > 1) {
            why = quoted + " resolves to " + std::to_string(fits.size()) + " components (" + what + " each)";
            return std::nullopt;
        }
        if (!f.accepts(Prototype(*fits[0]))) {
            why = quoted + " is " + what + ", but field \"" + f.name + "\" takes a " + f.targetType;
            return std::nullopt;
        }
        return Target{node, fits[0]};
    }

    // A target inside the template a copy was made from becomes the copy's counterpart.
    static Target MapThrough(Target t, const Node* copy) {
        if (!t.node) return t;
        std::vector<size_t> indices;
        const Node* n = t.node;
        for (; n && n != copy->templateRoot; n = n->parent) {
            if (!n->parent) return t;  // outside the copied template
            size_t i = 0;
            while (n->parent->children[i].get() != n) ++i;
            indices.push_back(i);
        }
        if (!n) return t;
        Node* mapped = const_cast<Node*>(copy);
        for (auto it = indices.rbegin(); it != indices.rend(); ++it) mapped = mapped->children[*it].get();
        Target out{mapped, nullptr};
        if (t.slot) {
            size_t j = 0;
            while (t.node->slots[j].get() != t.slot) ++j;
            out.slot = mapped->slots[j].get();
        }
        return out;
    }

    const SceneData& _data;
    const Problems& _p;
    std::vector<std::unique_ptr<Node>> _templates;  // by template index
    std::map<std::string, Node*> _templateByName;
    std::vector<std::unique_ptr<Node>> _roots;
    std::map<std::string, std::unique_ptr<Component>> _prototypes;
};

}  // namespace

// ---- applying values ----

void ApplyValues(const std::vector<Assignment>& fields, void* owner);

void ApplyValue(const FieldInfo& f, const Value& v, void* owner) {
    void* at = f.address(owner);
    switch (f.kind) {
        case FieldKind::Bool:
            *static_cast<bool*>(at) = std::get<bool>(v);
            break;
        case FieldKind::Int:
            *static_cast<int*>(at) = std::get<int>(v);
            break;
        case FieldKind::Float:
            *static_cast<float*>(at) = std::get<float>(v);
            break;
        case FieldKind::Vec3:
            *static_cast<Vec3*>(at) = std::get<Vec3>(v);
            break;
        case FieldKind::Quat:
            *static_cast<Quat*>(at) = std::get<Quat>(v);
            break;
        case FieldKind::Color:
            *static_cast<Color*>(at) = std::get<Color>(v);
            break;
        case FieldKind::AngleCurve:
            *static_cast<AngleCurve*>(at) = std::get<AngleCurve>(v);
            break;
        case FieldKind::Text:
            *static_cast<std::string*>(at) = std::get<std::string>(v);
            break;
        case FieldKind::RecordList: {
            const auto& records = std::get<std::vector<RecordValue>>(v);
            // Fresh records: fields the data leaves out keep their declared defaults.
            f.resizeRecords(at, 0);
            f.resizeRecords(at, records.size());
            for (size_t i = 0; i < records.size(); ++i) ApplyValues(records[i].fields, f.recordAt(at, i));
            break;
        }
        default:
            break;  // references are set once every object exists
    }
}

void ApplyValues(const std::vector<Assignment>& fields, void* owner) {
    for (const Assignment& a : fields) ApplyValue(*a.field, a.value, owner);
}

namespace {

// Sets the references of one assignment (and those inside its records).
void ApplyRefs(Expansion& x, const Assignment& a, void* owner, Node* context,
               const std::vector<const Node*>& copies) {
    const FieldInfo& f = *a.field;
    void* at = f.address(owner);
    auto resolve = [&](const RefSpec& r) { return x.Resolve(r, f, context, copies).value_or(Target{}); };
    auto object = [](const Target& t) { return t.node ? t.node->real : nullptr; };
    auto component = [](const Target& t) { return t.slot ? t.slot->real : nullptr; };
    switch (f.kind) {
        case FieldKind::ObjectRef:
            *static_cast<Ref<SceneObject>*>(at) =
                Ref<SceneObject>(object(resolve(std::get<RefSpec>(a.value))));
            break;
        case FieldKind::ComponentRef:
            f.setComponent(at, component(resolve(std::get<RefSpec>(a.value))));
            break;
        case FieldKind::ObjectRefList: {
            auto& list = *static_cast<std::vector<Ref<SceneObject>>*>(at);
            list.clear();
            for (const RefSpec& r : std::get<std::vector<RefSpec>>(a.value))
                list.emplace_back(object(resolve(r)));
            break;
        }
        case FieldKind::ComponentRefList:
            f.clearList(at);
            for (const RefSpec& r : std::get<std::vector<RefSpec>>(a.value))
                f.pushComponent(at, component(resolve(r)));
            break;
        case FieldKind::RecordList: {
            const auto& records = std::get<std::vector<RecordValue>>(a.value);
            for (size_t i = 0; i < records.size() && i < f.recordCount(at); ++i)
                for (const Assignment& sub : records[i].fields)
                    if (HasRefs(sub.value)) ApplyRefs(x, sub, f.recordAt(at, i), context, copies);
            break;
        }
        default:
            break;
    }
}

void ApplyObjectDesc(const ObjectDesc& d, SceneObject& o) {
    if (d.name) o.name = *d.name;
    if (d.tag) o.tag = *d.tag;
    if (d.layer) o.SetLayer(*d.layer);
    if (d.position) o.SetLocalPosition(*d.position);
    if (d.rotation) o.SetLocalRotation(*d.rotation);
    if (d.scale) o.SetLocalScale(*d.scale);
    if (d.active) o.SetActive(*d.active);
}

class Builder {
public:
    Builder(Scene& scene, Expansion& x, const SceneData& data) : _scene(scene), _x(x), _data(data) {
        _env.uiReferenceResolution = data.uiReferenceResolution;
        for (const auto& [name, colour] : data.materials) {
            auto m = std::make_shared<Material>();
            m->name = name;
            m->color = colour;
            _env.materials[name] = m;
        }
    }

    // Builds every node; records the objects made so a failed build can be undone.
    void Build() {
        for (size_t i : _data.templateOrder) BuildNode(*_x.Templates()[i], nullptr, true);
        for (auto& r : _x.Roots()) BuildNode(*r, nullptr, false);
        _x.ForEachNode([&](Node& n) {
            for (auto& slot : n.slots)
                for (const RefEntry& e : _x.RefEntries(*slot))
                    ApplyRefs(_x, *e.assignment, slot->real, e.context, e.copies);
        });
    }

    void RunValidators(const Problems& p) {
        _x.ForEachNode([&](Node& n) {
            for (auto& slot : n.slots) {
                if (!slot->cls) continue;
                std::vector<std::string> problems;
                Registry::Instance().Validate(slot->cls->name, static_cast<const Behaviour&>(*slot->real),
                                              problems);
                for (const std::string& problem : problems)
                    p.errors->push_back(p.file + ": " + NodePath(&n) + " (" + slot->cls->name +
                                        "): " + problem);
            }
        });
    }

    void Undo() {
        for (auto it = _made.rbegin(); it != _made.rend(); ++it) _scene.DestroyImmediate(*it);
        _made.clear();
    }

private:
    void BuildNode(Node& n, SceneObject* parent, bool asTemplate) {
        SceneObject* o;
        if (n.templateRoot) {
            o = _scene.CopyDormant(*n.templateRoot->real, parent, asTemplate);
            Adopt(n, *o);
        } else {
            o = asTemplate ? _scene.CreateTemplate(n.name, parent) : _scene.Create(n.name, parent);
            n.real = o;
        }
        if (!parent) _made.push_back(o);
        for (size_t j = n.copiedSlots; j < n.slots.size(); ++j) {
            Slot& s = *n.slots[j];
            std::unique_ptr<Component> c =
                s.engine ? s.engine->create(_env) : std::unique_ptr<Component>(s.cls->create().release());
            s.real = o->AttachComponent(std::move(c));
        }
        for (auto& slot : n.slots)
            for (const Batch& b : slot->own) ApplyComponentDesc(*b.desc, *slot);
        for (size_t i = n.copiedChildren; i < n.children.size(); ++i)
            BuildNode(*n.children[i], o, asTemplate);
        // Last, so that a copied template's root keeps its own placement unless the data moves it.
        ApplyObjectDesc(*n.desc, *o);
    }

    // Matches a fresh copy's objects and components to the nodes copied with it.
    static void Adopt(Node& n, SceneObject& o) {
        n.real = &o;
        for (size_t j = 0; j < n.copiedSlots; ++j) n.slots[j]->real = o.Components()[j].get();
        for (size_t i = 0; i < n.copiedChildren; ++i) Adopt(*n.children[i], *o.Child(static_cast<int>(i)));
    }

    void ApplyComponentDesc(const ComponentDesc& d, Slot& s) {
        if (s.engine) {
            for (const Assignment& a : d.fields) a.engineField->apply(*s.real, a.value, _env);
        } else {
            ApplyValues(d.fields, static_cast<Behaviour*>(s.real));
        }
        if (d.enabled) s.real->SetEnabled(*d.enabled);
    }

    Scene& _scene;
    Expansion& _x;
    const SceneData& _data;
    BuildEnv _env;
    std::vector<SceneObject*> _made;
};

enum class Whole { Fragment, Scene };

// Builds into scene; on any validator problem (or, for a whole scene, anything
// it lacks) undoes it. Assumes checked data.
bool BuildInto(Scene& scene, const SceneData& data, std::vector<std::string>& errors, bool keepOnSuccess,
               Whole whole) {
    Problems p{data.file, &errors};
    Expansion x(data, p);
    x.Run();
    Builder b(scene, x, data);
    const size_t before = errors.size();
    b.Build();
    b.RunValidators(p);
    if (whole == Whole::Scene) {
        std::vector<std::string> missing;
        Registry::Instance().CheckSceneRequirements(scene, missing);
        for (const std::string& m : missing) errors.push_back(data.file + ": " + m);
    }
    const bool ok = errors.size() == before;
    if (!ok || !keepOnSuccess) b.Undo();
    return ok;
}

void ApplyLayers(Engine& engine, const SceneData& data) {
    for (int a = 0; a < 32; ++a)
        for (int b = a; b < 32; ++b) engine.physics.SetLayersCollide(a, b, true);
    for (const auto& [a, b] : data.ignoredLayerPairs) engine.physics.SetLayersCollide(a, b, false);
}

// The whole file, or one line saying why not in the system's own words
// ("No such file or directory", "Is a directory", "Permission denied"). Only a
// regular file no larger than a scene can be is read.
bool ReadFile(const std::string& path, std::string& text, std::vector<std::string>& errors) {
    std::string error;
    if (ReadRegularFile(path, kMaxSceneFileBytes, "scene file", text, error)) return true;
    errors.push_back(error);
    return false;
}

}  // namespace

std::shared_ptr<const SceneData> ParseSceneText(const std::string& text, const std::string& fileLabel,
                                                std::vector<std::string>& errors) {
    const size_t before = errors.size();
    bool sound = false;
    std::shared_ptr<SceneData> data = ParseSceneJson(text, fileLabel, errors, sound);
    if (!data) return nullptr;
    if (sound) {
        Problems p{fileLabel, &errors};
        Expansion x(*data, p);
        x.Run();
        x.CheckReferences();
    }
    if (errors.size() != before) return nullptr;
    return data;
}

std::shared_ptr<const SceneData> ParseSceneFile(const std::string& path, std::vector<std::string>& errors) {
    std::string text;
    if (!ReadFile(path, text, errors)) return nullptr;
    return ParseSceneText(text, path, errors);
}

bool ValidateSceneData(const SceneData& data, std::vector<std::string>& errors) {
    Scene scratch;
    return BuildInto(scratch, data, errors, false, Whole::Fragment);
}

bool ValidateWholeScene(const SceneData& data, std::vector<std::string>& errors) {
    Scene scratch;
    return BuildInto(scratch, data, errors, false, Whole::Scene);
}

bool BuildSceneData(Engine& engine, const SceneData& data, std::vector<std::string>& errors) {
    if (!ValidateSceneData(data, errors)) return false;
    ApplyLayers(engine, data);
    return BuildInto(engine.scene, data, errors, true, Whole::Fragment);
}

bool LoadSceneFile(Engine& engine, const std::string& path, std::vector<std::string>& errors) {
    auto data = ParseSceneFile(path, errors);
    if (!data || !ValidateWholeScene(*data, errors)) return false;
    ApplyLayers(engine, *data);
    return BuildInto(engine.scene, *data, errors, true, Whole::Fragment);
}

void RegisterSceneData(Engine& engine, const std::string& sceneName, std::shared_ptr<const SceneData> data) {
    engine.RegisterScene(sceneName, [data = std::move(data)](Engine& e) {
        // Checked before registration; a build of the same data meets the same checks.
        std::vector<std::string> problems;
        ApplyLayers(e, *data);
        if (!BuildInto(e.scene, *data, problems, true, Whole::Fragment))
            for (const std::string& line : problems) e.log.Write(line);
    });
}

bool RegisterSceneFile(Engine& engine, const std::string& sceneName, const std::string& path,
                       std::vector<std::string>& errors) {
    auto data = CheckedSceneFile(path, errors);
    if (!data) return false;
    RegisterSceneData(engine, sceneName, std::move(data));
    return true;
}

std::shared_ptr<const SceneData> CheckedSceneFile(const std::string& path, std::vector<std::string>& errors) {
    auto data = ParseSceneFile(path, errors);
    if (!data || !ValidateWholeScene(*data, errors)) return nullptr;
    return data;
}

bool CheckSceneFile(const std::string& path, std::vector<std::string>& errors) {
    return CheckedSceneFile(path, errors) != nullptr;
}
