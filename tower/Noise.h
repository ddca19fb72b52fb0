// Lattice noise in one, two and three dimensions: value noise and Ken Perlin's
// gradient noise, plus a fractal sum of octaves. The tower draws its wind from
// Perlin1D (top point) and Perlin2D (each box).
//
// Every function is pure: it reads only the constant tables below, allocates
// nothing and is safe from any thread. Noise is periodic with period
// 256 / frequency along each axis and continuous across cell borders.
#pragma once

#include <array>
#include <cstdint>

#include "common/Math.h"

namespace Corvane {

// A noise function of a point at a frequency; Sum adds octaves of one.
using NoiseMethod = float (*)(Vec3 point, float frequency);

enum class NoiseMethodType : int32_t { Value = 0, Perlin = 1 };

namespace detail {
// Ken Perlin's reference permutation of 0..255.
inline constexpr std::array<int32_t, 256> kPermutation = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,
    69,  142, 8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,
    94,  252, 219, 203, 117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136,
    171, 168, 68,  175, 74,  165, 71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122,
    60,  211, 133, 230, 220, 105, 92,  41,  55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161,
    1,   216, 80,  73,  209, 76,  132, 187, 208, 89,  18,  169, 200, 196, 135, 130, 116, 188, 159, 86,
    164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250, 124, 123, 5,   202, 38,  147, 118, 126,
    255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189, 28,  42,  223, 183, 170, 213,
    119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,   129, 22,  39,  253,
    19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,  242, 193,
    238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,
    222, 114, 67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180,
};

// The permutation twice over, so that hash[i + 1] never needs wrapping.
constexpr std::array<int32_t, 512> Doubled(const std::array<int32_t, 256>& p) {
    std::array<int32_t, 512> h{};
    for (int i = 0; i < 512; ++i) h[i] = p[i & 255];
    return h;
}
}  // namespace detail

class Noise {
public:
    static constexpr int32_t hashMask = 255;
    static constexpr int32_t gradientsMask1D = 1;
    static constexpr int32_t gradientsMask2D = 7;
    static constexpr int32_t gradientsMask3D = 15;

    static constexpr std::array<int32_t, 512> hash = detail::Doubled(detail::kPermutation);

    static constexpr std::array<float, 2> gradients1D = {1.0f, -1.0f};

    static constexpr float sqr2 = 1.4142135f;

    static constexpr std::array<Vec2, 8> gradients2D = {
        Vec2{1, 0},
        Vec2{-1, 0},
        Vec2{0, 1},
        Vec2{0, -1},
        Vec2{1 / sqr2, 1 / sqr2},
        Vec2{-1 / sqr2, 1 / sqr2},
        Vec2{1 / sqr2, -1 / sqr2},
        Vec2{-1 / sqr2, -1 / sqr2},
    };

    // Twelve cube-edge directions, four repeated so that a 4-bit mask picks one.
    static constexpr std::array<Vec3, 16> gradients3D = {
        Vec3{1, 1, 0},  Vec3{-1, 1, 0},  Vec3{1, -1, 0}, Vec3{-1, -1, 0}, Vec3{1, 0, 1},  Vec3{-1, 0, 1},
        Vec3{1, 0, -1}, Vec3{-1, 0, -1}, Vec3{0, 1, 1},  Vec3{0, -1, 1},  Vec3{0, 1, -1}, Vec3{0, -1, -1},
        Vec3{1, 1, 0},  Vec3{-1, 1, 0},  Vec3{0, -1, 1}, Vec3{0, -1, -1},
    };

    // Value noise in 0..1: the corner hashes blended and scaled by 1 / hashMask.
    static float Value1D(float seed, float frequency);
    static float Value2D(Vec2 seed, float frequency);
    static float Value3D(Vec3 seed, float frequency);

    // Gradient noise; 0 at every lattice point. Perlin1D lies in -0.5..0.5 and
    // Perlin2D, scaled by sqr2, in -1..1; Perlin3D is left unscaled.
    static float Perlin1D(float seed, float frequency);
    static float Perlin2D(Vec2 seed, float frequency);
    static float Perlin3D(Vec3 seed, float frequency);

    // Octaves at frequency, 2 x frequency, ... with amplitudes 1, 1/2, ...,
    // divided by the sum of the amplitudes. One octave or fewer is one sample.
    static float Sum(NoiseMethod method, Vec3 point, float frequency, int32_t octaves);

private:
    static float Smooth(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }
    static float Dot(Vec2 g, float x, float y) { return g.x * x + g.y * y; }
    static float Dot(Vec3 g, float x, float y, float z) { return g.x * x + g.y * y + g.z * z; }
};

}  // namespace Corvane
