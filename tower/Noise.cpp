/*
 * Samples smooth pseudo-random fields by finding the lattice cell around a point and blending
 * values from its corners. Cell gives each axis a masked index and a fraction, and the indices
 * chain through the doubled hash table one axis at a time, so a corner gets the same number on
 * every call. The Value functions blend those numbers directly; the Perlin functions use them to
 * pick gradients and blend each gradient's dot product with the offset from its corner.
 */
#include "tower/Noise.h"

#include <cmath>

namespace Corvane {

namespace {

constexpr float kInvHashMask = 1.0f / Noise::hashMask;

// One axis of the lattice: the masked cell index and the fraction inside it.
struct Axis {
    int32_t i0;
    float t0;
};

// Flooring, unlike truncation, keeps cells equally wide on both sides of zero, and the mask wraps
// negative cells too: p = -0.25 floors to -1, which masks to 255, with a fraction of 0.75.
inline Axis Cell(float s, float frequency) {
    float p = s * frequency;
    float f = std::floor(p);
    // Beyond the int range every float is a multiple of 256, so the masked cell
    // is 0 and the fraction 0; converting would be undefined. A NaN or infinite
    // coordinate keeps its NaN fraction and so gives NaN noise.
    if (!(std::fabs(f) < 2147483648.0f)) return {0, p - f};
    return {static_cast<int32_t>(f) & Noise::hashMask, p - f};
}

}  // namespace

float Noise::Value1D(float seed, float frequency) {
    Axis x = Cell(seed, frequency);
    float h0 = static_cast<float>(hash[x.i0]);
    float h1 = static_cast<float>(hash[x.i0 + 1]);
    return Lerp(h0, h1, Smooth(x.t0)) * kInvHashMask;
}

float Noise::Value2D(Vec2 seed, float frequency) {
    Axis x = Cell(seed.x, frequency), y = Cell(seed.y, frequency);
    // The x hash offsets the y lookup, so the index reaches at most 255 + 255 + 1 = 511, the last
    // entry of the doubled table.
    int32_t h0 = hash[x.i0], h1 = hash[x.i0 + 1];
    auto h00 = static_cast<float>(hash[h0 + y.i0]);
    auto h10 = static_cast<float>(hash[h1 + y.i0]);
    auto h01 = static_cast<float>(hash[h0 + y.i0 + 1]);
    auto h11 = static_cast<float>(hash[h1 + y.i0 + 1]);
    float sx = Smooth(x.t0), sy = Smooth(y.t0);
    return Lerp(Lerp(h00, h10, sx), Lerp(h01, h11, sx), sy) * kInvHashMask;
}

float Noise::Value3D(Vec3 seed, float frequency) {
    Axis x = Cell(seed.x, frequency), y = Cell(seed.y, frequency), z = Cell(seed.z, frequency);
    int32_t h0 = hash[x.i0], h1 = hash[x.i0 + 1];
    int32_t h00 = hash[h0 + y.i0], h10 = hash[h1 + y.i0];
    int32_t h01 = hash[h0 + y.i0 + 1], h11 = hash[h1 + y.i0 + 1];
    auto v = [](int32_t h) { return static_cast<float>(hash[h]); };
    float sx = Smooth(x.t0), sy = Smooth(y.t0), sz = Smooth(z.t0);
    int32_t z0 = z.i0, z1 = z.i0 + 1;
    float near = Lerp(Lerp(v(h00 + z0), v(h10 + z0), sx), Lerp(v(h01 + z0), v(h11 + z0), sx), sy);
    float far = Lerp(Lerp(v(h00 + z1), v(h10 + z1), sx), Lerp(v(h01 + z1), v(h11 + z1), sx), sy);
    return Lerp(near, far, sz) * kInvHashMask;
}

// Each end adds its slope, 1 or -1, times the signed distance from it. Halfway through a cell with
// g0 = 1 and g1 = -1, both ends give 0.5, the peak.
float Noise::Perlin1D(float seed, float frequency) {
    Axis x = Cell(seed, frequency);
    float t0 = x.t0, t1 = t0 - 1.0f;
    float g0 = gradients1D[hash[x.i0] & gradientsMask1D];
    float g1 = gradients1D[hash[x.i0 + 1] & gradientsMask1D];
    return Lerp(g0 * t0, g1 * t1, Smooth(t0));
}

float Noise::Perlin2D(Vec2 seed, float frequency) {
    Axis x = Cell(seed.x, frequency), y = Cell(seed.y, frequency);
    float tx0 = x.t0, tx1 = tx0 - 1.0f, ty0 = y.t0, ty1 = ty0 - 1.0f;
    int32_t h0 = hash[x.i0], h1 = hash[x.i0 + 1];
    Vec2 g00 = gradients2D[hash[h0 + y.i0] & gradientsMask2D];
    Vec2 g10 = gradients2D[hash[h1 + y.i0] & gradientsMask2D];
    Vec2 g01 = gradients2D[hash[h0 + y.i0 + 1] & gradientsMask2D];
    Vec2 g11 = gradients2D[hash[h1 + y.i0 + 1] & gradientsMask2D];
    float d00 = Dot(g00, tx0, ty0), d10 = Dot(g10, tx1, ty0);
    float d01 = Dot(g01, tx0, ty1), d11 = Dot(g11, tx1, ty1);
    float sx = Smooth(tx0), sy = Smooth(ty0);
    // At the cell centre a diagonal gradient gives at most 0.5 * 0.7071 * 2 = 0.7071, which sqr2
    // scales up to 1.
    return Lerp(Lerp(d00, d10, sx), Lerp(d01, d11, sx), sy) * sqr2;
}

float Noise::Perlin3D(Vec3 seed, float frequency) {
    Axis x = Cell(seed.x, frequency), y = Cell(seed.y, frequency), z = Cell(seed.z, frequency);
    float tx0 = x.t0, tx1 = tx0 - 1.0f, ty0 = y.t0, ty1 = ty0 - 1.0f, tz0 = z.t0, tz1 = tz0 - 1.0f;
    int32_t h0 = hash[x.i0], h1 = hash[x.i0 + 1];
    int32_t h00 = hash[h0 + y.i0], h10 = hash[h1 + y.i0];
    int32_t h01 = hash[h0 + y.i0 + 1], h11 = hash[h1 + y.i0 + 1];
    auto g = [](int32_t h) { return gradients3D[hash[h] & gradientsMask3D]; };
    int32_t z0 = z.i0, z1 = z.i0 + 1;
    float d000 = Dot(g(h00 + z0), tx0, ty0, tz0), d100 = Dot(g(h10 + z0), tx1, ty0, tz0);
    float d010 = Dot(g(h01 + z0), tx0, ty1, tz0), d110 = Dot(g(h11 + z0), tx1, ty1, tz0);
    float d001 = Dot(g(h00 + z1), tx0, ty0, tz1), d101 = Dot(g(h10 + z1), tx1, ty0, tz1);
    float d011 = Dot(g(h01 + z1), tx0, ty1, tz1), d111 = Dot(g(h11 + z1), tx1, ty1, tz1);
    float sx = Smooth(tx0), sy = Smooth(ty0), sz = Smooth(tz0);
    float near = Lerp(Lerp(d000, d100, sx), Lerp(d010, d110, sx), sy);
    float far = Lerp(Lerp(d001, d101, sx), Lerp(d011, d111, sx), sy);
    return Lerp(near, far, sz);
}

// Dividing by the summed amplitudes keeps the result within the bounds of a single sample: three
// octaves weigh 1, 0.5 and 0.25, so their sum is divided by 1.75.
float Noise::Sum(NoiseMethod method, Vec3 point, float frequency, int32_t octaves) {
    float sum = method(point, frequency);
    float amplitude = 1.0f;
    float range = 1.0f;
    for (int32_t o = 1; o < octaves; ++o) {
        frequency *= 2.0f;
        amplitude *= 0.5f;
        range += amplitude;
        sum += method(point, frequency) * amplitude;
    }
    return sum / range;
}

}  // namespace Corvane
