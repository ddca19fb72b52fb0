// Measurements the sound tests make on a mono buffer: the pitch of a tone from
// its zero crossings, a coarse spectrum, energy over a span.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

namespace measure {

// The pitch of a plain tone over [from, to) seconds: half the sign changes per second.
inline double ZeroCrossingHz(const std::vector<float>& x, int rate, double from, double to) {
    const auto a = static_cast<std::size_t>(from * rate);
    const auto b = std::min(x.size(), static_cast<std::size_t>(to * rate));
    int changes = 0;
    std::size_t first = 0, last = 0;
    for (std::size_t i = a + 1; i < b; ++i) {
        if ((x[i - 1] < 0) != (x[i] < 0)) {
            if (changes == 0) first = i;
            last = i;
            ++changes;
        }
    }
    if (changes < 2) return 0;
    // Whole half-cycles between the first and the last crossing.
    return (changes - 1) / 2.0 / (static_cast<double>(last - first) / rate);
}

// Power at one frequency over the whole buffer (Goertzel).
inline double PowerAt(const std::vector<float>& x, int rate, double hz) {
    const double w = 2 * 3.141592653589793 * hz / rate;
    const double c = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (float v : x) {
        const double s = v + c * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return (s1 * s1 + s2 * s2 - c * s1 * s2) / (static_cast<double>(x.size()) + 1);
}

// Power at third-octave steps from 50 Hz to 16 kHz, normalised to length 1.
inline std::vector<double> Profile(const std::vector<float>& x, int rate) {
    std::vector<double> p;
    double sum = 0;
    for (int k = 0; k < 26; ++k) {
        const double v = PowerAt(x, rate, 50.0 * std::pow(2.0, k / 3.0));
        p.push_back(v);
        sum += v * v;
    }
    if (sum > 0)
        for (double& v : p) v /= std::sqrt(sum);
    return p;
}

inline double Cosine(const std::vector<double>& a, const std::vector<double>& b) {
    double d = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) d += a[i] * b[i];
    return d;
}

// The power-weighted mean frequency of the profile.
inline double CentroidHz(const std::vector<float>& x, int rate) {
    double num = 0, den = 0;
    for (int k = 0; k < 26; ++k) {
        const double hz = 50.0 * std::pow(2.0, k / 3.0);
        const double v = PowerAt(x, rate, hz);
        num += v * hz;
        den += v;
    }
    return den > 0 ? num / den : 0;
}

inline double Rms(const float* x, std::size_t n, std::size_t stride = 1) {
    if (n == 0) return 0;
    double s = 0;
    for (std::size_t i = 0; i < n; ++i) s += static_cast<double>(x[i * stride]) * x[i * stride];
    return std::sqrt(s / static_cast<double>(n));
}

}  // namespace measure
