#include "common/SimMath.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace simmath {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kHalfPi = 1.57079632679489661923;
constexpr double kTwoOverPi = 0.636619772367581343076;
// pi/2 in two parts: the first has its low bits clear, so n times it is exact
// for any n a float angle can need.
constexpr double kHalfPiHi = 1.57079632673412561417e+00;
constexpr double kHalfPiLo = 6.07710050650619224932e-11;
constexpr double kLn2Hi = 6.93147180369123816490e-01;
constexpr double kLn2Lo = 1.90821492927058770002e-10;
constexpr double kLog2E = 1.44269504088896338700;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// sin and cos of |r| <= pi/4 (a little over after reduction): Taylor series
// far past float's need (the first term left out is below 1e-16).
double SinKernel(double r) {
    const double r2 = r * r;
    double p = -1.0 / 1307674368000.0;                 // -1/15!
    p = 1.0 / 6227020800.0 + r2 * p;                   // 1/13!
    p = -1.0 / 39916800.0 + r2 * p;                    // -1/11!
    p = 1.0 / 362880.0 + r2 * p;                       // 1/9!
    p = -1.0 / 5040.0 + r2 * p;                        // -1/7!
    p = 1.0 / 120.0 + r2 * p;                          // 1/5!
    p = -1.0 / 6.0 + r2 * p;                           // -1/3!
    return r + r * (r2 * p);
}
double CosKernel(double r) {
    const double r2 = r * r;
    double p = 1.0 / 20922789888000.0;                 // 1/16!
    p = -1.0 / 87178291200.0 + r2 * p;                 // -1/14!
    p = 1.0 / 479001600.0 + r2 * p;                    // 1/12!
    p = -1.0 / 3628800.0 + r2 * p;                     // -1/10!
    p = 1.0 / 40320.0 + r2 * p;                        // 1/8!
    p = -1.0 / 720.0 + r2 * p;                         // -1/6!
    p = 1.0 / 24.0 + r2 * p;                           // 1/4!
    p = -0.5 + r2 * p;                                 // -1/2!
    return 1.0 + r2 * p;
}

// x = n pi/2 + r with |r| <= ~pi/4; returns r and n's quadrant (0..3).
// Far out (beyond any angle the game turns through) the reduction loses
// accuracy but still gives the same bits everywhere.
double Reduce(double x, int& quadrant) {
    const double v = x * kTwoOverPi + 0.5;
    // The game's angles: floor and quadrant in integers (exact, and without
    // the C library's floor and fmod, which cost more than the series).
    if (v > -4.0e15 && v < 4.0e15) {
        int64_t k = static_cast<int64_t>(v);  // toward zero
        if (static_cast<double>(k) > v) --k;
        const double n = static_cast<double>(k);
        quadrant = static_cast<int>(k & 3);
        return (x - n * kHalfPiHi) - n * kHalfPiLo;
    }
    const double n = std::floor(v);
    const double r = (x - n * kHalfPiHi) - n * kHalfPiLo;
    const int q = static_cast<int>(std::fmod(n, 4.0));  // -3..3, exact
    quadrant = (q + 4) & 3;
    return r;
}

double SinD(double x) {
    if (!std::isfinite(x)) return kNaN;
    if (x == 0) return x;  // keeps the sign of zero
    int q = 0;
    const double r = Reduce(x, q);
    switch (q) {
        case 0: return SinKernel(r);
        case 1: return CosKernel(r);
        case 2: return -SinKernel(r);
        default: return -CosKernel(r);
    }
}
double CosD(double x) {
    if (!std::isfinite(x)) return kNaN;
    int q = 0;
    const double r = Reduce(x, q);
    switch (q) {
        case 0: return CosKernel(r);
        case 1: return -SinKernel(r);
        case 2: return -CosKernel(r);
        default: return SinKernel(r);
    }
}

// atan of any t: mirrored into 0..1, then halved twice with
// atan(t) = 2 atan(t / (1 + sqrt(1 + t^2))) down to |t| <= tan(pi/16), where
// the series needs twelve terms.
double AtanD(double t) {
    if (std::isnan(t)) return t;
    if (t == 0) return t;
    const bool negative = t < 0;
    t = std::fabs(t);
    const bool inverted = t > 1;
    if (inverted) t = 1.0 / t;
    t = t / (1.0 + std::sqrt(1.0 + t * t));
    t = t / (1.0 + std::sqrt(1.0 + t * t));
    const double t2 = t * t;
    double p = 1.0 / 23;
    for (int k = 21; k >= 1; k -= 2) p = 1.0 / k - t2 * p;
    double a = 4.0 * (t * p);
    if (inverted) a = kHalfPi - a;
    return negative ? -a : a;
}

