// Render-side components: materials, mesh renderers, the animator's parameters
// and the camera. The windowed front end draws what these hold; headless runs
// keep the same state so that tests can read it.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/Math.h"
#include "platform/Component.h"

// A render material: its main colour. Renderers that name the same material
// share one instance until one of them takes a private copy.
struct Material {
    std::string name;
    Color color = Color::White();

    Material() = default;
    Material(std::string n, Color c) : name(std::move(n)), color(c) {}
    // A copy is a new material (its own liveness) with the same values.
    Material(const Material& o) : name(o.name), color(o.color) {}
    Material& operator=(const Material& o) {
        name = o.name;
        color = o.color;
        return *this;
    }
    const LivenessToken& Liveness() const { return _token; }

private:
    LivenessToken _token = std::make_shared<char>(0);
};

enum class MeshPrimitive { Box, Cylinder, Capsule, Sphere, Plane, Quad };
const char* MeshPrimitiveName(MeshPrimitive m);
bool ParseMeshPrimitive(const std::string& s, MeshPrimitive& out);

class MeshRenderer final : public ComponentOf<MeshRenderer> {
public:
    static constexpr const char* kClassName = "MeshRenderer";
    MeshPrimitive mesh = MeshPrimitive::Box;
    bool castShadow = true;

    Material* GetMaterial() const { return _material.get(); }
    const std::shared_ptr<Material>& SharedMaterial() const { return _material; }
    void SetMaterial(std::shared_ptr<Material> m) { _material = std::move(m); }
    // Replaces the material by a new copy of itself, used by this renderer alone.
    Material* MakeMaterialPrivate();

private:
    std::shared_ptr<Material> _material = std::make_shared<Material>();
};

// The animation state machine's parameters, by name.
class Animator final : public ComponentOf<Animator> {
public:
    static constexpr const char* kClassName = "Animator";
    void SetInteger(const char* name, int value);
    int GetInteger(const char* name) const;
    void SetFloat(const char* name, float value);
    float GetFloat(const char* name) const;
    // Number of SetInteger calls so far, for tests that count sends.
    int IntegerSends(const char* name) const;

private:
    struct Param {
        std::string name;
        float value = 0;
        int sends = 0;
    };
    Param* Find(const char* name);
    const Param* Find(const char* name) const;
    Param& FindOrAdd(const char* name);
    std::vector<Param> _ints, _floats;
};

// Where the front end draws an object, while `shown` is set, instead of at its
// own world position and rotation (its scale stays its own): a look the game
// keeps apart from the state it simulates, such as a box's flight onto the
// tower drawn clear of the tower and of the other boxes in the air. Nothing of
// the simulation reads it.
class ShownPose final : public ComponentOf<ShownPose> {
public:
    static constexpr const char* kClassName = "ShownPose";
    bool shown = false;
    Vec3 position{0, 0, 0};
    Quat rotation = Quat::Identity();
};

// A perspective camera. Screen points are pixels from the bottom left, with z
// the distance in front of the camera along its forward axis.
class Camera final : public ComponentOf<Camera> {
public:
    static constexpr const char* kClassName = "Camera";
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    Color background = Color(0.55f, 0.78f, 0.95f, 1.0f);

    Vec3 WorldToScreenPoint(Vec3 world) const;
    Vec3 ScreenToWorldPoint(Vec3 screen) const;
    Vec3 WorldToLocal(Vec3 world) const;
    // A ray from the camera through a screen pixel: origin and unit direction.
    void ScreenPointToRay(Vec2 screen, Vec3& origin, Vec3& direction) const;
};
