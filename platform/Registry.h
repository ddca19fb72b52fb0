// The behaviour registry: each behaviour class registers its class name and its
// public fields once, so that scene data can create it and set its fields and
// the engine can remap its references when a template is copied. Private fields
// are simply not registered, so data can never set them.
//
//   // in TowerController.cpp
//   REGISTER_BEHAVIOUR(TowerController,
//       Field("FeverEnabled", &TowerController::FeverEnabled),
//       Field("scoreText", &TowerController::scoreText));
//
// Records (plain structs listed in a field, like camera key frames) describe
// their own fields with a static Info():
//   static const RecordInfo& Info() {
//       static const RecordInfo info = MakeRecord<KeyFrameCam>("KeyFrameCam", {
//           Field("CurrentHeight", &KeyFrameCam::CurrentHeight), ...});
//       return info;
//   }
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "common/Math.h"
#include "platform/Behaviour.h"
#include "platform/Component.h"
#include "platform/Ref.h"

class SceneObject;

enum class FieldKind {
    Bool, Int, Float, Vec3, Quat, Color, AngleCurve, Text,
    ObjectRef, ComponentRef, ObjectRefList, ComponentRefList, RecordList
};
const char* FieldKindName(FieldKind k);

struct RecordInfo;

struct FieldInfo {
    std::string name;
    FieldKind kind{};
    // Address of the field inside its owner (a behaviour or a record).
    std::function<void*(void* owner)> address;
    // Component references: does a component fit, and how to store it.
    std::string targetType;  // for messages
    bool (*accepts)(const Component*) = nullptr;
    void (*setComponent)(void* field, Component* c) = nullptr;   // ComponentRef
    void (*pushComponent)(void* field, Component* c) = nullptr;  // ComponentRefList
    void (*clearList)(void* field) = nullptr;                    // both list kinds
    // Record lists.
    const RecordInfo* record = nullptr;
    void (*resizeRecords)(void* field, size_t n) = nullptr;
    void* (*recordAt)(void* field, size_t i) = nullptr;
    size_t (*recordCount)(const void* field) = nullptr;
    // Remaps the references held by the field.
    void (*remap)(void* field, const RemapTable& t) = nullptr;
};

struct RecordInfo {
    std::string name;
    std::vector<FieldInfo> fields;
    const FieldInfo* Find(const std::string& n) const;
};

struct ClassInfo {
    std::string name;
    std::vector<FieldInfo> fields;
    std::function<std::unique_ptr<Behaviour>()> create;
    const FieldInfo* Find(const std::string& n) const;
};

// Checks a built behaviour after the scene loader has set all its fields and
// references; appends one plain sentence per set-up fault it finds.
using BehaviourValidator = std::function<void(const Behaviour&, std::vector<std::string>& problems)>;

class Scene;

// What a whole scene must hold for the game to play it, beyond what each
// behaviour checks of itself (a main camera, a character): looks at the built
// scene and appends one plain sentence per thing missing. Runs only on whole
// scenes (files to be played or checked), never on the fragments tests build.
using SceneRequirement = std::function<void(const Scene&, std::vector<std::string>& problems)>;

class Registry {
public:
    static Registry& Instance();
    bool Add(ClassInfo info);
    const ClassInfo* Find(const std::string& name) const;
    std::vector<std::string> Names() const;

    // Validators may be added before or after their class registers (static
    // initialisation order across files is unspecified); each runs on every
    // behaviour of that class the scene loader builds.
    bool AddValidator(const std::string& className, BehaviourValidator v);
    void Validate(const std::string& className, const Behaviour& b, std::vector<std::string>& problems) const;

    bool AddSceneRequirement(SceneRequirement r);
    void CheckSceneRequirements(const Scene& scene, std::vector<std::string>& problems) const;

private:
    std::vector<ClassInfo> _classes;
    std::vector<SceneRequirement> _sceneRequirements;
    std::vector<std::pair<std::string, BehaviourValidator>> _validators;
};

// Remaps every reference field of an object described by fields.
void RemapFields(const std::vector<FieldInfo>& fields, void* owner, const RemapTable& t);

// ---- field type deduction ----
namespace registry_detail {
template <class T> struct IsRef : std::false_type {};
template <class T> struct IsRef<Ref<T>> : std::true_type { using Target = T; };
template <class T> struct IsVector : std::false_type {};
template <class T> struct IsVector<std::vector<T>> : std::true_type { using Element = T; };
template <class T, class = void> struct HasRecordInfo : std::false_type {};
template <class T>
struct HasRecordInfo<T, std::void_t<decltype(T::Info())>> : std::true_type {};
}  // namespace registry_detail

