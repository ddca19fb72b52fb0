/*
 * Converts mesh primitives to and from their names, keeps animator parameters in two lists
 * searched by name, and maps points between world and screen for the camera. Setting a parameter
 * updates its entry or appends one, and reading an unknown name yields zero without adding it. The
 * two camera mappings undo each other as long as pose, field of view and screen size stay the
 * same, and picking rays are built on the screen-to-world one.
 */
#include "platform/Render.h"

#include <cmath>
#include <cstring>

#include "platform/Engine.h"
#include "platform/SceneObject.h"

const char* MeshPrimitiveName(MeshPrimitive m) {
    switch (m) {
        case MeshPrimitive::Box: return "box";
        case MeshPrimitive::Cylinder: return "cylinder";
        case MeshPrimitive::Capsule: return "capsule";
        case MeshPrimitive::Sphere: return "sphere";
        case MeshPrimitive::Plane: return "plane";
        case MeshPrimitive::Quad: return "quad";
    }
    return "box";
}

// The match is exact and case-sensitive, and out keeps its value on failure. A new primitive must
// be added to this list as well as to the switch above.
bool ParseMeshPrimitive(const std::string& s, MeshPrimitive& out) {
    static const MeshPrimitive all[] = {MeshPrimitive::Box,    MeshPrimitive::Cylinder, MeshPrimitive::Capsule,
                                        MeshPrimitive::Sphere, MeshPrimitive::Plane,    MeshPrimitive::Quad};
    for (MeshPrimitive m : all)
        if (s == MeshPrimitiveName(m)) {
            out = m;
            return true;
        }
    return false;
}

// Other renderers keep the old instance. A renderer without a material gets a default one, so the
// result is never null.
Material* MeshRenderer::MakeMaterialPrivate() {
    _material = std::make_shared<Material>(_material ? *_material : Material());
    return _material.get();
}

// ---- Animator ----

Animator::Param* Animator::Find(const char* name) { return const_cast<Param*>(std::as_const(*this).Find(name)); }

const Animator::Param* Animator::Find(const char* name) const {
    for (const auto& p : _ints)
        if (p.name == name) return &p;
    for (const auto& p : _floats)
        if (p.name == name) return &p;
    return nullptr;
}

void Animator::SetInteger(const char* name, int value) {
    for (auto& p : _ints)
        if (p.name == name) {
            p.value = static_cast<float>(value);
            // Counts calls, not changes: sending the same value again still adds one.
            ++p.sends;
            return;
        }
    _ints.push_back({name, static_cast<float>(value), 1});
}

int Animator::GetInteger(const char* name) const {
    for (const auto& p : _ints)
        if (p.name == name) return static_cast<int>(p.value);
    return 0;
}

int Animator::IntegerSends(const char* name) const {
    for (const auto& p : _ints)
        if (p.name == name) return p.sends;
    return 0;
}

void Animator::SetFloat(const char* name, float value) {
    for (auto& p : _floats)
        if (p.name == name) {
            p.value = value;
            ++p.sends;
            return;
        }
    _floats.push_back({name, value, 1});
}

float Animator::GetFloat(const char* name) const {
    for (const auto& p : _floats)
        if (p.name == name) return p.value;
    return 0.0f;
}

Animator::Param& Animator::FindOrAdd(const char* name) {
    if (Param* p = Find(name)) return *p;
    _ints.push_back({name, 0, 0});
    return _ints.back();
}

// ---- Camera ----

namespace {
// Without an engine the size falls back to 720 by 1280, so projection still works.
Vec2 Screen() { return Engine::Exists() ? Engine::Get().screenSize : Vec2{720, 1280}; }
}  // namespace

// With a 90 degree field of view t is 1, so on a 720 by 1280 screen the camera-space point (0, 5,
// 10) has ny 0.5 and lands at (360, 960, 10).
Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
    Pose p = Object().WorldPose();
    Vec3 local = Inverse(p.rotation) * (world - p.position);
    Vec2 s = Screen();
    float aspect = s.x / s.y;
    float t = simmath::Tan(fieldOfView * 0.5f * kDeg2Rad);
    float d = local.z;
    // Keeps the divisions below finite for points in the camera's own plane, preserving the side
    // they are on. The returned z stays the unclamped depth.
    if (std::fabs(d) < 1e-6f) d = d < 0 ? -1e-6f : 1e-6f;
    float nx = local.x / (d * t * aspect);
    float ny = local.y / (d * t);
    return {(nx * 0.5f + 0.5f) * s.x, (ny * 0.5f + 0.5f) * s.y, local.z};
}

// Multiplies by the depth where the projection divides by it, so at z 0 every pixel maps to the
// camera's position.
Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const {
    Pose p = Object().WorldPose();
    Vec2 s = Screen();
    float aspect = s.x / s.y;
    float t = simmath::Tan(fieldOfView * 0.5f * kDeg2Rad);
    float nx = screen.x / s.x * 2.0f - 1.0f;
    float ny = screen.y / s.y * 2.0f - 1.0f;
    Vec3 local{nx * screen.z * t * aspect, ny * screen.z * t, screen.z};
    return p.position + p.rotation * local;
}

Vec3 Camera::WorldToLocal(Vec3 world) const { return Object().InverseTransformPoint(world); }

// Depth 1 is arbitrary, since normalizing removes it, but it must be positive for the ray to point
// forward.
void Camera::ScreenPointToRay(Vec2 screen, Vec3& origin, Vec3& direction) const {
    origin = Object().Position();
    direction = Normalize(ScreenToWorldPoint({screen.x, screen.y, 1.0f}) - origin);
}
