/*
 * Implements the heavier vector, rotation and curve arithmetic. Rotations live as quaternions; the
 * code goes through a 3x3 matrix where that is simpler, reading Euler angles out of one and
 * building a look rotation from three axes. Degrees are converted to radians only around the
 * simmath calls, which stand in for the standard trigonometry so that run state depends on one
 * implementation. Degenerate input such as a zero axis yields a fixed fallback instead of a
 * division by zero.
 */
#include "common/Math.h"

#include <algorithm>

float AngleBetween(Vec3 a, Vec3 b) {
    float la = Length(a), lb = Length(b);
    if (la < 1e-15f || lb < 1e-15f) return 0.0f;
    // Rounding can push the cosine of parallel vectors just past 1, outside the domain of Acos.
    float c = Clamp(Dot(a, b) / (la * lb), -1.0f, 1.0f);
    return simmath::Acos(c) * kRad2Deg;
}

// Holds only for a unit quaternion; any other length would distort the vector as well as turn it.
Vec3 Quat::operator*(Vec3 v) const {
    // v' = v + 2w(q x v) + 2 q x (q x v)
    Vec3 q{x, y, z};
    Vec3 t = Cross(q, v) * 2.0f;
    return v + t * w + Cross(q, t);
}

// A quaternion stores the half angle: 90 degrees about up gives h = pi/4 and about (0, 0.707, 0,
// 0.707). An axis too short to normalise means no rotation.
Quat AngleAxis(float degrees, Vec3 axis) {
    Vec3 n = Normalize(axis);
    if (n == Vec3{}) return Quat::Identity();
    float h = degrees * kDeg2Rad * 0.5f;
    float s = simmath::Sin(h);
    return {n.x * s, n.y * s, n.z * s, simmath::Cos(h)};
}

Quat FromEuler(Vec3 d) {
    return AngleAxis(d.y, Vec3::Up()) * AngleAxis(d.x, Vec3::Right()) * AngleAxis(d.z, Vec3::Forward());
}

namespace {
struct Mat3 {
    float m[3][3];
};
Mat3 ToMatrix(const Quat& q0) {
    Quat q = Normalize(q0);
    float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    Mat3 r;
    r.m[0][0] = 1 - 2 * (yy + zz); r.m[0][1] = 2 * (xy - wz);     r.m[0][2] = 2 * (xz + wy);
    r.m[1][0] = 2 * (xy + wz);     r.m[1][1] = 1 - 2 * (xx + zz); r.m[1][2] = 2 * (yz - wx);
    r.m[2][0] = 2 * (xz - wy);     r.m[2][1] = 2 * (yz + wx);     r.m[2][2] = 1 - 2 * (xx + yy);
    return r;
}
// Each branch divides by four times the component it takes from the diagonal, so the cases pick
// one that is well away from zero. A half turn about y has diagonal (-1, 1, -1) and trace -1: the
// y branch gets s = 4 and y = 1.
Quat FromMatrix(const Mat3& a) {
    // Columns of a are the images of x, y and z.
    float trace = a.m[0][0] + a.m[1][1] + a.m[2][2];
    Quat q;
    if (trace > 0) {
        float s = std::sqrt(trace + 1.0f) * 2.0f;
        q.w = 0.25f * s;
        q.x = (a.m[2][1] - a.m[1][2]) / s;
        q.y = (a.m[0][2] - a.m[2][0]) / s;
        q.z = (a.m[1][0] - a.m[0][1]) / s;
    } else if (a.m[0][0] > a.m[1][1] && a.m[0][0] > a.m[2][2]) {
        float s = std::sqrt(1.0f + a.m[0][0] - a.m[1][1] - a.m[2][2]) * 2.0f;
        q.w = (a.m[2][1] - a.m[1][2]) / s;
        q.x = 0.25f * s;
        q.y = (a.m[0][1] + a.m[1][0]) / s;
        q.z = (a.m[0][2] + a.m[2][0]) / s;
    } else if (a.m[1][1] > a.m[2][2]) {
        float s = std::sqrt(1.0f + a.m[1][1] - a.m[0][0] - a.m[2][2]) * 2.0f;
        q.w = (a.m[0][2] - a.m[2][0]) / s;
        q.x = (a.m[0][1] + a.m[1][0]) / s;
        q.y = 0.25f * s;
        q.z = (a.m[1][2] + a.m[2][1]) / s;
    } else {
        float s = std::sqrt(1.0f + a.m[2][2] - a.m[0][0] - a.m[1][1]) * 2.0f;
        q.w = (a.m[1][0] - a.m[0][1]) / s;
        q.x = (a.m[0][2] + a.m[2][0]) / s;
        q.y = (a.m[1][2] + a.m[2][1]) / s;
        q.z = 0.25f * s;
    }
    return Normalize(q);
}
float WrapDegrees(float d) {
    while (d > 180.0f) d -= 360.0f;
    while (d <= -180.0f) d += 360.0f;
    return d;
}
}  // namespace

