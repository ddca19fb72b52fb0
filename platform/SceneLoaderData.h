// The checked description of a scene file, as the parser leaves it for the
// builder. Internal to the scene loader (SceneLoader*.cpp) and its tests.
#pragma once

#include <array>
#include <limits>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "common/Math.h"
#include "platform/Physics.h"
#include "platform/Registry.h"
#include "platform/SceneLoader.h"

class Component;
struct Material;
struct SceneData;

namespace scene_data {

// A reference as written: "/Abs/Path", "Rel/Path", ".", "@Template/Path",
// each optionally followed by "#ClassName". Null when the data says null.
struct RefSpec {
    enum class Base { Null, Absolute, Relative, Template };
    Base base = Base::Null;
    std::string templateName;
    std::vector<std::string> segments;
    std::string component;  // after '#', may be empty
    std::string text;       // as written, for messages
    std::string path;       // JSON path, for messages
};

struct RecordValue;
using NamedNumbers = std::vector<std::pair<std::string, float>>;
using NamedInts = std::vector<std::pair<std::string, int>>;
using Value = std::variant<std::monostate, bool, int, float, Vec2, Vec3, Quat, Color, AngleCurve, std::string,
                           RefSpec, std::vector<RefSpec>, std::vector<RecordValue>, std::array<bool, 3>,
                           PhysicsMaterial, NamedNumbers, NamedInts>;

struct EngineField;

// One field value set by the data: of a behaviour or record (field) or of an
// engine component (engineField).
struct Assignment {
    const FieldInfo* field = nullptr;
    const EngineField* engineField = nullptr;
    Value value;
    std::string path;
};

struct RecordValue {
    std::vector<Assignment> fields;
};

// What the builder hands to engine component setters.
struct BuildEnv {
    Vec2 uiReferenceResolution{720, 1280};
    std::map<std::string, std::shared_ptr<Material>> materials;
};

enum class EngineKind {
    Bool,
    Int,
    Float,
    Vec2,
    Vec3,
    Color,
    Text,
    Choice,
    Bool3,
    SurfaceMaterial,
    MaterialName,
    IntTable,
    FloatTable
};

struct EngineField {
    const char* name;
    EngineKind kind;
    void (*apply)(Component& c, const Value& v, const BuildEnv& env);
    std::vector<std::string> choices = {};  // Choice kind
    // Float kind: the values the component can work with (a font size far
    // beyond the screen overflows the integer pixel arithmetic downstream).
    float least = -std::numeric_limits<float>::max();
    float most = std::numeric_limits<float>::max();
};

// An engine component as scene data sees it.
struct EngineType {
    const char* name;
    std::unique_ptr<Component> (*create)(const BuildEnv& env);
    std::vector<EngineField> fields;
    const EngineField* Find(const std::string& n) const;
};
const std::vector<EngineType>& EngineTypes();
const EngineType* FindEngineType(const std::string& name);

struct ComponentDesc {
    std::string type;
    std::string path;
    const ClassInfo* cls = nullptr;
    const EngineType* engine = nullptr;
    std::optional<bool> enabled;
    std::vector<Assignment> fields;  // in declaration order
};

// An object, or (templateName set) a placement of a template with overrides.
struct ObjectDesc {
    std::string path;
    std::string templateName;
    std::optional<std::string> name, tag;
    std::optional<int> layer;
    std::optional<bool> active;
    std::optional<Vec3> position, scale;
    std::optional<Quat> rotation;
    std::vector<ComponentDesc> components;
    std::vector<ObjectDesc> children;
    bool IsPlacement() const { return !templateName.empty(); }
};

using Json = nlohmann::ordered_json;

// Collects the faults of one file, each with the file name and a JSON path.
struct Problems {
    std::string file;
    std::vector<std::string>* errors;
    void Add(const std::string& jsonPath, const std::string& reason) const {
        errors->push_back(file + ": " + (jsonPath.empty() ? std::string("/") : jsonPath) + ": " + reason);
    }
};

// JSON pointer of a child key / index (keys escaped as JSON pointers require).
std::string JoinPath(const std::string& base, const std::string& key);
std::string JoinPath(const std::string& base, size_t index);
// "a string", "a number", ... for messages.
std::string Describe(const Json& j);

// A JSON number as a 32-bit float; nullopt for anything else, and for a number
// a float cannot hold (beyond ±FLT_MAX: its conversion would be undefined).
std::optional<float> AsFloat(const Json& j);
// A JSON integer as an int; nullopt for anything else or out of int's range.
std::optional<int> AsInt(const Json& j);
// The message for a number AsFloat refuses although it is one.
std::string TooLargeForFloat(const std::string& what);

// Value readers: each reports its own fault and returns nullopt.
std::optional<Vec3> ReadVec3(const Json& j, const std::string& path, const std::string& what,
                             const Problems& p);
// Euler degrees [x, y, z] (z, then x, then y) or a unit quaternion {"x","y","z","w"}.
std::optional<Quat> ReadQuat(const Json& j, const std::string& path, const std::string& what,
                             const Problems& p);
// A field of a behaviour or a record.
std::optional<Value> ReadFieldValue(const FieldInfo& f, const Json& j, const std::string& path,
                                    const Problems& p);
// A field of an engine component; materials are the names the file defines.
std::optional<Value> ReadEngineValue(const EngineField& f, const Json& j, const std::string& path,
                                     const std::vector<std::pair<std::string, Color>>& materials,
                                     const Problems& p);

// Parses the JSON and checks everything but references and validators. Returns
// null only for a syntax error; otherwise the data (faults appended to errors).
// structureSound says whether the object tree is whole enough (every object
// read, every template known, no template placing itself) to resolve references.
// The text is read by a quick reader when it can, else by the JSON library
// (always by the library when libraryOnly is set: the tests compare the two).
std::shared_ptr<SceneData> ParseSceneJson(const std::string& text, const std::string& fileLabel,
                                          std::vector<std::string>& errors, bool& structureSound,
                                          bool libraryOnly = false);

}  // namespace scene_data

// Writes a read value into its field of owner (a behaviour or a record).
// References are left alone: they are set once every object exists.
void ApplyValue(const FieldInfo& f, const scene_data::Value& v, void* owner);
void ApplyValues(const std::vector<scene_data::Assignment>& fields, void* owner);

struct SceneData {
    std::string file;
    Vec2 uiReferenceResolution{720, 1280};
    std::vector<std::pair<std::string, int>> layerNames;
    std::vector<std::pair<int, int>> ignoredLayerPairs;
    std::vector<std::pair<std::string, Color>> materials;
    std::vector<scene_data::ObjectDesc> templates;  // each root's name is the template's name
    std::vector<scene_data::ObjectDesc> objects;
    // Template indices such that every template comes after those it places.
    std::vector<size_t> templateOrder;

    const scene_data::ObjectDesc* FindTemplate(const std::string& name) const;
    // A template's name: its root's own name, else the name of the template it places.
    static std::string TemplateName(const scene_data::ObjectDesc& root) {
        return root.name ? *root.name : root.templateName;
    }
};
