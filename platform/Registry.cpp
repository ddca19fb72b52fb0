/*
 * Keeps the table of behaviour classes that scene data can name, along with the checks run on
 * built behaviours and whole scenes. Registration macros fill it through Instance() while statics
 * are initialised; lookups then return pointers into the stored vectors. Lookups are linear and
 * compare names exactly.
 */
#include "platform/Registry.h"

#include <cstdio>

const char* FieldKindName(FieldKind k) {
    switch (k) {
        case FieldKind::Bool:
            return "bool";
        case FieldKind::Int:
            return "int";
        case FieldKind::Float:
            return "float";
        case FieldKind::Vec3:
            return "Vec3";
        case FieldKind::Quat:
            return "Quat";
        case FieldKind::Color:
            return "Color";
        case FieldKind::AngleCurve:
            return "AngleCurve";
        case FieldKind::Text:
            return "text";
        case FieldKind::ObjectRef:
            return "object reference";
        case FieldKind::ComponentRef:
            return "component reference";
        case FieldKind::ObjectRefList:
            return "list of object references";
        case FieldKind::ComponentRefList:
            return "list of component references";
        case FieldKind::RecordList:
            return "list of records";
    }
    return "?";
}

namespace {
// Returns a pointer into the caller's vector, valid only until that vector changes. With duplicate
// names the earliest entry wins.
const FieldInfo* FindField(const std::vector<FieldInfo>& fields, const std::string& n) {
    for (const FieldInfo& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}
}  // namespace

const FieldInfo* RecordInfo::Find(const std::string& n) const {
    return FindField(fields, n);
}
const FieldInfo* ClassInfo::Find(const std::string& n) const {
    return FindField(fields, n);
}

Registry& Registry::Instance() {
    // Built on the first call, so a registration in another source file can run before this file's
    // own statics are initialised.
    static Registry registry;
    return registry;
}

bool Registry::Add(ClassInfo info) {
    if (Find(info.name)) {
        // Two classes under one name would make scene data ambiguous; the first keeps it.
        std::fprintf(stderr, "behaviour class \"%s\" registered twice; the second is ignored\n",
                     info.name.c_str());
        return false;
    }
    // Compares each field with the earlier ones. A duplicate is only reported: the class still
    // registers, and Find() returns the first of the two.
    for (size_t i = 0; i < info.fields.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (info.fields[i].name == info.fields[j].name)
                std::fprintf(stderr, "behaviour class \"%s\" lists field \"%s\" twice\n", info.name.c_str(),
                             info.fields[i].name.c_str());
    _classes.push_back(std::move(info));
    return true;
}

// The pointer refers to an element of _classes, so a later Add() that grows the vector invalidates
// it.
const ClassInfo* Registry::Find(const std::string& name) const {
    for (const ClassInfo& c : _classes)
        if (c.name == name) return &c;
    return nullptr;
}

std::vector<std::string> Registry::Names() const {
    std::vector<std::string> names;
    names.reserve(_classes.size());
    for (const ClassInfo& c : _classes) names.push_back(c.name);
    return names;
}

bool Registry::AddValidator(const std::string& className, BehaviourValidator v) {
    // An empty std::function would throw when Validate() called it, so it is refused here.
    if (!v) return false;
    _validators.emplace_back(className, std::move(v));
    return true;
}

void Registry::Validate(const std::string& className, const Behaviour& b,
                        std::vector<std::string>& problems) const {
    // The class name is matched here rather than in AddValidator(), so a validator may arrive
    // before its class. Several for one class run in the order they were added.
    for (const auto& [name, validator] : _validators)
        if (name == className) validator(b, problems);
}

// The owner must be the type the fields were made from, because address() casts the untyped
// pointer. Fields without references have a null remap and are skipped.
void RemapFields(const std::vector<FieldInfo>& fields, void* owner, const RemapTable& t) {
    for (const FieldInfo& f : fields)
        if (f.remap) f.remap(f.address(owner), t);
}

bool Registry::AddSceneRequirement(SceneRequirement r) {
    _sceneRequirements.push_back(std::move(r));
    return true;
}

void Registry::CheckSceneRequirements(const Scene& scene, std::vector<std::string>& problems) const {
    for (const SceneRequirement& r : _sceneRequirements) r(scene, problems);
}