Vec3 ToEuler(const Quat& q) {
    // R = Ry * Rx * Rz: m12 = -sin(x), m02 = sin(y)cos(x), m22 = cos(y)cos(x),
    // m10 = cos(x)sin(z), m11 = cos(x)cos(z).
    Mat3 r = ToMatrix(q);
    float sx = Clamp(-r.m[1][2], -1.0f, 1.0f);
    float x = simmath::Asin(sx);
    float y, z;
    if (std::fabs(sx) < 0.99999f) {
        y = simmath::Atan2(r.m[0][2], r.m[2][2]);
        z = simmath::Atan2(r.m[1][0], r.m[1][1]);
    } else {
        // Gimbal lock: roll and yaw share an axis; put it all in yaw.
        z = 0.0f;
        // With roll set to zero, m20 is -sin(y) and m00 is cos(y), so yaw is still recoverable
        // although cos(x) has vanished from the usual terms.
        y = simmath::Atan2(-r.m[2][0], r.m[0][0]);
    }
    return {WrapDegrees(x * kRad2Deg), WrapDegrees(y * kRad2Deg), WrapDegrees(z * kRad2Deg)};
}

Quat LookRotation(Vec3 forward, Vec3 up) {
    Vec3 f = Normalize(forward);
    if (f == Vec3{}) return Quat::Identity();
    Vec3 r = Normalize(Cross(up, f));
    if (r == Vec3{}) {
        // Up hint parallel to forward: any perpendicular will do, keep it stable.
        r = Normalize(Cross(std::fabs(f.y) < 0.9f ? Vec3::Up() : Vec3::Forward(), f));
        if (r == Vec3{}) r = Vec3::Right();
    }
    // Forward and side are perpendicular unit vectors here, so this order completes a right-handed
    // orthonormal basis, which FromMatrix needs.
    Vec3 u = Cross(f, r);
    Mat3 m;
    m.m[0][0] = r.x; m.m[0][1] = u.x; m.m[0][2] = f.x;
    m.m[1][0] = r.y; m.m[1][1] = u.y; m.m[1][2] = f.y;
    m.m[2][0] = r.z; m.m[2][1] = u.z; m.m[2][2] = f.z;
    return FromMatrix(m);
}

Quat Nlerp(const Quat& a, const Quat& b0, float s) {
    s = Clamp01(s);
    Quat b = b0;
    // q and -q are the same rotation; flipping one keeps the blend from going the long way round.
    if (Dot(a, b) < 0) b = {-b.x, -b.y, -b.z, -b.w};
    Quat r{a.x + (b.x - a.x) * s, a.y + (b.y - a.y) * s, a.z + (b.z - a.z) * s, a.w + (b.w - a.w) * s};
    return Normalize(r);
}

float AngleBetween(const Quat& a, const Quat& b) {
    float d = std::fabs(Dot(Normalize(a), Normalize(b)));
    return 2.0f * simmath::Acos(std::min(d, 1.0f)) * kRad2Deg;
}

float AngleCurve::Evaluate(float x) const {
    if (keys.empty()) return 0.0f;
    if (keys.size() == 1 || x <= keys.front().time) return keys.front().value;
    if (x >= keys.back().time) return keys.back().value;
    // The end checks leave x strictly inside the keys, so with sorted keys this stops at the
    // segment's right end.
    size_t i = 1;
    while (i < keys.size() && keys[i].time < x) ++i;
    const Key& k0 = keys[i - 1];
    const Key& k1 = keys[i];
    float dt = k1.time - k0.time;
    if (dt <= 0.0f) return k1.value;
    float t = (x - k0.time) / dt;
    float t2 = t * t, t3 = t2 * t;
    float h00 = 2 * t3 - 3 * t2 + 1;
    float h10 = t3 - 2 * t2 + t;
    float h01 = -2 * t3 + 3 * t2;
    float h11 = t3 - t2;
    // Tangents are slopes per unit of time, hence the factor dt. Halfway along, the weights are
    // 0.5, 0.125, 0.5 and -0.125.
    return h00 * k0.value + h10 * dt * k0.outTangent + h01 * k1.value + h11 * dt * k1.inTangent;
}

// Undoes translation, rotation, then scale, the reverse of TransformPoint. An axis scaled to zero
// cannot be inverted and returns 0.
Vec3 Pose::InverseTransformPoint(Vec3 world) const {
    Vec3 p = Inverse(rotation) * (world - position);
    auto safe = [](float v, float s) { return std::fabs(s) > 1e-12f ? v / s : 0.0f; };
    return {safe(p.x, scale.x), safe(p.y, scale.y), safe(p.z, scale.z)};
}

void RotateAround(Vec3& position, Quat& rotation, Vec3 point, Vec3 axis, float degrees) {
    Quat q = AngleAxis(degrees, axis);
    position = point + q * (position - point);
    // Multiplying on the left turns about the world axis, not the local one; normalising stops
    // rounding drift over repeated calls.
    rotation = Normalize(q * rotation);
}
