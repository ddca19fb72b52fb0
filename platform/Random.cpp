#include "platform/Random.h"

#include <algorithm>

namespace {
constexpr uint64_t kMultiplier = 6364136223846793005ull;
// Every engine draws from the same stream; the seed alone picks the sequence.
constexpr uint64_t kStream = 54;
}  // namespace

// PCG32 (XSH RR): small state, good statistics, and the same sequence on every platform.
void Random::Seed(uint64_t seed) {
    _state = 0;
    _inc = (kStream << 1u) | 1u;
    Next();
    _state += seed;
    Next();
}

uint32_t Random::Next() {
    uint64_t old = _state;
    _state = old * kMultiplier + _inc;
    auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    auto rot = static_cast<uint32_t>(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

float Random::Range(float lo, float hi) {
    // Dividing by 2^32 - 1 lets both ends be drawn.
    double u = static_cast<double>(Next()) / 4294967295.0;
    auto v = static_cast<float>(lo + (static_cast<double>(hi) - lo) * u);
    // Rounding to float must not step outside the range.
    return std::clamp(v, std::min(lo, hi), std::max(lo, hi));
}

int Random::Range(int lo, int hi) {
    if (hi <= lo) return lo;
    auto span = static_cast<uint32_t>(static_cast<int64_t>(hi) - lo);
    // Reject the low draws that would make some values more likely than others.
    uint32_t threshold = (0u - span) % span;
    uint32_t r = Next();
    while (r < threshold) r = Next();
    return static_cast<int>(static_cast<int64_t>(lo) + r % span);
}
