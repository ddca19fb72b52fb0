/*
 * Turns numbers into label text, keeping conversions in range and floats readable.
 */
#include "level/LevelUi.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

int TruncToInt(float v) {
    if (std::isnan(v)) return 0;
    double t = std::trunc(static_cast<double>(v));
    // Limits are tested before the cast, which is undefined for values outside int; infinities end
    // at the limits.
    if (t >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (t <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(t);
}

namespace {
// Writes the shortest text that parses back to v, in plain notation when one
// fits (100 -> "100", not "1e+02").
void FormatShortest(char* buf, size_t size, float v) {
    const double d = static_cast<double>(v);
    for (int decimals = 0; decimals <= 9; ++decimals) {
        // Text too long for the buffer is cut and fails the read-back, so huge values also reach
        // the second loop. For 0.1 the text "0" fails and "0.1" is kept.
        std::snprintf(buf, size, "%.*f", decimals, d);
        if (std::strtof(buf, nullptr) == v) return;
    }
    for (int digits = 1; digits <= 9; ++digits) {  // very small values
        // Nine significant digits suffice for any finite float; NaN never compares equal and keeps
        // the last text written.
        std::snprintf(buf, size, "%.*g", digits, d);
        if (std::strtof(buf, nullptr) == v) return;
    }
}
}  // namespace

std::string ShortestDecimal(float v) {
    char buf[32];
    FormatShortest(buf, sizeof buf, v);
    return buf;
}

void SetText(TextLabel* l, const char* text) {
    if (l) l->text.assign(text);
}

void SetIntText(TextLabel* l, long long v, const char* prefix, const char* suffix) {
    if (!l) return;
    char buf[96];
    std::snprintf(buf, sizeof buf, "%s%lld%s", prefix, v, suffix);
    l->text.assign(buf);
}

void SetShortestText(TextLabel* l, float v) {
    if (!l) return;
    char buf[32];
    FormatShortest(buf, sizeof buf, v);
    l->text.assign(buf);
}
