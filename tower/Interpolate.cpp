/*
 * Computes each curve as pure arithmetic on its arguments, with no stored state, so calls may come
 * in any order. The eases blend a start and a stop power through ICrossfade, and the bells reuse
 * those pieces, so changing a power curve also changes what is built on it.
 */
#include "tower/Interpolate.h"

namespace CorvaneInterpolaters {

// Equal bounds divide by zero; 25 in 10..20 gives 1.5.
float Interpolate::Map01(float t, float min, float max) {
    return (t - min) / (max - min);
}

float Interpolate::ISmoothStart2(float t) {
    return t * t;
}
float Interpolate::ISmoothStart3(float t) {
    return t * t * t;
}
float Interpolate::ISmoothStart4(float t) {
    return t * t * t * t;
}

float Interpolate::ISmoothStop2(float t) {
    float u = 1.0f - t;
    return 1.0f - u * u;
}
float Interpolate::ISmoothStop3(float t) {
    float u = 1.0f - t;
    return 1.0f - u * u * u;
}
float Interpolate::ISmoothStop4(float t) {
    float u = 1.0f - t;
    return 1.0f - u * u * u * u;
}

float Interpolate::IMix(float /*t*/, float a, float b, float w) {
    return (1.0f - w) * a + w * b;
}
float Interpolate::ICrossfade(float t, float a, float b) {
    return (1.0f - t) * a + t * b;
}
float Interpolate::Invert(float t) {
    return 1.0f - t;
}
float Interpolate::Scale(float t, float f) {
    return t * f;
}
float Interpolate::ReverseScale(float t, float f) {
    return (1.0f - t) * f;
}

float Interpolate::IArch(float t) {
    return 4.0f * t * (1.0f - t);
}
float Interpolate::IBell4(float t) {
    float e = IEase2(t);
    return 4.0f * e * (1.0f - e);
}
float Interpolate::IBell6(float t) {
    return ISmoothStart3(t) * ISmoothStop3(t);
}

// t is both input and blend weight: 0.25 gives 0.75 * 0.0625 + 0.25 * 0.4375 = 0.15625.
float Interpolate::IEase2(float t) {
    return ICrossfade(t, ISmoothStart2(t), ISmoothStop2(t));
}
float Interpolate::IEase3(float t) {
    return ICrossfade(t, ISmoothStart3(t), ISmoothStop3(t));
}
float Interpolate::IEase4(float t) {
    return ICrossfade(t, ISmoothStart4(t), ISmoothStop4(t));
}

float Interpolate::IFadeIO(float t, float i, float o) {
    float v = t / i;
    if (1.0f < v) v = 1.0f;
    // With o = 1 this is infinite for t below 1, so no fall occurs; at t = 1 it is NaN, the
    // comparison fails and v stays.
    float fall = (1.0f - t) / (1.0f - o);
    if (fall < v) v = fall;
    return v;
}

}  // namespace CorvaneInterpolaters
