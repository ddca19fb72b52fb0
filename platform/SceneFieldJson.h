// One field of a behaviour or of a record as scene-file JSON, both ways. The
// tuning panel edits live fields through these and writes them back into a
// scene file, so a value goes through exactly the reading a scene file's value
// gets (its type, a float finite as a 32-bit float, an integer in range).
#pragma once

#include <nlohmann/json.hpp>
#include <string>

struct FieldInfo;

// True for the kinds a value can be written for (everything but references
// and record lists, which are edited field by field).
bool IsValueField(const FieldInfo& f);

// Sets the field of owner from JSON in the scene format. On a value the scene
// loader would refuse, returns false with the loader's message and leaves the
// field as it was.
bool SetFieldFromJson(const FieldInfo& f, const nlohmann::ordered_json& value, void* owner, std::string& error);

// The field's current value in the scene format (floats in their shortest
// form: 0.1f is written 0.1). Null for references and record lists.
nlohmann::ordered_json FieldToJson(const FieldInfo& f, const void* owner);
