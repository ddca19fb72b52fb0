/*
 * Converts one described field between its place in memory and scene-format JSON. Setting runs
 * from the kind check through scene_data::ReadFieldValue to a typed value, which ApplyValue stores
 * only once the read has succeeded. Reading back switches on the same kinds and passes each float
 * through Number. No state is kept between calls.
 */
#include "platform/SceneFieldJson.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/Registry.h"
#include "platform/SceneLoaderData.h"

using Json = nlohmann::ordered_json;

// Keep this list in step with the cases of FieldToJson: a kind accepted here but missing there
// would be written out as null.
bool IsValueField(const FieldInfo& f) {
    switch (f.kind) {
        case FieldKind::Bool:
        case FieldKind::Int:
        case FieldKind::Float:
        case FieldKind::Vec3:
        case FieldKind::Quat:
        case FieldKind::Color:
        case FieldKind::AngleCurve:
        case FieldKind::Text:
            return true;
        default:
            return false;
    }
}

bool SetFieldFromJson(const FieldInfo& f, const Json& value, void* owner, std::string& error) {
    // ApplyValue skips reference kinds without a word, so they have to be turned away here with an
    // error.
    if (!IsValueField(f)) {
        error = "field \"" + f.name + "\" holds references; it is not set from a value";
        return false;
    }
    std::vector<std::string> errors;
    const scene_data::Problems problems{"value", &errors};
    std::optional<scene_data::Value> read = scene_data::ReadFieldValue(f, value, "/" + f.name, problems);
    if (!read) {
        // The reader can collect several messages; the caller gets just the first.
        error = errors.empty() ? "field \"" + f.name + "\": the value cannot be read" : errors.front();
        return false;
    }
    ApplyValue(f, *read, owner);
    return true;
}

namespace {

// The shortest decimal that reads back as the same float.
Json Number(float v) {
    char text[32];
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
    // libc++ before 14 (the browser build's) has no floating-point to_chars:
    // the fewest significant digits that read back as v (9 always do).
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(v));
        if (std::strtof(text, nullptr) == v) break;
    }
#else
    // One byte is held back for the terminator, which to_chars does not write and strtod needs.
    const auto end = std::to_chars(text, text + sizeof text - 1, v).ptr;
    *end = '\0';
#endif
    // Widening 0.1f directly would give 0.10000000149011612; parsing the text "0.1" gives the
    // double that prints as 0.1.
    return Json(std::strtod(text, nullptr));
}

Json Numbers(std::initializer_list<float> values) {
    Json a = Json::array();
    for (float v : values) a.push_back(Number(v));
    return a;
}

}  // namespace

Json FieldToJson(const FieldInfo& f, const void* owner) {
    // The cast only satisfies address, which takes a mutable pointer; the field is just read.
    const void* at = f.address(const_cast<void*>(owner));
    switch (f.kind) {
        case FieldKind::Bool:
            return Json(*static_cast<const bool*>(at));
        case FieldKind::Int:
            return Json(*static_cast<const int*>(at));
        case FieldKind::Float:
            return Number(*static_cast<const float*>(at));
        case FieldKind::Vec3: {
            const Vec3& v = *static_cast<const Vec3*>(at);
            return Numbers({v.x, v.y, v.z});
        }
        // A rotation becomes three Euler angles, not the four quaternion components.
        case FieldKind::Quat: {
            const Vec3 e = ToEuler(*static_cast<const Quat*>(at));
            return Numbers({e.x, e.y, e.z});
        }
        case FieldKind::Color: {
            const Color& c = *static_cast<const Color*>(at);
            return Numbers({c.r, c.g, c.b, c.a});
        }
        case FieldKind::AngleCurve: {
            Json keys = Json::array();
            for (const AngleCurve::Key& k : static_cast<const AngleCurve*>(at)->keys)
                keys.push_back(Numbers({k.time, k.value, k.inTangent, k.outTangent}));
            return keys;
        }
        case FieldKind::Text:
            return Json(*static_cast<const std::string*>(at));
        default:
            return Json();
    }
}
