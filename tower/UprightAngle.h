// UprightAngle: how far a direction leans from straight up, in degrees.
//
// The result is AngleBetween(Normalize(v), Vec3::Up()) to the last bit; it is
// the break angle of every tower box in every step, and that expression makes
// each box wait for two square roots and two divisions in a row before the
// arc cosine can start. A normalised vector's length is 1 to within a few units
// in the last place, and which of those values the square root gives follows
// from the squared length alone: 1 for a square of 1 or one unit above it,
// 1 - 2^-24 for a square one or two units below it. Dividing by 1 - 2^-24 moves
// any normal float one unit away from zero (its quotient lies more than half a
// unit and at most one unit above it). So in those cases, nearly all of them,
// the cosine comes out of the squared length with integer steps; any other
// square, a zero or subnormal height, or a non-finite input takes the
// expression written out.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "common/Math.h"

namespace upright_angle {
inline std::uint32_t Bits(float f) {
    std::uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}
inline float FromBits(std::uint32_t b) {
    float f;
    std::memcpy(&f, &b, sizeof f);
    return f;
}
}  // namespace upright_angle

inline float UprightAngle(Vec3 v) {
    using upright_angle::Bits;
    const Vec3 n = Normalize(v);
    const float square = Dot(n, n);
    // The square's distance from 1 in units in the last place (negative below 1).
    const auto steps = static_cast<std::int32_t>(Bits(square) - Bits(1.0f));
    if (steps >= -2 && steps <= 1 && std::fabs(n.y) >= std::numeric_limits<float>::min()) {
        // Below 1 the length is 1 - 2^-24 and the cosine n.y / length one unit further from zero.
        const std::uint32_t below = static_cast<std::uint32_t>(steps) >> 31;
        const float c = upright_angle::FromBits(Bits(n.y) + below);
        return simmath::Acos(Clamp(c, -1.0f, 1.0f)) * kRad2Deg;
    }
    return AngleBetween(n, Vec3::Up());
}
