// Seedable random numbers: every draw of the game comes from here, so a seed
// fixes a whole run.
#pragma once

#include <cstdint>

class Random {
public:
    explicit Random(uint64_t seed = 0x5EED5EEDull) { Seed(seed); }
    void Seed(uint64_t seed);
    uint32_t Next();
    // Uniform float in the closed range [lo, hi].
    float Range(float lo, float hi);
    // Uniform integer in the half-open range [lo, hi); lo when hi <= lo.
    int Range(int lo, int hi);
    // The generator's position in its sequence, for state digests.
    uint64_t State() const { return _state; }

private:
    uint64_t _state = 0, _inc = 0;
};
