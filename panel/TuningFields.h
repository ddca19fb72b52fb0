// The tuning values of the running scene, listed from the behaviour registry:
// every registered field of each tower, character, fever and camera behaviour
// in the scene, the fields of their records (camera key frames) one by one.
// Values are read and set as scene-file JSON, through the same reading a scene
// file's value gets; a value is set only when the behaviour's validators still
// accept it. References are listed too, to be shown; they are not edited.
#pragma once

#include <array>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/Registry.h"

class Behaviour;
class Scene;
class SceneObject;

// The behaviours the panel tunes, by class name.
inline constexpr std::array<const char*, 4> kTunedBehaviours = {"TowerController", "PlayerController",
                                                                "FeverController", "CameraFollow"};

// Names one field of one behaviour, stable across reloads of the scene.
struct TuningKey {
    std::string objectPath;  // "/Player/TowerRoot"
    std::string className;   // "TowerController"
    std::string field;       // "stiffness", or "OurFrameReferences[1].CurrentHeight" in a record
    bool operator==(const TuningKey&) const = default;
    std::string Text() const { return objectPath + " " + className + "." + field; }
};

struct TuningField {
    TuningKey key;
    Behaviour* behaviour = nullptr;
    const FieldInfo* info = nullptr;  // the field itself (inside a record: the record's field)
    void* holder = nullptr;           // what info's address is taken from: the behaviour or the record
    bool Editable() const;
    nlohmann::ordered_json Value() const;
};

// The object's path from the scene's root, names joined by '/'.
std::string ObjectPath(const SceneObject& o);

// Every field of every tuned behaviour of the scene's live objects, objects in
// scene order and fields in registration order.
std::vector<TuningField> ListTuningFields(Scene& scene);

// Sets a live field. On a value the scene loader would refuse (a wrong type, a
// number not finite as a 32-bit float, a value the behaviour's validators
// reject) returns false with the reason and leaves the field as it was.
bool ApplyTuning(const TuningField& f, const nlohmann::ordered_json& value, std::string& problem);
