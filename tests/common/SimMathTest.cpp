// The simulation's float functions: close to the true value, the C library's
// special cases, and the same bits on every build (the fingerprint below is
// checked by every build CI makes: GCC, clang, -O3 -march=native, the
// sanitizers).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "common/SimMath.h"

namespace {

// Copies the bytes with memcpy because reading a float through an integer pointer is undefined
// behaviour. Working on bits tells -0.0f from 0.0f, which compare equal as floats.
uint32_t Bits(float v) {
    uint32_t u;
    std::memcpy(&u, &v, sizeof u);
    return u;
}

// Distance in units in the last place between two finite floats of any sign.
int64_t UlpDistance(float a, float b) {
    // A float's bits are a sign and a magnitude, so negative values would count backwards.
    // Negating the magnitude puts all finite floats on one rising line where neighbours differ by
    // 1. Both zeros land on 0, so the smallest positive and the smallest negative float are 2
    // apart.
    auto ordered = [](float v) {
        const int64_t u = Bits(v);
        return (u & 0x80000000) ? -(u & 0x7fffffff) : u;
    };
    // Needs 64 bits: the largest positive and the largest negative float lie about 4.3e9 steps
    // apart, more than an int32_t holds.
    return std::llabs(ordered(a) - ordered(b));
}

// Reproducible inputs spread over [lo, hi] (a small linear congruential walk).
std::vector<float> Inputs(float lo, float hi, int n) {
    std::vector<float> v;
    // Every call starts from the same seed, so two calls with the same n walk through the same
    // fractions, only scaled to their own range. The fingerprint test hashes results over these
    // inputs: a change to the seed, the step or the scaling changes its expected value even when
    // the functions stay as they are.
    uint64_t s = 0x9e3779b97f4a7c15ull;
    for (int i = 0; i < n; ++i) {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        // The top 53 bits divided by 2^53 give a fraction in [0, 1) that a double holds exactly.
        const double u = static_cast<double>(s >> 11) / 9007199254740992.0;
        v.push_back(static_cast<float>(lo + (hi - lo) * u));
    }
    return v;
}

// One row of the accuracy table. The name becomes part of the test's name, so it must be unique in
// the suite and made of letters, digits and underscores.
struct Unary {
    const char* name;
    float (*ours)(float);
    double (*reference)(double);  // the C library's double function: its float rounding is all but exact
    // The range must keep results finite, as the test asserts it. Exp stops at 88, where e^88 is
    // about 1.65e38; e^89 would pass the largest float, about 3.4e38.
    float lo, hi;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of its
// type; without it a case would be printed as raw bytes.
void PrintTo(const Unary& c, std::ostream* os) { *os << c.name; }

class SimMathAccuracy : public ::testing::TestWithParam<Unary> {};

TEST_P(SimMathAccuracy, IsWithinOneUlpOfTheTrueValue) {
    const Unary c = GetParam();
    int64_t worst = 0;
    float worstAt = 0;
    for (float x : Inputs(c.lo, c.hi, 20000)) {
        const float want = static_cast<float>(c.reference(x));
        const float got = c.ours(x);
        // Checked before the distance, since infinity's bits come one step after the largest
        // finite float and could pass as an error of 1.
        ASSERT_TRUE(std::isfinite(got)) << c.name << "(" << x << ")";
        const int64_t d = UlpDistance(got, want);
        // Strictly greater, so worstAt names the first input that reached the worst distance.
        if (d > worst) worst = d, worstAt = x;
    }
    EXPECT_LE(worst, 1) << c.name << " is " << worst << " ulp off at " << worstAt;
}

// The Near rows sample densely around zero, about 0.0007 apart over just more than one turn each
// way. The Far rows reach some 477 turns, where bringing the angle back into one turn is the hard
// part.
INSTANTIATE_TEST_SUITE_P(
    SimMath, SimMathAccuracy,
    ::testing::Values(Unary{"SinNear", simmath::Sin, [](double x) { return std::sin(x); }, -7, 7},
                      Unary{"SinFar", simmath::Sin, [](double x) { return std::sin(x); }, -3000, 3000},
                      Unary{"CosNear", simmath::Cos, [](double x) { return std::cos(x); }, -7, 7},
                      Unary{"CosFar", simmath::Cos, [](double x) { return std::cos(x); }, -3000, 3000},
                      Unary{"Tan", simmath::Tan, [](double x) { return std::tan(x); }, -1.5f, 1.5f},
                      Unary{"Asin", simmath::Asin, [](double x) { return std::asin(x); }, -1, 1},
                      Unary{"Acos", simmath::Acos, [](double x) { return std::acos(x); }, -1, 1},
                      Unary{"AtanNear", simmath::Atan, [](double x) { return std::atan(x); }, -2, 2},
                      Unary{"AtanFar", simmath::Atan, [](double x) { return std::atan(x); }, -1e6f, 1e6f},
                      Unary{"Exp", simmath::Exp, [](double x) { return std::exp(x); }, -87, 88},
                      Unary{"LogSmall", simmath::Log, [](double x) { return std::log(x); }, 1e-30f, 2},
                      Unary{"LogLarge", simmath::Log, [](double x) { return std::log(x); }, 1, 3e38f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SimMath, Atan2IsWithinOneUlpInEveryQuadrant) {
    // Both lists follow the same fractions, so pairing them by index would only test points on one
    // line. The nested loops cross them into 90,000 points, on both sides of each axis.
    const std::vector<float> ys = Inputs(-5, 5, 300), xs = Inputs(-7, 3, 300);
    int64_t worst = 0;
    for (float y : ys)
        for (float x : xs) worst = std::max(worst, UlpDistance(simmath::Atan2(y, x), static_cast<float>(std::atan2(y, x))));
    EXPECT_LE(worst, 1);
}

TEST(SimMath, PowIsWithinOneUlpOfTheTrueValue) {
    // Over these ranges the results run from about 1e-36 to 1e36, within the normal floats.
    const std::vector<float> bases = Inputs(1e-3f, 40, 200), powers = Inputs(-12, 12, 200);
    int64_t worst = 0;
    for (float b : bases)
        for (float p : powers) {
            const double want = std::pow(static_cast<double>(b), static_cast<double>(p));
            // The negated comparison also skips a NaN, which a plain >= would let through.
            if (!(std::fabs(want) < 3e38)) continue;
            worst = std::max(worst, UlpDistance(simmath::Pow(b, p), static_cast<float>(want)));
        }
    EXPECT_LE(worst, 1);
}

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Both sides are functions, so they are evaluated inside the running test and not while the table
// is built.
struct Special {
    const char* name;
    std::function<float()> ours;
    std::function<float()> c;  // what the C library gives
};
void PrintTo(const Special& c, std::ostream* os) { *os << c.name; }

class SimMathSpecial : public ::testing::TestWithParam<Special> {};

// Zeros keep their sign, infinities and NaNs come out where the C library's do,
// and the exact cases are exact.
TEST_P(SimMathSpecial, MatchesTheCLibrary) {
    const float got = GetParam().ours(), want = GetParam().c();
    // Any NaN will do, as its sign and payload bits may differ between libraries and processors.
    if (std::isnan(want)) {
        EXPECT_TRUE(std::isnan(got)) << got;
    } else {
        // Compares bits with no tolerance: 0.0f == -0.0f holds, so a float comparison would miss a
        // lost sign.
        EXPECT_EQ(Bits(got), Bits(want)) << got << " but the C library gives " << want;
    }
}

// Commas inside a call's parentheses do not split a macro argument, so Pow(3.0f, 2.0f) arrives
// whole. The lambdas capture nothing, so the expressions may use only constants and names from
// namespace scope.
#define SPECIAL(name, ours, c) Special{name, [] { return ours; }, [] { return static_cast<float>(c); }}
INSTANTIATE_TEST_SUITE_P(
    SimMath, SimMathSpecial,
    ::testing::Values(SPECIAL("SinOfMinusZero", simmath::Sin(-0.0f), -0.0f),
                      SPECIAL("CosOfZero", simmath::Cos(0.0f), 1.0f),
                      SPECIAL("SinOfInfinity", simmath::Sin(kInf), kNaN),
                      SPECIAL("TanOfMinusZero", simmath::Tan(-0.0f), -0.0f),
                      SPECIAL("AsinOfOne", simmath::Asin(1.0f), std::asin(1.0f)),
                      SPECIAL("AcosOfMinusOne", simmath::Acos(-1.0f), std::acos(-1.0f)),
                      SPECIAL("AcosOfOne", simmath::Acos(1.0f), 0.0f),
                      SPECIAL("AcosPastOne", simmath::Acos(1.0000001f), kNaN),
                      SPECIAL("AtanOfInfinity", simmath::Atan(-kInf), std::atan(-kInf)),
                      SPECIAL("Atan2PlusZeroMinusZero", simmath::Atan2(0.0f, -0.0f), std::atan2(0.0f, -0.0f)),
                      SPECIAL("Atan2MinusZeroMinusZero", simmath::Atan2(-0.0f, -0.0f), std::atan2(-0.0f, -0.0f)),
                      SPECIAL("Atan2MinusZeroPlus", simmath::Atan2(-0.0f, 2.0f), -0.0f),
                      SPECIAL("Atan2StraightDown", simmath::Atan2(-3.0f, 0.0f), std::atan2(-3.0f, 0.0f)),
                      SPECIAL("Atan2NegativeXAxis", simmath::Atan2(0.0f, -1.0f), std::atan2(0.0f, -1.0f)),
                      SPECIAL("Atan2BothInfinite", simmath::Atan2(kInf, -kInf), std::atan2(kInf, -kInf)),
                      SPECIAL("ExpOfZero", simmath::Exp(0.0f), 1.0f),
                      SPECIAL("ExpOverflows", simmath::Exp(89.0f), kInf),
                      SPECIAL("ExpUnderflows", simmath::Exp(-120.0f), 0.0f),
                      SPECIAL("ExpOfMinusInfinity", simmath::Exp(-kInf), 0.0f),
                      SPECIAL("LogOfOne", simmath::Log(1.0f), 0.0f),
                      SPECIAL("LogOfZero", simmath::Log(0.0f), -kInf),
                      SPECIAL("LogOfNegative", simmath::Log(-1.0f), kNaN),
                      SPECIAL("PowZeroPower", simmath::Pow(kNaN, 0.0f), 1.0f),
                      SPECIAL("PowOfOne", simmath::Pow(1.0f, kNaN), 1.0f),
                      SPECIAL("PowWholeSquare", simmath::Pow(3.0f, 2.0f), 9.0f),
                      SPECIAL("PowNegativeBaseOddPower", simmath::Pow(-2.0f, 3.0f), -8.0f),
                      SPECIAL("PowNegativeBaseEvenPower", simmath::Pow(-2.0f, -2.0f), 0.25f),
                      SPECIAL("PowNegativeBaseFraction", simmath::Pow(-2.0f, 0.5f), kNaN),
                      SPECIAL("PowMinusZeroOddNegative", simmath::Pow(-0.0f, -3.0f), std::pow(-0.0f, -3.0f)),
                      SPECIAL("PowMinusZeroOdd", simmath::Pow(-0.0f, 3.0f), -0.0f),
                      SPECIAL("PowMinusInfinityHalf", simmath::Pow(-kInf, 0.5f), std::pow(-kInf, 0.5f)),
                      SPECIAL("PowSmallToInfinity", simmath::Pow(0.5f, kInf), 0.0f),
                      SPECIAL("PowMinusOneToInfinity", simmath::Pow(-1.0f, kInf), 1.0f),
                      SPECIAL("PowOfInfinity", simmath::Pow(kInf, -1.0f), 0.0f)),
    [](const auto& info) { return std::string(info.param.name); });
#undef SPECIAL

// Every output over a fixed spread of inputs, hashed. A build whose compiler,
// flags or processor changes one bit of one result fails here: that build
// would not replay another's runs. Changing the functions on purpose changes
// every run: raise the simulation version (app/Replay.cpp) with the new value.
TEST(SimMath, GivesTheSameBitsOnEveryBuild) {
    uint64_t h = 1469598103934665603ull;
    auto add = [&h](float v) {
        uint32_t u = Bits(v);
        // Takes the bytes by shifting, lowest first, so the machine's byte order does not affect
        // the hash. Each byte is mixed in before the multiplication, which makes the order of the
        // add calls count too.
        for (int i = 0; i < 4; ++i) {
            h ^= (u >> (8 * i)) & 0xff;
            h *= 1099511628211ull;
        }
    };
    for (float x : Inputs(-400, 400, 4000)) {
        add(simmath::Sin(x));
        add(simmath::Cos(x));
        add(simmath::Tan(x));
        add(simmath::Atan(x));
        // The scaling keeps the exponent within -50 to 50, so the results neither overflow nor
        // vanish.
        add(simmath::Exp(x / 8));
        add(simmath::Log(std::fabs(x)));
        add(simmath::Atan2(x, 37.5f - x));
        // The base stays within 0 to 8 and the power within -4 to 4: x = -200 gives 4 to the power
        // -2, or 0.0625.
        add(simmath::Pow(std::fabs(x) / 50, x / 100));
    }
    // A loop of its own, because outside [-1, 1] these two return NaN, whose bits are not fixed.
    for (float x : Inputs(-1, 1, 4000)) {
        add(simmath::Asin(x));
        add(simmath::Acos(x));
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    // Compared as text, so a failure prints the new value in the form the literal needs.
    EXPECT_STREQ(text, "68dc6abbb37250da");
}

}  // namespace
