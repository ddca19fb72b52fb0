#include "tower/ChainRotation.h"

#include <cmath>

namespace {
// Below this |(dy, dz)| the box lies almost flat along x and its forward is a
// ratio of two tiny numbers; the literal rule decides there.
constexpr float kMinSpine = 0.01f;
// Below this |up hint x forward|^2 the look rotation picks its fallback side.
constexpr float kMinSide2 = 0.0025f;
// Above this |forward.y| the Euler read-back is close to its gimbal branch.
constexpr float kMaxForwardY = 0.999f;
}  // namespace

Quat ChainRotationLiteral(Vec3 up, Vec3 down) {
    const Vec3 dir = Normalize(up - down);
    const Vec3 f = Normalize(Cross(Vec3::Left(), dir));
    const Quat look = LookRotation(f, dir + Vec3::Up());
    // Only yaw and roll stay: the pitch about the sideways axis is dropped.
    const Vec3 euler = ToEuler(look);
    return FromEuler(Vec3(0, euler.y, euler.z));
}

Quat ChainRotation(Vec3 up, Vec3 down) {
    const Vec3 dir = Normalize(up - down);
    // Left x dir = (0, dz, -dy): its length n decides whether there is a forward at all.
    const Vec3 side = Cross(Vec3::Left(), dir);
    const float n = Length(side);
    if (n <= 1e-5f) return Quat::Identity();  // no forward: the look rotation is the identity
    if (n < kMinSpine) return ChainRotationLiteral(up, down);
    const float dx = dir.x, dy = dir.y;
    // Up hint x forward = (-(n^2 + dy)/n, dx dy/n, dx dz/n) up to sign; its squared length:
    const float k = (n * n + dy) / n;
    if (k * k + dx * dx < kMinSide2 || std::fabs(side.y) > kMaxForwardY * n) return ChainRotationLiteral(up, down);
    // Roll = atan2(Y, X); a box hanging down (dy < 0) sees the mirrored pair.
    const float sgn = dy > 0 ? 1.0f : -1.0f;
    const float Y = sgn * dx * n;
    const float X = sgn * (n * n + dy);
    // Half the angle without calling atan2: (cos, sin)(roll / 2) is (R + X, Y)
    // normalised, written as (|Y|, sign(Y) (R - X)) when X < 0 to avoid the cancellation.
    const float R = std::sqrt(X * X + Y * Y);
    float c, s;
    if (X >= 0) {
        c = R + X;
        s = Y;
    } else {
        c = std::fabs(Y);
        s = std::copysign(R - X, Y);
    }
    const float inv = 1.0f / std::sqrt(c * c + s * s);
    c *= inv;
    s *= inv;
    // Yaw 180 about y, then the roll about z: (s, c, 0, 0); yaw 0: (0, 0, s, c).
    return dy > 0 ? Quat(s, c, 0, 0) : Quat(0, 0, s, c);
}
