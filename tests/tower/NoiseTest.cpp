/*
 * Pins down the lattice noise functions and the easing helpers with expected values worked out by
 * hand or by a separate formula. The table tests come first because later expectations index the
 * same hash table to predict what value noise returns. The noise tests then move from lattice
 * points, where results are exact, to wrapping, periodicity, continuity and range. Octave summing
 * is tested with a fake sampling function as well as real noise, and the easing section compares a
 * table of calls with known numbers. The tests share no mutable state, so their order does not
 * matter.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "tower/Interpolate.h"
#include "tower/Noise.h"

using Corvane::Noise;
using CorvaneInterpolaters::Interpolate;

namespace {

// Predicts value noise at a lattice point from its final table index. The index is not masked
// here: a sum such as hash[x] + y can reach 510, which still fits because the table holds its 256
// values twice.
float HashValue(int i) {
    return static_cast<float>(Noise::hash[i]) / 255.0f;
}

// The quintic fade, written out independently of the library.
double Fade(double t) {
    // Runs in double so that rounding here stays well below the 1e-6 tolerance of the callers.
    // Fade(0.5) is 0.5, and Fade(0.75) is about 1.4238 - 4.7461 + 4.2188 = 0.8965.
    return 6 * std::pow(t, 5) - 15 * std::pow(t, 4) + 10 * std::pow(t, 3);
}

}  // namespace

TEST(NoiseTables, HashIsPerlinsPermutationTwice) {
    // The sorting step further down would accept the values in any order, so these leading entries
    // and the last one of the first half pin the order itself.
    const int start[] = {151, 160, 137, 91, 90, 15, 131, 13, 201, 95, 96, 53, 194, 233, 7, 225};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(Noise::hash[i], start[i]) << i;
    EXPECT_EQ(Noise::hash[255], 180);

    // Sorting works on a copy because the table's order is what the noise depends on. After
    // sorting, a permutation of 0 to 255 has value i at index i, so a gap or a duplicate shows up
    // at the first mismatch.
    std::vector<int> first(Noise::hash.begin(), Noise::hash.begin() + 256);
    std::sort(first.begin(), first.end());
    for (int i = 0; i < 256; ++i) ASSERT_EQ(first[i], i) << "value missing or repeated";
    for (int i = 0; i < 256; ++i) EXPECT_EQ(Noise::hash[i + 256], Noise::hash[i]) << i;
}

TEST(NoiseTables, GradientsHaveTheDocumentedShape) {
    for (const Vec2& g : Noise::gradients2D) EXPECT_NEAR(std::hypot(g.x, g.y), 1.0f, 1e-6f);
    EXPECT_EQ(Noise::gradients2D[5].x, -Noise::gradients2D[4].x);
    EXPECT_GT(Noise::gradients2D[5].y, 0.0f);
    // The 3-D set is not normalised: every entry has two unit components.
    for (const Vec3& g : Noise::gradients3D) EXPECT_FLOAT_EQ(Dot(g, g), 2.0f);
    // The length test holds for any order or sign of the entries, so one entry is compared exactly
    // to tie an index to a direction.
    EXPECT_EQ(Noise::gradients3D[14], (Vec3{0, -1, 1}));
    EXPECT_FLOAT_EQ(Noise::sqr2 * Noise::sqr2, 2.0f);
}

// At frequency 0 every point lies on corner 0 of cell 0, so value noise returns
// the hash chain from index 0 (one hash per dimension) and gradient noise 0.
TEST(Noise, FrequencyZeroPinsEveryPointToCellZero) {
    const float seeds[] = {0.0f, 0.37f, -12.5f, 1000.25f};
    for (float s : seeds) {
        // The chain from index 0 reads hash[0] = 151, then hash[151] = 17, then hash[17] = 36, one
        // more lookup for each added dimension.
        EXPECT_FLOAT_EQ(Noise::Value1D(s, 0), 151.0f / 255.0f);
        EXPECT_FLOAT_EQ(Noise::Value2D({s, -s}, 0), 17.0f / 255.0f);
        EXPECT_FLOAT_EQ(Noise::Value3D({s, 2 * s, -s}, 0), 36.0f / 255.0f);
        EXPECT_EQ(Noise::Perlin1D(s, 0), 0.0f);
        EXPECT_EQ(Noise::Perlin2D({s, -s}, 0), 0.0f);
        EXPECT_EQ(Noise::Perlin3D({s, 2 * s, -s}, 0), 0.0f);
    }
}

TEST(Noise, LatticePointsGiveTheCornerHash) {
    // The points cover zero, negative coordinates, the last cell before the wrap and values beyond
    // one period on either side.
    const int points[][3] = {{0, 0, 0}, {3, 7, 1}, {-1, 5, -2}, {255, 255, 255}, {300, -300, 17}};
    for (const auto& p : points) {
        // Masking keeps the low eight bits, which also wraps negatives upward: -1 becomes 255, -2
        // becomes 254, 300 becomes 44 and -300 becomes 212.
        int x = p[0] & 255, y = p[1] & 255, z = p[2] & 255;
        float fx = static_cast<float>(p[0]), fy = static_cast<float>(p[1]), fz = static_cast<float>(p[2]);
        SCOPED_TRACE(testing::Message() << fx << "," << fy << "," << fz);
        EXPECT_FLOAT_EQ(Noise::Value1D(fx, 1), HashValue(x));
        EXPECT_FLOAT_EQ(Noise::Value2D({fx, fy}, 1), HashValue(Noise::hash[x] + y));
        EXPECT_FLOAT_EQ(Noise::Value3D({fx, fy, fz}, 1), HashValue(Noise::hash[Noise::hash[x] + y] + z));
        // Gradient noise is zero here whatever the hash says, because the offset from the point to
        // its own corner is zero and the fade gives the other corners no weight.
        EXPECT_EQ(Noise::Perlin1D(fx, 1), 0.0f);
        EXPECT_EQ(Noise::Perlin2D({fx, fy}, 1), 0.0f);
        EXPECT_EQ(Noise::Perlin3D({fx, fy, fz}, 1), 0.0f);
        // A lattice point of a higher frequency: x / 4 at frequency 4.
        EXPECT_FLOAT_EQ(Noise::Value1D(fx / 4, 4), HashValue(x));
    }
}

// -0.25 lies in cell -1, which the mask turns into 255, at fraction 0.75.
TEST(Noise, NegativeCoordinatesWrapThroughTheMask) {
    // The fade is about 0.8965, so the value noise is (180 - 29 * 0.8965) / 255, or about 0.604.
    // For the gradient noise the left corner contributes 0.75 and the right one -1 * -0.25 = 0.25,
    // which blend to about 0.302.
    double s = Fade(0.75);
    double value = (180 + (151 - 180) * s) / 255;  // hash[255] = 180, hash[256] = 151
    EXPECT_NEAR(Noise::Value1D(-0.25f, 1), value, 1e-6);
    // hash[255] is even (gradient +1), hash[256] odd (gradient -1).
    double perlin = 0.75 + (0.25 - 0.75) * s;
    EXPECT_NEAR(Noise::Perlin1D(-0.25f, 1), perlin, 1e-6);

    // Adding 256 to a coordinate leaves its masked cell and its fraction unchanged: -0.25 becomes
    // 255.75 and -9.125 becomes 246.875, all exact in binary.
    EXPECT_FLOAT_EQ(Noise::Value1D(-0.25f, 1), Noise::Value1D(255.75f, 1));
    EXPECT_FLOAT_EQ(Noise::Perlin2D({-0.25f, -3.5f}, 1), Noise::Perlin2D({255.75f, 252.5f}, 1));
    EXPECT_FLOAT_EQ(Noise::Value3D({-0.25f, 0.5f, -9.125f}, 1), Noise::Value3D({255.75f, 0.5f, 246.875f}, 1));
}

TEST(Noise, PeriodIs256OverFrequency) {
    // At frequency 0.5 the period is 512 units, since a shift of 512 moves the scaled coordinate
    // by 256 cells, which the mask removes.
    const float f = 0.5f, period = 256.0f / f;
    // Dyadic coordinates, so that adding the period loses no bits.
    const Vec3 pts[] = {{0.3125f, 1.6875f, 2.1875f}, {-5.125f, 3.3125f, 0.9375f}, {40.625f, -12.25f, 7.75f}};
    for (Vec3 p : pts) {
        EXPECT_FLOAT_EQ(Noise::Value1D(p.x, f), Noise::Value1D(p.x + period, f));
        EXPECT_FLOAT_EQ(Noise::Perlin1D(p.x, f), Noise::Perlin1D(p.x + period, f));
        EXPECT_FLOAT_EQ(Noise::Value2D({p.x, p.y}, f), Noise::Value2D({p.x, p.y + period}, f));
        EXPECT_FLOAT_EQ(Noise::Perlin2D({p.x, p.y}, f), Noise::Perlin2D({p.x + period, p.y}, f));
        EXPECT_FLOAT_EQ(Noise::Value3D(p, f), Noise::Value3D(p + Vec3{0, 0, period}, f));
        EXPECT_FLOAT_EQ(Noise::Perlin3D(p, f), Noise::Perlin3D(p + Vec3{period, 0, 0}, f));
    }
}

// Every function, stepped across cell borders along each axis (including the
// border at 0, where the mask wraps 255 to 0), must not jump.
TEST(Noise, ContinuousAcrossCellBorders) {
    // Wrapping every function as one that takes a Vec3 lets a single loop cover all dimensions.
    // Along an axis that a function ignores, its three samples are equal and the comparison passes
    // trivially.
    struct Case {
        const char* name;
        std::function<float(Vec3)> f;
    };
    const std::vector<Case> cases = {
        {"Value1D", [](Vec3 p) { return Noise::Value1D(p.x, 1); }},
        {"Perlin1D", [](Vec3 p) { return Noise::Perlin1D(p.x, 1); }},
        {"Value2D",
         [](Vec3 p) {
             return Noise::Value2D({p.x, p.y}, 1);
         }},
        {"Perlin2D",
         [](Vec3 p) {
             return Noise::Perlin2D({p.x, p.y}, 1);
         }},
        {"Value3D", [](Vec3 p) { return Noise::Value3D(p, 1); }},
        {"Perlin3D", [](Vec3 p) { return Noise::Perlin3D(p, 1); }},
    };
    const Vec3 axes[] = {Vec3::Right(), Vec3::Up(), Vec3::Forward()};
    const float borders[] = {-1.0f, 0.0f, 1.0f, 2.0f, 255.0f};
    // Fractions away from 0 on the other axes keep the gradient noise from being trivially zero.
    // For the x axis and border 2 the tested point is (2, 0.6, 0.45).
    const Vec3 base{0.3f, 0.6f, 0.45f};
    const float eps = 1e-3f;
    for (const Case& c : cases) {
        for (Vec3 axis : axes) {
            for (float b : borders) {
                // Place the point's coordinate along this axis at the border.
                Vec3 on = base + axis * (b - Dot(base, axis));
                float below = c.f(on - axis * eps), at = c.f(on), above = c.f(on + axis * eps);
                // The tolerance is ten times the step, which leaves room for the ordinary slope of
                // the noise but not for a mismatch between the corner values of neighbouring
                // cells.
                EXPECT_NEAR(below, at, 0.01f) << c.name << " border " << b;
                EXPECT_NEAR(above, at, 0.01f) << c.name << " border " << b;
            }
        }
    }
}

TEST(Noise, ResultsStayInTheirRanges) {
    // The running minimum starts high and the maximum starts low, so the samples themselves set
    // both ends.
    float lo[4] = {1, 1, 1, 1}, hi[4] = {-1, -1, -1, -1};
    for (int i = 0; i < 4000; ++i) {
        // The steps are small fractions of a cell, about 0.095 for the 1-D calls, so the samples
        // land at many positions inside the cells, and a begins at -100 to include negative cells.
        float a = i * 0.0731f - 100.0f, b = i * 0.0419f - 50.0f, c = i * 0.0173f;
        float v[4] = {Noise::Value1D(a, 1.3f), Noise::Value3D({a, b, c}, 0.7f), Noise::Perlin1D(a, 1.3f),
                      Noise::Perlin2D({a, b}, 0.9f)};
        for (int k = 0; k < 4; ++k) lo[k] = std::min(lo[k], v[k]), hi[k] = std::max(hi[k], v[k]);
    }
    EXPECT_GE(lo[0], 0.0f);
    EXPECT_LE(hi[0], 1.0f);
    EXPECT_GE(lo[1], 0.0f);
    EXPECT_LE(hi[1], 1.0f);
    // The 1-D limit of 0.5 is reached in the middle of a cell whose gradients point at each other:
    // both corners then contribute 0.5.
    EXPECT_GE(lo[2], -0.5f);
    EXPECT_LE(hi[2], 0.5f);
    EXPECT_GE(lo[3], -1.0f);
    EXPECT_LE(hi[3], 1.0f);
    // And they are not flat.
    EXPECT_GT(hi[2] - lo[2], 0.3f);
    EXPECT_GT(hi[3] - lo[3], 0.5f);
}

TEST(Noise, HugeOrNonFiniteCoordinatesAreSafe) {
    // Every float this large is a lattice point of cell 0 modulo 256.
    EXPECT_EQ(Noise::Perlin1D(3e12f, 1), 0.0f);
    // The magnitude is beyond a 32-bit int, so the cell must still come out as 0 rather than as
    // the result of an overflowing conversion.
    EXPECT_FLOAT_EQ(Noise::Value1D(-3e12f, 1), HashValue(0));
    EXPECT_TRUE(std::isnan(Noise::Perlin2D({std::numeric_limits<float>::quiet_NaN(), 0.5f}, 1)));
    // Infinity has no position inside a cell, since infinity minus infinity is NaN, and the result
    // has to show that instead of looking like ordinary noise.
    EXPECT_TRUE(std::isnan(Noise::Value1D(std::numeric_limits<float>::infinity(), 1)));
}

namespace {
// A method whose sample is its frequency, to read the octave weights off Sum.
float FrequencyItself(Vec3, float frequency) {
    return frequency;
}
}  // namespace

TEST(NoiseSum, OneOctaveOrFewerIsOneSample) {
    const Vec3 p{1.3f, -2.7f, 0.4f};
    // Exact equality is required: with a single octave the total weight is 1, so the normalising
    // division may not alter the sample.
    for (int octaves : {1, 0, -4}) {
        EXPECT_EQ(Noise::Sum(Noise::Perlin3D, p, 0.8f, octaves), Noise::Perlin3D(p, 0.8f)) << octaves;
        EXPECT_EQ(Noise::Sum(Noise::Value3D, p, 0.8f, octaves), Noise::Value3D(p, 0.8f)) << octaves;
    }
}

TEST(NoiseSum, ThreeOctavesDoubleFrequencyAndHalveWeight) {
    // The octaves sample 1.5, 3 and 6 with weights 1, 0.5 and 0.25, so each adds 1.5 and the
    // result is 4.5 / 1.75, about 2.571. Dividing by the weight total keeps the sum in the range
    // of a single sample.
    EXPECT_FLOAT_EQ(Noise::Sum(FrequencyItself, {}, 1.5f, 3), (1.5f + 0.5f * 3.0f + 0.25f * 6.0f) / 1.75f);

    const Vec3 p{1.3f, -2.7f, 0.4f};
    float n1 = Noise::Perlin3D(p, 0.8f), n2 = Noise::Perlin3D(p, 1.6f), n3 = Noise::Perlin3D(p, 3.2f);
    EXPECT_FLOAT_EQ(Noise::Sum(Noise::Perlin3D, p, 0.8f, 3), (n1 + 0.5f * n2 + 0.25f * n3) / 1.75f);
}

TEST(Interpolate, KnownValues) {
    struct Case {
        const char* what;
        float got, want;
    };
    // Inputs outside 0 to 1 are not clamped: Map01(-2, 2, 6) is -4 / 4 = -1. The eases blend start
    // and stop curves by t, so IEase4(0.25) is 0.75 * 0.00390625 + 0.25 * 0.68359375 =
    // 0.173828125. IFadeIO takes the smallest of 1, t / i and (1 - t) / (1 - o); a zero-length
    // ramp away from its end gives infinity, which loses to 1.
    const Case cases[] = {
        {"Map01(5, 0, 10)", Interpolate::Map01(5, 0, 10), 0.5f},
        {"Map01(-2, 2, 6)", Interpolate::Map01(-2, 2, 6), -1.0f},
        {"ISmoothStart2(2)", Interpolate::ISmoothStart2(2), 4.0f},
        {"ISmoothStart3(0.5)", Interpolate::ISmoothStart3(0.5f), 0.125f},
        {"ISmoothStart4(0.5)", Interpolate::ISmoothStart4(0.5f), 0.0625f},
        {"ISmoothStop2(0.5)", Interpolate::ISmoothStop2(0.5f), 0.75f},
        {"ISmoothStop3(0.5)", Interpolate::ISmoothStop3(0.5f), 0.875f},
        {"ISmoothStop4(0.5)", Interpolate::ISmoothStop4(0.5f), 0.9375f},
        {"ISmoothStop2(2)", Interpolate::ISmoothStop2(2), 0.0f},
        {"IMix(99, 2, 4, 0.25)", Interpolate::IMix(99, 2, 4, 0.25f), 2.5f},
        {"ICrossfade(0.25, 2, 4)", Interpolate::ICrossfade(0.25f, 2, 4), 2.5f},
        {"Invert(1.5)", Interpolate::Invert(1.5f), -0.5f},
        {"Scale(0.5, 3)", Interpolate::Scale(0.5f, 3), 1.5f},
        {"ReverseScale(0.25, 4)", Interpolate::ReverseScale(0.25f, 4), 3.0f},
        {"IArch(0.5)", Interpolate::IArch(0.5f), 1.0f},
        {"IArch(1)", Interpolate::IArch(1), 0.0f},
        {"IBell4(0.5)", Interpolate::IBell4(0.5f), 1.0f},
        {"IBell6(0.5)", Interpolate::IBell6(0.5f), 0.109375f},
        {"IEase2(0.5)", Interpolate::IEase2(0.5f), 0.5f},
        {"IEase2(0.25)", Interpolate::IEase2(0.25f), 0.75f * 0.0625f + 0.25f * 0.4375f},
        {"IEase3(0.25)", Interpolate::IEase3(0.25f), 0.15625f},
        {"IEase4(0.25)", Interpolate::IEase4(0.25f), 0.173828125f},
        {"IFadeIO(0.5, 0.25, 0.75)", Interpolate::IFadeIO(0.5f, 0.25f, 0.75f), 1.0f},
        {"IFadeIO(0.1, 0.25, 0.75)", Interpolate::IFadeIO(0.1f, 0.25f, 0.75f), 0.4f},
        {"IFadeIO(0.9, 0.25, 0.75)", Interpolate::IFadeIO(0.9f, 0.25f, 0.75f), 0.4f},
        {"IFadeIO(0.5, 0, 0.75)", Interpolate::IFadeIO(0.5f, 0, 0.75f), 1.0f},
        {"IFadeIO(0.5, 0.25, 1)", Interpolate::IFadeIO(0.5f, 0.25f, 1), 1.0f},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(c.got, c.want) << c.what;
}

TEST(Interpolate, FadeWithZeroRiseOfZeroIsNaN) {
    // The rise is 0 / 0 and its NaN survives, while a NaN fall is discarded. Reordering the
    // comparisons inside the fade would change one of these two results.
    EXPECT_TRUE(std::isnan(Interpolate::IFadeIO(0, 0, 0.75f)));
    // A NaN fall never replaces a number: 0 / 0 at t = o = 1 keeps t / i.
    EXPECT_FLOAT_EQ(Interpolate::IFadeIO(1, 2, 1), 0.5f);
}

TEST(Interpolate, WarningText) {
    EXPECT_EQ(std::string(Interpolate::warningMsg), "[float] Interpolaters expect a 0-1 input range: t=");
}
