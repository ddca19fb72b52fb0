// Value types and the arithmetic conventions every part of the game relies on.
//
// World: y is up, z is the running direction, x is sideways (world left is -x).
// Angles are degrees. Euler angles compose roll about z, then pitch about x, then
// yaw about y (R = Ry * Rx * Rz applied to column vectors). Linear interpolation
// clamps its parameter to 0..1 unless the name says Unclamped. Normalising a zero
// vector gives the zero vector.
#pragma once

#include <cmath>
#include <vector>

// Trigonometry, exp, log and pow for anything a run's state depends on.
#include "common/SimMath.h"

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDeg2Rad = kPi / 180.0f;
constexpr float kRad2Deg = 180.0f / kPi;

inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
inline float Lerp(float a, float b, float s) { return a + (b - a) * Clamp01(s); }
inline float LerpUnclamped(float a, float b, float s) { return a + (b - a) * s; }
// Moves current toward target by at most maxDelta, never past it.
inline float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}
inline bool IsFinite(float v) { return std::isfinite(v); }

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    constexpr bool operator==(const Vec2&) const = default;
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vec3& operator+=(Vec3 o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vec3& operator-=(Vec3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    Vec3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    constexpr bool operator==(const Vec3&) const = default;

    static constexpr Vec3 Zero() { return {0, 0, 0}; }
    static constexpr Vec3 One() { return {1, 1, 1}; }
    static constexpr Vec3 Up() { return {0, 1, 0}; }
    static constexpr Vec3 Right() { return {1, 0, 0}; }
    static constexpr Vec3 Left() { return {-1, 0, 0}; }
    static constexpr Vec3 Forward() { return {0, 0, 1}; }
};
inline constexpr Vec3 operator*(float s, Vec3 v) { return v * s; }

inline float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 Cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Length(Vec3 v) { return std::sqrt(Dot(v, v)); }
inline float Distance(Vec3 a, Vec3 b) { return Length(a - b); }
inline Vec3 Scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
// Zero-safe: a vector too short to normalise becomes the zero vector.
inline Vec3 Normalize(Vec3 v) {
    float len = Length(v);
    return len > 1e-5f ? v / len : Vec3{};
}
inline Vec3 Lerp(Vec3 a, Vec3 b, float s) { return a + (b - a) * Clamp01(s); }
inline Vec3 LerpUnclamped(Vec3 a, Vec3 b, float s) { return a + (b - a) * s; }
// Angle in degrees between two vectors; 0 when either is zero.
float AngleBetween(Vec3 a, Vec3 b);
inline bool IsFinite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

struct Quat {
    float x = 0, y = 0, z = 0, w = 1;
    constexpr Quat() = default;
    constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    static constexpr Quat Identity() { return {0, 0, 0, 1}; }
    // Composition: (a * b) applied to v is a applied to (b applied to v).
    Quat operator*(const Quat& o) const {
        return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
                w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
    }
    Vec3 operator*(Vec3 v) const;  // rotates v
    constexpr bool operator==(const Quat&) const = default;
};
inline float Dot(const Quat& a, const Quat& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
inline Quat Normalize(const Quat& q) {
    float len = std::sqrt(Dot(q, q));
    if (len < 1e-12f) return Quat::Identity();
    return {q.x / len, q.y / len, q.z / len, q.w / len};
}
inline Quat Inverse(const Quat& q) { return {-q.x, -q.y, -q.z, q.w}; }  // of a unit quaternion
Quat AngleAxis(float degrees, Vec3 axis);
// Euler angles in degrees, composed z, then x, then y.
Quat FromEuler(Vec3 degrees);
// Reads back angles of the same convention; each in (-180, 180].
Vec3 ToEuler(const Quat& q);
// Rotation whose +z points along forward and whose +y leans toward up.
// A zero forward gives the identity; an up parallel to forward picks a stable side.
Quat LookRotation(Vec3 forward, Vec3 up = Vec3::Up());
// Normalised linear blend along the shorter arc; s clamped to 0..1.
Quat Nlerp(const Quat& a, const Quat& b, float s);
// Angle in degrees between two rotations.
float AngleBetween(const Quat& a, const Quat& b);
inline bool IsFinite(const Quat& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

struct Color {
    float r = 0, g = 0, b = 0, a = 0;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    constexpr bool operator==(const Color&) const = default;
    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Red() { return {1, 0, 0, 1}; }
    static constexpr Color Green() { return {0, 1, 0, 1}; }
    static constexpr Color Blue() { return {0, 0, 1, 1}; }
};
inline Color Lerp(Color a, Color b, float s) {
    s = Clamp01(s);
    return {a.r + (b.r - a.r) * s, a.g + (b.g - a.g) * s, a.b + (b.b - a.b) * s, a.a + (b.a - a.a) * s};
}

// A curve of key frames evaluated with cubic Hermite segments; before the first
// and after the last key it holds the end value.
struct AngleCurve {
    struct Key {
        float time = 0, value = 0, inTangent = 0, outTangent = 0;
    };
    std::vector<Key> keys;  // sorted by time

    AngleCurve() = default;
    explicit AngleCurve(std::vector<Key> k) : keys(std::move(k)) {}
    float Evaluate(float x) const;
};

// A rigid placement: position, rotation, per-axis scale; converts points and
// directions between the local frame it defines and the world.
struct Pose {
    Vec3 position;
    Quat rotation;
    Vec3 scale = Vec3::One();

    Vec3 TransformPoint(Vec3 local) const { return position + rotation * Scale(scale, local); }
    Vec3 InverseTransformPoint(Vec3 world) const;
    Vec3 TransformDirection(Vec3 d) const { return rotation * d; }
    Vec3 InverseTransformDirection(Vec3 d) const { return Inverse(rotation) * d; }
};

// Rotates a placement about a world axis through a point: the position swings
// around the point and the rotation turns by the same angle.
void RotateAround(Vec3& position, Quat& rotation, Vec3 point, Vec3 axis, float degrees);
