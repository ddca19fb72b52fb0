#include "level/LevelUi.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

int TruncToInt(float v) {
    if (std::isnan(v)) return 0;
    double t = std::trunc(static_cast<double>(v));
    if (t >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (t <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(t);
}

namespace {
// Writes the shortest %g form of v that parses back to the same float.
void FormatShortest(char* buf, size_t size, float v) {
    for (int precision = 1; precision <= 9; ++precision) {
        std::snprintf(buf, size, "%.*g", precision, static_cast<double>(v));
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
