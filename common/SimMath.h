// The simulation's own float functions. The platform's sinf, acosf, powf and
// the like are free to differ in the last bit between libm versions, compilers
// and targets (glibc, emscripten's musl, a compiler's built-in folding), and one
// bit in a tower angle grows into another run. These are computed from IEEE
// double operations only (+ - * /, sqrt, floor, ldexp, frexp, fmod), each of
// which gives the same bits everywhere, and rounded once to float: the same
// result on every build, within about half an ulp of the true value.
//
// Everything whose result feeds a run's state calls these instead of std::
// (Bullet too: its btSin, btPow and friends are routed here, see
// cmake/Bullet.cmake). The builds also turn off multiply-add contraction
// (-ffp-contract=off), without which no function could promise this.
#pragma once

namespace simmath {

float Sin(float x);
float Cos(float x);
float Tan(float x);
float Asin(float x);  // NaN outside -1..1
float Acos(float x);  // NaN outside -1..1
float Atan(float x);
float Atan2(float y, float x);  // the C library's quadrants and signed zeros
float Exp(float x);
float Log(float x);
float Pow(float x, float y);  // the C library's special cases (negative bases with whole exponents, zeros, infinities)

}  // namespace simmath
