/*
 * Gives the panel a flat list of fields over the live scene and a guarded way to set them.
 * ListTuningFields walks the objects, and AddFields turns registry entries into TuningField values
 * that point straight into behaviours and records. Value and ApplyTuning work through those
 * pointers, so a list is good only while the scene and its record lists stay as they were. Keys
 * are plain text and outlive it.
 */
#include "panel/TuningFields.h"

#include <algorithm>

#include "platform/Behaviour.h"
#include "platform/Scene.h"
#include "platform/SceneFieldJson.h"
#include "platform/SceneObject.h"

using Json = nlohmann::ordered_json;

bool TuningField::Editable() const {
    return info && IsValueField(*info);
}

Json TuningField::Value() const {
    return info ? FieldToJson(*info, holder) : Json();
}

std::string ObjectPath(const SceneObject& o) {
    std::string path;
    // Climbs from the object to its root and puts each name in front: "/TowerRoot" first, then
    // "/Player/TowerRoot".
    for (const SceneObject* at = &o; at; at = at->Parent()) path.insert(0, "/" + at->name);
    return path;
}

namespace {

void AddFields(std::vector<TuningField>& out, Behaviour& b, const std::string& path, const ClassInfo& cls) {
    for (const FieldInfo& f : cls.fields) {
        if (f.kind != FieldKind::RecordList) {
            out.push_back({{path, cls.name, f.name}, &b, &f, &b});
            continue;
        }
        void* list = f.address(&b);
        const size_t n = f.recordCount(list);
        for (size_t i = 0; i < n; ++i) {
            // The record is the holder, since its fields are addressed from the record's start;
            // the behaviour is still kept for the validators.
            void* record = f.recordAt(list, i);
            for (const FieldInfo& rf : f.record->fields)
                out.push_back({{path, cls.name, f.name + "[" + std::to_string(i) + "]." + rf.name}, &b, &rf, record});
        }
    }
}

}  // namespace

std::vector<TuningField> ListTuningFields(Scene& scene) {
    std::vector<TuningField> out;
    const Registry& registry = Registry::Instance();
    scene.ForEachObject([&](SceneObject& o) {
        if (o.IsDestroyed() || o.IsTemplate()) return;
        for (const auto& c : o.Components()) {
            auto* b = dynamic_cast<Behaviour*>(c.get());
            if (!b) continue;
            const char* name = b->ClassName();
            // Compares as string_view, because comparing two char pointers would compare addresses
            // and not text.
            if (std::none_of(kTunedBehaviours.begin(), kTunedBehaviours.end(),
                             [&](const char* t) { return std::string_view(t) == name; }))
                continue;
            if (const ClassInfo* cls = registry.Find(name)) AddFields(out, *b, ObjectPath(o), *cls);
        }
    });
    return out;
}

bool ApplyTuning(const TuningField& f, const Json& value, std::string& problem) {
    if (!f.Editable()) {
        problem = f.key.field + " is a reference; it is set in the scene file";
        return false;
    }
    // Kept for the way back: validators judge a whole behaviour, so the new value has to be in
    // place before they can run.
    const Json before = f.Value();
    if (!SetFieldFromJson(*f.info, value, f.holder, problem)) return false;
    std::vector<std::string> problems;
    Registry::Instance().Validate(f.key.className, *f.behaviour, problems);
    if (problems.empty()) return true;
    std::string ignored;
    // Puts the old value back after a refusal, so the running game keeps what it had. Only the
    // first problem is reported.
    SetFieldFromJson(*f.info, before, f.holder, ignored);
    problem = problems.front();
    return false;
}