double Atan2D(double y, double x) {
    if (std::isnan(x) || std::isnan(y)) return kNaN;
    const bool yNegative = std::signbit(y);
    if (y == 0) {
        if (std::signbit(x)) return yNegative ? -kPi : kPi;
        return y;  // +-0
    }
    if (x == 0) return yNegative ? -kHalfPi : kHalfPi;
    if (std::isinf(x)) {
        if (std::isinf(y)) {
            const double a = x > 0 ? kPi / 4 : 3 * kPi / 4;
            return yNegative ? -a : a;
        }
        if (x > 0) return yNegative ? -0.0 : 0.0;
        return yNegative ? -kPi : kPi;
    }
    if (std::isinf(y)) return yNegative ? -kHalfPi : kHalfPi;
    const double a = AtanD(y / x);
    if (x > 0) return a;
    return yNegative ? a - kPi : a + kPi;
}

double ExpD(double x) {
    if (std::isnan(x)) return x;
    if (x > 709.0) return kInf;
    if (x < -746.0) return 0.0;
    const double n = std::floor(x * kLog2E + 0.5);
    const double r = (x - n * kLn2Hi) - n * kLn2Lo;  // |r| <= ~ln2/2
    // Taylor series to r^13/13!; the next term is below 5e-18.
    double p = 1.0 / 6227020800.0;
    const double inverseFactorials[] = {1.0 / 479001600.0, 1.0 / 39916800.0, 1.0 / 3628800.0, 1.0 / 362880.0,
                                        1.0 / 40320.0,     1.0 / 5040.0,     1.0 / 720.0,     1.0 / 120.0,
                                        1.0 / 24.0,        1.0 / 6.0,        0.5,             1.0,
                                        1.0};
    for (double c : inverseFactorials) p = c + r * p;
    return std::ldexp(p, static_cast<int>(n));
}

double LogD(double x) {
    if (std::isnan(x) || x < 0) return kNaN;
    if (x == 0) return -kInf;
    if (std::isinf(x)) return x;
    int e = 0;
    double m = std::frexp(x, &e);  // 0.5 <= m < 1
    if (m < 0.70710678118654752440) {
        m *= 2;
        --e;
    }
    // log m = 2 atanh s with s = (m - 1) / (m + 1), |s| <= 0.1716.
    const double s = (m - 1.0) / (m + 1.0);
    const double s2 = s * s;
    double p = 1.0 / 23;
    for (int k = 21; k >= 1; k -= 2) p = 1.0 / k + s2 * p;
    const double de = e;
    return de * kLn2Hi + (de * kLn2Lo + 2.0 * (s * p));
}

float F(double v) { return static_cast<float>(v); }

}  // namespace

float Sin(float x) { return F(SinD(x)); }
float Cos(float x) { return F(CosD(x)); }
float Tan(float x) {
    if (!std::isfinite(x)) return std::numeric_limits<float>::quiet_NaN();
    if (x == 0) return x;
    int q = 0;
    const double r = Reduce(x, q);
    const double s = SinKernel(r), c = CosKernel(r);
    return F((q & 1) ? -c / s : s / c);
}
float Asin(float x) {
    const double d = x;
    if (!(d >= -1.0 && d <= 1.0)) return std::numeric_limits<float>::quiet_NaN();
    return F(Atan2D(d, std::sqrt((1.0 - d) * (1.0 + d))));
}
float Acos(float x) {
    const double d = x;
    if (!(d >= -1.0 && d <= 1.0)) return std::numeric_limits<float>::quiet_NaN();
    return F(Atan2D(std::sqrt((1.0 - d) * (1.0 + d)), d));
}
float Atan(float x) { return F(AtanD(x)); }
float Atan2(float y, float x) { return F(Atan2D(y, x)); }
float Exp(float x) { return F(ExpD(x)); }
float Log(float x) { return F(LogD(x)); }

float Pow(float x, float y) {
    if (y == 0 || x == 1) return 1.0f;
    if (std::isnan(x) || std::isnan(y)) return std::numeric_limits<float>::quiet_NaN();
    const double dy = y;
    bool negate = false;
    if (std::signbit(x)) {
        if (std::isinf(dy)) {
            // |x| against 1 decides, as for a positive base.
            if (x == -1) return 1.0f;
        } else {
            const bool whole = std::floor(dy) == dy;
            if (!whole) {
                if (x == 0 || std::isinf(x)) return F((dy > 0) == (x == 0) ? 0.0 : kInf);
                return std::numeric_limits<float>::quiet_NaN();
            }
            negate = std::fabs(dy) < 9007199254740992.0 && std::fmod(dy, 2.0) != 0;
        }
    }
    const double ax = std::fabs(static_cast<double>(x));
    double r;
    if (ax == 0) r = dy > 0 ? 0.0 : kInf;
    else r = ExpD(dy * LogD(ax));
    return F(negate ? -r : r);
}

}  // namespace simmath
