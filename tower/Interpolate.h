// Shaping curves of a parameter t meant to run from 0 to 1: ease-in (SmoothStart)
// and ease-out (SmoothStop) powers, cross-fades, arches and bells. The box
// flight onto the tower uses ISmoothStop2 for its length and ISmoothStart3 with
// IArch for its height.
//
// None of them clamps or checks t: outside 0..1 the same formulas apply, and
// divisions by zero follow IEEE rules.
#pragma once

#include <string_view>

namespace CorvaneInterpolaters {

class Interpolate {
public:
    // Kept for callers that want to flag an out-of-range t; nothing here uses it.
    static constexpr std::string_view warningMsg = "[float] Interpolaters expect a 0-1 input range: t=";

    // (t - min) / (max - min).
    static float Map01(float t, float min, float max);

    static float ISmoothStart2(float t);  // t^2
    static float ISmoothStart3(float t);  // t^3
    static float ISmoothStart4(float t);  // t^4
    static float ISmoothStop2(float t);   // 1 - (1 - t)^2
    static float ISmoothStop3(float t);   // 1 - (1 - t)^3
    static float ISmoothStop4(float t);   // 1 - (1 - t)^4

    // (1 - w) a + w b; t takes no part.
    static float IMix(float t, float a, float b, float w);
    // (1 - t) a + t b.
    static float ICrossfade(float t, float a, float b);
    static float Invert(float t);                 // 1 - t
    static float Scale(float t, float f);         // t f
    static float ReverseScale(float t, float f);  // (1 - t) f

    // 4 t (1 - t): 0 at both ends, 1 at the middle.
    static float IArch(float t);
    // The arch of IEase2(t).
    static float IBell4(float t);
    // ISmoothStart3(t) * ISmoothStop3(t).
    static float IBell6(float t);
    // Cross-fades from the ease-in to the ease-out of the same power.
    static float IEase2(float t);
    static float IEase3(float t);
    static float IEase4(float t);
    // Rises as t / i until t = i, holds 1, falls as (1 - t) / (1 - o) from t = o:
    // the smallest of the three, the first one kept on ties (and when it is NaN).
    static float IFadeIO(float t, float i, float o);
};

}  // namespace CorvaneInterpolaters