template <class C, class T>
FieldInfo Field(const char* name, T C::*member) {
    using namespace registry_detail;
    FieldInfo f;
    f.name = name;
    f.address = [member](void* owner) -> void* { return &(static_cast<C*>(owner)->*member); };
    if constexpr (std::is_same_v<T, bool>) f.kind = FieldKind::Bool;
    else if constexpr (std::is_same_v<T, int>) f.kind = FieldKind::Int;
    else if constexpr (std::is_same_v<T, float>) f.kind = FieldKind::Float;
    else if constexpr (std::is_same_v<T, Vec3>) f.kind = FieldKind::Vec3;
    else if constexpr (std::is_same_v<T, Quat>) f.kind = FieldKind::Quat;
    else if constexpr (std::is_same_v<T, Color>) f.kind = FieldKind::Color;
    else if constexpr (std::is_same_v<T, AngleCurve>) f.kind = FieldKind::AngleCurve;
    else if constexpr (std::is_same_v<T, std::string>) f.kind = FieldKind::Text;
    else if constexpr (IsRef<T>::value) {
        using U = typename IsRef<T>::Target;
        f.remap = [](void* p, const RemapTable& t) { t.Remap(*static_cast<T*>(p)); };
        if constexpr (std::is_same_v<U, SceneObject>) {
            f.kind = FieldKind::ObjectRef;
        } else {
            f.kind = FieldKind::ComponentRef;
            f.targetType = U::kClassName;
            f.accepts = [](const Component* c) { return dynamic_cast<const U*>(c) != nullptr; };
            f.setComponent = [](void* p, Component* c) { *static_cast<T*>(p) = Ref<U>(dynamic_cast<U*>(c)); };
        }
    } else if constexpr (IsVector<T>::value) {
        using E = typename IsVector<T>::Element;
        if constexpr (IsRef<E>::value) {
            using U = typename IsRef<E>::Target;
            f.clearList = [](void* p) { static_cast<T*>(p)->clear(); };
            f.remap = [](void* p, const RemapTable& t) {
                for (auto& r : *static_cast<T*>(p)) t.Remap(r);
            };
            if constexpr (std::is_same_v<U, SceneObject>) {
                f.kind = FieldKind::ObjectRefList;
            } else {
                f.kind = FieldKind::ComponentRefList;
                f.targetType = U::kClassName;
                f.accepts = [](const Component* c) { return dynamic_cast<const U*>(c) != nullptr; };
                f.pushComponent = [](void* p, Component* c) {
                    static_cast<T*>(p)->push_back(Ref<U>(dynamic_cast<U*>(c)));
                };
            }
        } else {
            static_assert(HasRecordInfo<E>::value, "list elements must be references or records with Info()");
            f.kind = FieldKind::RecordList;
            f.record = &E::Info();
            f.resizeRecords = [](void* p, size_t n) { static_cast<T*>(p)->resize(n); };
            f.recordAt = [](void* p, size_t i) -> void* { return &(*static_cast<T*>(p))[i]; };
            f.recordCount = [](const void* p) { return static_cast<const T*>(p)->size(); };
            f.remap = [](void* p, const RemapTable& t) {
                for (auto& e : *static_cast<T*>(p)) RemapFields(E::Info().fields, &e, t);
            };
        }
    } else {
        static_assert(sizeof(T) == 0, "unsupported field type");
    }
    return f;
}

template <class R>
RecordInfo MakeRecord(const char* name, std::vector<FieldInfo> fields) {
    return RecordInfo{name, std::move(fields)};
}

template <class C>
ClassInfo MakeClass(const char* name, std::vector<FieldInfo> fields) {
    return ClassInfo{name, std::move(fields), [] { return std::unique_ptr<Behaviour>(new C()); }};
}

// REGISTER_VALIDATOR(TowerController, [](const Behaviour& b, std::vector<std::string>& problems) {
//     if (static_cast<const TowerController&>(b).BreakDistanceZ <= 0) problems.push_back("...");
// });
#define REGISTER_VALIDATOR(Class, ...)                                                    \
    static const bool kValidator_##Class [[maybe_unused]] =                              \
        ::Registry::Instance().AddValidator(#Class, __VA_ARGS__)

// REGISTER_SCENE_REQUIREMENT(Character, [](const Scene& s, std::vector<std::string>& problems) { ... });
#define REGISTER_SCENE_REQUIREMENT(Name, ...)                                             \
    static const bool kSceneRequirement_##Name [[maybe_unused]] =                        \
        ::Registry::Instance().AddSceneRequirement(__VA_ARGS__)

#define REGISTER_BEHAVIOUR(Class, ...)                                                    \
    static const bool kRegistered_##Class [[maybe_unused]] =                             \
        ::Registry::Instance().Add(::MakeClass<Class>(#Class, {__VA_ARGS__}))
