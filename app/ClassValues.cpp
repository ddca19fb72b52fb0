/*
 * Turns a fixed set of global variables into text and back, driven by one table that ties a name
 * to a variable and its starting text. Capture reads the live variables, while the program-start
 * map comes from the table alone. Checking and restoring share one parser, whose flag decides
 * whether the variable is written.
 */
#include "app/ClassValues.h"

#include <cerrno>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "daily/DailyTrack.h"
#include "level/EndLevelResult.h"
#include "level/Global.h"
#include "level/StoredProgress.h"

namespace {
// Exactly one of b, i and f is set in a row. The code tests b and i and then takes f for granted
// when capturing, so a row without a pointer would dereference null.
struct Entry {
    const char* name;
    bool* b;
    int* i;
    float* f;
    const char* atStart;  // the value when the program starts
};
const Entry kValues[] = {
    {"Global.GameStop", &Global::GameStop, nullptr, nullptr, "1"},
    {"Global.CurrentScore", nullptr, nullptr, &Global::CurrentScore, "0"},
    {"Global.TargetScore", nullptr, nullptr, &Global::TargetScore, "0"},
    {"EndLevelResult.AdsShownCounter", nullptr, &EndLevelResult::AdsShownCounter, nullptr, "0"},
    // The daily track: which day is in play decides the level and the track.
    {"DailyTrack.Today", nullptr, &DailyTrack::Today, nullptr, "0"},
    {"DailyTrack.InPlay", nullptr, &DailyTrack::InPlay, nullptr, "0"},
    {"StoredProgress.LevelInPlay", nullptr, &StoredProgress::levelInPlay, nullptr, "0"},
};
}  // namespace

std::map<std::string, std::string> CaptureClassValues() {
    std::map<std::string, std::string> out;
    for (const Entry& v : kValues) {
        char buf[32];
        if (v.b) std::snprintf(buf, sizeof buf, "%d", *v.b ? 1 : 0);
        else if (v.i) std::snprintf(buf, sizeof buf, "%d", *v.i);
        else std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(*v.f));
        out[v.name] = buf;
    }
    return out;
}

std::map<std::string, std::string> ProgramStartClassValues() {
    std::map<std::string, std::string> out;
    for (const Entry& v : kValues) out[v.name] = v.atStart;
    return out;
}

namespace {
// Finds the value and reads its text; sets it only when set is true.
bool Parse(const std::string& name, const std::string& text, bool set, std::string& error) {
    const Entry* found = nullptr;
    for (const Entry& v : kValues)
        if (name == v.name) found = &v;
    if (!found) {
        error = "unknown class-wide value \"" + name + "\"";
        return false;
    }
    char* end = nullptr;
    // strtof and strtol set errno on a range error but do not clear it on success, so an old error
    // would refuse a good value.
    errno = 0;
    if (found->f) {
        float f = std::strtof(text.c_str(), &end);
        // "12x" fails because end stops at the x. Empty text needs its own test, since end then
        // points at the terminator as it does after a full read.
        if (errno || !end || *end || text.empty() || !std::isfinite(f)) {
            error = "class-wide value " + name + " is not a number: \"" + text + "\"";
            return false;
        }
        if (set) *found->f = f;
        return true;
    }
    long n = std::strtol(text.c_str(), &end, 10);
    // long may be wider than int, so the range is tested before the cast below.
    if (errno || !end || *end || text.empty() || (found->b && n != 0 && n != 1) ||
        (found->i && (n < INT32_MIN || n > INT32_MAX))) {
        error = "class-wide value " + name + " is not " + (found->b ? "0 or 1" : "a whole number") + ": \"" + text +
                "\"";
        return false;
    }
    if (!set) return true;
    if (found->b) *found->b = n == 1;
    else *found->i = static_cast<int>(n);
    return true;
}
}  // namespace

bool CheckClassValue(const std::string& name, const std::string& text, std::string& error) {
    return Parse(name, text, false, error);
}

bool RestoreClassValues(const std::map<std::string, std::string>& values, std::string& error) {
    // Every value is checked before any is set: a bad one changes nothing.
    for (const auto& [name, text] : values)
        if (!Parse(name, text, false, error)) return false;
    // The first pass accepted all of these, so the result needs no test. Variables not named in
    // the map keep their current value.
    for (const auto& [name, text] : values) Parse(name, text, true, error);
    return true;
}
