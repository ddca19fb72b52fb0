// Reading field values from scene JSON, and the engine components as the
// scene data sees them (their field names, value kinds and setters).
#include <charconv>
#include <cmath>
#include <limits>
#include <sstream>

#include "platform/Physics.h"
#include "platform/Render.h"
#include "platform/SceneLoaderData.h"
#include "platform/Ui.h"

namespace scene_data {

// Turns scene JSON into typed values and builds the table of engine component types that those
// values are applied to. A reader that takes a Problems checks one JSON node, then returns its
// value, or adds a problem under the node's path and returns nullopt, so its caller passes the
// failure on without a second report. ReadFieldValue picks the reader for a behaviour field;
// ReadEngineValue does so for an engine field and hands the shared kinds on to ReadFieldValue.
// Each setter in the table expects the variant alternative that ReadEngineValue makes for that
// field's kind, so the two must change together.
std::string JoinPath(const std::string& base, const std::string& key) {
    std::string out;
    out.reserve(base.size() + 1 + key.size());
    out += base;
    out += '/';
    // Only '~' and '/' need escaping, as in JSON Pointer, so most keys take this short way. A raw
    // '/' inside a key would otherwise read as one more level: key "a/b~c" under "/x" becomes
    // "/x/a~1b~0c".
    if (key.find_first_of("~/") == std::string::npos) return out += key;
    for (char c : key) {
        if (c == '~')
            out += "~0";
        else if (c == '/')
            out += "~1";
        else
            out += c;
    }
    return out;
}

// Builds the path of a list element, so index 12 under "/objects" gives "/objects/12". Digits
// never need escaping, and 24 characters hold any 64-bit index, which has at most 20 digits; that
// is why the error code of to_chars is not looked at.
std::string JoinPath(const std::string& base, size_t index) {
    char digits[24];
    char* end = std::to_chars(digits, digits + sizeof digits, index).ptr;
    std::string out;
    out.reserve(base.size() + 1 + static_cast<size_t>(end - digits));
    out += base;
    out += '/';
    return out.append(digits, static_cast<size_t>(end - digits));
}

// Gives the "got ..." half of the messages built by Expected. The three number types share one
// wording, so a reader that refuses a fraction has to say "an integer" in its own half of the
// message. The default takes the remaining library types, such as binary and discarded values.
std::string Describe(const Json& j) {
    switch (j.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return "a boolean";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float:
            return "a number";
        case Json::value_t::string:
            return "a string";
        case Json::value_t::array:
            return "a list";
        case Json::value_t::object:
            return "an object";
        default:
            return "an unreadable value";
    }
}

// Returns nullopt both for a node that is not a number and for a number outside the float range,
// without reporting either. Callers that want to tell the two apart test is_number() again and
// then use TooLargeForFloat.
std::optional<float> AsFloat(const Json& j) {
    if (!j.is_number()) return std::nullopt;
    // Read as a double first: converting a double beyond FLT_MAX to float is
    // undefined, and an infinite float would poison whatever it reaches.
    const double d = j.get<double>();
    // The test is written as a negated "<=" so that a NaN, which fails every comparison, is
    // refused along with values that are too large. 1e39 is refused here; 3e38 passes.
    if (!(std::fabs(d) <= static_cast<double>(std::numeric_limits<float>::max()))) return std::nullopt;
    return static_cast<float>(d);
}

// Accepts only numbers the parser stored as integers, so 3.0 gives nullopt just as "3" does.
// Nothing is reported; a caller separates a wrong type from a range error by testing
// is_number_integer() itself.
std::optional<int> AsInt(const Json& j) {
    // The unsigned case must come first, because is_number_integer() is also true for unsigned
    // numbers. Read as long long, 18446744073709551615 would wrap to -1 and pass the range check
    // below; here it is compared unsigned and refused.
    if (j.is_number_unsigned()) {
        if (j.get<unsigned long long>() > static_cast<unsigned long long>(std::numeric_limits<int>::max()))
            return std::nullopt;
        return static_cast<int>(j.get<unsigned long long>());
    }
    // Only signed values get this far, in practice the negative ones from parsed text. -2147483648
    // is still accepted and -2147483649 is not.
    if (j.is_number_integer()) {
        const long long v = j.get<long long>();
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return std::nullopt;
        return static_cast<int>(v);
    }
    return std::nullopt;
}

// The caller supplies the subject, already quoted where needed, such as field "mass" or parameter
// "speed", so that fields, list elements and table entries share one wording.
std::string TooLargeForFloat(const std::string& what) {
    return "the number for " + what + " is too large (a 32-bit float holds at most 3.4e38)";
}

namespace {

// Streams use up to six significant digits and drop trailing zeros, so a limit of 1000 prints as
// "1000", where std::to_string would give "1000.000000".
std::string ShortNumber(float v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

// Adds the standard type mismatch message. The shape is what the field accepts, in the notation of
// the scene file, and the offending node is described by type only, so its content does not appear
// in the message.
void Expected(const Problems& p, const std::string& path, const std::string& shape, const std::string& what,
              const Json& got) {
    p.Add(path, "expected " + shape + " for " + what + ", got " + Describe(got));
}

// Needs exactly n elements, all of them numbers that fit a float. It writes to out as it goes, so
// after a failure the first entries may already be overwritten and the caller must not use them.
// It reports nothing, which leaves the wording to the caller.
bool ReadNumbers(const Json& j, size_t n, float* out) {
    if (!j.is_array() || j.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        auto v = AsFloat(j[i]);
        if (!v) return false;
        out[i] = *v;
    }
    return true;
}

// Names the faulty element when a list of numbers has one too large for a float.
bool ReportTooLarge(const Json& j, const std::string& path, const std::string& what, const Problems& p) {
    if (!j.is_array()) return false;
    // Stops at the first such element, so a list yields at most one problem here. False means
    // nothing was added and the caller still has to report the failure itself.
    for (size_t i = 0; i < j.size(); ++i)
        if (j[i].is_number() && !AsFloat(j[i])) {
            p.Add(JoinPath(path, i), TooLargeForFloat(what));
            return true;
        }
    return false;
}

std::optional<Vec2> ReadVec2(const Json& j, const std::string& path, const std::string& what,
                             const Problems& p) {
    float v[2];
    if (!ReadNumbers(j, 2, v)) {
        // The length is tested first so that a list of the wrong length gets the message about its
        // shape, even when it also holds a huge number. When ReportTooLarge has added its problem,
        // a second, vaguer one is left out.
        if (j.size() == 2 && ReportTooLarge(j, path, what, p)) return std::nullopt;
        Expected(p, path, "[x, y]", what, j);
        return std::nullopt;
    }
    return Vec2{v[0], v[1]};
}

}  // namespace

// Takes two notations: a list of three Euler angles in degrees, or an object with the four
// components. The result of the object form is always normalized, and a quaternion far from unit
// length is refused rather than silently rescaled.
std::optional<Quat> ReadQuat(const Json& j, const std::string& path, const std::string& what,
                             const Problems& p) {
    if (j.is_array()) {
        // ReadVec3 has already reported its failure, including the index of a number that is too
        // large, so nothing is added here.
        auto e = ReadVec3(j, path, what, p);
        if (!e) return std::nullopt;
        return FromEuler(*e);
    }
    // A size of four together with the four named keys rules out extra or misspelt keys. The
    // contains() tests must precede j["x"] and the others, since operator[] on a const object
    // requires the key to exist.
    if (j.is_object() && j.size() == 4 && j.contains("x") && j.contains("y") && j.contains("z") &&
        j.contains("w") && AsFloat(j["x"]) && AsFloat(j["y"]) && AsFloat(j["z"]) && AsFloat(j["w"])) {
        Quat q{*AsFloat(j["x"]), *AsFloat(j["y"]), *AsFloat(j["z"]), *AsFloat(j["w"])};
        float len = std::sqrt(Dot(q, q));
        // The tolerance lets rounded hand-written values through: x = w = 0.707 has length about
        // 0.99985 and passes, while x = w = 0.7 has about 0.98995 and is refused. Huge components
        // whose squares overflow give an infinite length and are refused too.
        if (!(std::fabs(len - 1.0f) <= 1e-3f)) {
            p.Add(path, "the quaternion for " + what + " must have unit length (it has " +
                            std::to_string(len) + ")");
            return std::nullopt;
        }
        // Removes the error of up to 0.001 that the check above let through.
        return Normalize(q);
    }
    Expected(p, path, "Euler degrees [x, y, z] or {\"x\", \"y\", \"z\", \"w\"}", what, j);
    return std::nullopt;
}

namespace {

// Returns 0 to 15, or -1 for a character that is not a hex digit. Both letter cases are accepted.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Accepts a list of three or four numbers within 0..1, or a hex string with two digits per
// channel. Both forms end up in the same four floats.
std::optional<Color> ReadColor(const Json& j, const std::string& path, const std::string& what,
                               const Problems& p) {
    // The fourth entry starts at 1, so a colour given without alpha is fully opaque.
    float c[4] = {0, 0, 0, 1};
    bool ok = false;
    if (j.is_array()) {
        // Any length other than four is read as three, so a list of two or five fails in
        // ReadNumbers and gets the general colour message below.
        ok = ReadNumbers(j, j.size() == 4 ? 4 : 3, c);
        if (ok) {
            // All four entries are checked, also when only three were read, because the preset
            // alpha of 1 lies within the range. This catches colours written on a 0..255 scale,
            // such as [255, 128, 0].
            for (float v : c)
                if (v < 0 || v > 1) {
                    p.Add(path, "colour components for " + what + " must lie within 0..1");
                    return std::nullopt;
                }
        }
    } else if (j.is_string()) {
        const std::string s = j.get<std::string>();
        // Seven characters mean three channels and nine mean four, so the loop below never writes
        // past c[3]. Short forms such as "#fff" are refused.
        if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
            ok = true;
            for (size_t k = 0; k < (s.size() - 1) / 2; ++k) {
                // Channel k has its digits at 1 + 2k and 2 + 2k. For "#ff8000" and k = 1 these are
                // '8' and '0', giving 8 * 16 + 0 = 128 and then 128 / 255, about 0.502.
                int hi = HexDigit(s[1 + 2 * k]), lo = HexDigit(s[2 + 2 * k]);
                if (hi < 0 || lo < 0) {
                    ok = false;
                    break;
                }
                c[k] = static_cast<float>(hi * 16 + lo) / 255.0f;
            }
        }
    }
    if (!ok) {
        Expected(p, path, "a colour [r, g, b], [r, g, b, a], \"#rrggbb\" or \"#rrggbbaa\"", what, j);
        return std::nullopt;
    }
    return Color{c[0], c[1], c[2], c[3]};
}

// Reads keys in order and gives up at the first bad one, so a curve adds at most one problem. An
// empty list is accepted and yields a curve without keys.
std::optional<AngleCurve> ReadCurve(const Json& j, const std::string& path, const std::string& what,
                                    const Problems& p) {
    const char* shape = "a curve [[time, value, inTangent, outTangent], ...]";
    if (!j.is_array()) {
        Expected(p, path, shape, what, j);
        return std::nullopt;
    }
    AngleCurve curve;
    for (size_t i = 0; i < j.size(); ++i) {
        float k[4] = {0, 0, 0, 0};
        // A key of two numbers leaves both tangents at the zero set above. Any other length is
        // read as four, so a key of three numbers is refused instead of getting a guessed tangent.
        if (!ReadNumbers(j[i], j[i].is_array() && j[i].size() == 2 ? 2 : 4, k)) {
            Expected(p, JoinPath(path, i), "a key [time, value] or [time, value, inTangent, outTangent]",
                     what, j[i]);
            return std::nullopt;
        }
        // Times must rise strictly: after a key at 0.5, another at 0.5 is refused as well as one
        // at 0.4. The emptiness test has to come first because back() needs an element.
        if (!curve.keys.empty() && k[0] <= curve.keys.back().time) {
            p.Add(JoinPath(path, i), "the keys of " + what + " must be in increasing time");
            return std::nullopt;
        }
        curve.keys.push_back({k[0], k[1], k[2], k[3]});
    }
    return curve;
}

// Checks one segment of a reference path. '/' separates segments and '#' starts the class name, so
// neither can be part of a name, and "." is kept for the object itself. Refusing an empty name is
// what makes "a//b" and "a/" fail in ReadRef.
bool ValidName(const std::string& s) {
    return !s.empty() && s != "." && s.find('/') == std::string::npos && s.find('#') == std::string::npos;
}

// Splits a reference into its class name, its base and its path segments; it does not look for the
// target. For example, "@Enemy/Body#Foo" gives component "Foo", base Template, templateName
// "Enemy" and the single segment "Body". The outcomes differ: nullopt means a reported error,
// while null in the JSON gives a RefSpec with only its path set.
std::optional<RefSpec> ReadRef(const Json& j, const std::string& path, const std::string& what,
                               bool component, const Problems& p) {
    RefSpec r;
    r.path = path;
    if (j.is_null()) return r;
    const char* shape = component ? "a reference \"path#Class\" or null" : "a reference \"path\" or null";
    if (!j.is_string()) {
        Expected(p, path, shape, what, j);
        return std::nullopt;
    }
    // The full text is kept for messages, since the working copy s loses its class part below.
    r.text = j.get<std::string>();
    std::string s = r.text;
    // The class part is cut off before the path is examined. A component reference without '#' is
    // also accepted and leaves r.component empty, so code that uses the result has to cope with
    // that.
    if (auto hash = s.find('#'); hash != std::string::npos) {
        if (!component) {
            p.Add(path, "reference \"" + r.text + "\" names a component, but " + what + " takes an object");
            return std::nullopt;
        }
        r.component = s.substr(hash + 1);
        s.resize(hash);
        if (r.component.empty()) {
            p.Add(path, "reference \"" + r.text + "\" has an empty class name after '#'");
            return std::nullopt;
        }
    }
    size_t start = 0;
    // The first character decides the base, and start is set to where the segments begin. For
    // "@Enemy/Body" the slash is at 6, so the name is the 5 characters after '@' and start is 7;
    // without a slash, start is the end of the string and there are no segments.
    if (!s.empty() && s[0] == '/') {
        r.base = RefSpec::Base::Absolute;
        start = 1;
    } else if (!s.empty() && s[0] == '@') {
        r.base = RefSpec::Base::Template;
        size_t slash = s.find('/');
        r.templateName = s.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
        start = slash == std::string::npos ? s.size() : slash + 1;
        if (r.templateName.empty()) {
            p.Add(path, "reference \"" + r.text + "\" has no template name after '@'");
            return std::nullopt;
        }
    } else {
        r.base = RefSpec::Base::Relative;
        // "." names the starting object, so it is skipped and leaves no segments. ".#Foo" and
        // "#Foo" therefore read alike.
        if (s == ".") start = s.size();
    }
    // An absolute reference enters the loop even with nothing after the slash, so that a bare "/"
    // meets the empty name check and is refused. The other bases may have no segments at all.
    if (start < s.size() || r.base == RefSpec::Base::Absolute) {
        std::string rest = s.substr(start);
        size_t from = 0;
        while (true) {
            size_t slash = rest.find('/', from);
            std::string seg =
                rest.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
            if (!ValidName(seg)) {
                p.Add(path, "reference \"" + r.text + "\" is not a valid path (empty or malformed name)");
                return std::nullopt;
            }
            r.segments.push_back(seg);
            if (slash == std::string::npos) break;
            from = slash + 1;
        }
    }
    return r;
}

// Unlike a single reference, an element may not be null. The loop goes on after a bad element so
// that one pass reports every faulty one, but the list is then dropped as a whole; a returned list
// has the same length and order as the JSON.
std::optional<std::vector<RefSpec>> ReadRefList(const Json& j, const std::string& path,
                                                const std::string& what, bool component, const Problems& p) {
    if (!j.is_array()) {
        Expected(p, path, "a list of references", what, j);
        return std::nullopt;
    }
    std::vector<RefSpec> out;
    bool ok = true;
    for (size_t i = 0; i < j.size(); ++i) {
        if (j[i].is_null()) {
            p.Add(JoinPath(path, i), "a list of references for " + what + " may not hold null");
            ok = false;
            continue;
        }
        auto r = ReadRef(j[i], JoinPath(path, i), what, component, p);
        if (r)
            out.push_back(std::move(*r));
        else
            ok = false;
    }
    if (!ok) return std::nullopt;
    return out;
}

// Reads a list of objects whose keys are the fields of f.record, which must be set for a
// RecordList field. Values go through ReadFieldValue, so a record can itself hold lists of
// records. As with reference lists, all elements are examined before any failure makes the whole
// result nullopt.
std::optional<std::vector<RecordValue>> ReadRecords(const FieldInfo& f, const Json& j,
                                                    const std::string& path, const std::string& what,
                                                    const Problems& p) {
    if (!j.is_array()) {
        Expected(p, path, "a list of " + f.record->name + " records", what, j);
        return std::nullopt;
    }
    // One entry per JSON element from the start, so out[i] matches j[i]. An empty object leaves an
    // entry without assignments.
    std::vector<RecordValue> out(j.size());
    bool ok = true;
    for (size_t i = 0; i < j.size(); ++i) {
        const std::string ip = JoinPath(path, i);
        if (!j[i].is_object()) {
            Expected(p, ip, "a " + f.record->name + " record (an object)", what, j[i]);
            ok = false;
            continue;
        }
        for (auto it = j[i].begin(); it != j[i].end(); ++it) {
            const std::string kp = JoinPath(ip, it.key());
            // An unknown key is an error rather than being ignored, so a misspelt field name shows
            // up at its own path.
            const FieldInfo* sub = f.record->Find(it.key());
            if (!sub) {
                p.Add(kp, "unknown field \"" + it.key() + "\" of record \"" + f.record->name + "\"");
                ok = false;
                continue;
            }
            auto v = ReadFieldValue(*sub, it.value(), kp, p);
            if (!v) {
                ok = false;
                continue;
            }
            // Only fields present in the JSON get an assignment. The assignment stores the pointer
            // to the field description, so the record type must outlive the values read here.
            out[i].fields.push_back(Assignment{sub, nullptr, std::move(*v), kp});
        }
    }
    if (!ok) return std::nullopt;
    return out;
}

}  // namespace

// Works like ReadVec2 with three numbers: one problem at most, placed on the element when a number
// is too large and on the list when the shape is wrong. ReadQuat uses it for Euler angles as well.
std::optional<Vec3> ReadVec3(const Json& j, const std::string& path, const std::string& what,
                             const Problems& p) {
    float v[3];
    if (!ReadNumbers(j, 3, v)) {
        if (j.size() == 3 && ReportTooLarge(j, path, what, p)) return std::nullopt;
        Expected(p, path, "[x, y, z]", what, j);
        return std::nullopt;
    }
    return Vec3{v[0], v[1], v[2]};
}

// The variant alternative returned is fixed by f.kind, and each case reports its own failure
// before returning nullopt. A new kind needs its own case, since the return after the switch adds
// no problem.
std::optional<Value> ReadFieldValue(const FieldInfo& f, const Json& j, const std::string& path,
                                    const Problems& p) {
    const std::string what = "field \"" + f.name + "\"";
    // Lifts the typed optional of a reader into an optional Value, moving the content so that
    // lists and strings are not copied.
    auto wrap = [](auto&& opt) -> std::optional<Value> {
        if (!opt) return std::nullopt;
        return Value(std::move(*opt));
    };
    switch (f.kind) {
        case FieldKind::Bool:
            if (j.is_boolean()) return Value(j.get<bool>());
            Expected(p, path, "true or false", what, j);
            return std::nullopt;
        case FieldKind::Int:
            // This tests the type before the range so that the two get different messages: 2.5 is
            // "expected an integer", while 3000000000 is an integer that is out of range.
            if (j.is_number_integer()) {
                if (auto v = AsInt(j)) return Value(*v);
                p.Add(path, "the integer for " + what + " is out of range");
                return std::nullopt;
            }
            Expected(p, path, "an integer", what, j);
            return std::nullopt;
        case FieldKind::Float:
            if (auto v = AsFloat(j)) return Value(*v);
            if (j.is_number())
                p.Add(path, TooLargeForFloat(what));
            else
                Expected(p, path, "a number", what, j);
            return std::nullopt;
        case FieldKind::Vec3:
            return wrap(ReadVec3(j, path, what, p));
        case FieldKind::Quat:
            return wrap(ReadQuat(j, path, what, p));
        case FieldKind::Color:
            return wrap(ReadColor(j, path, what, p));
        case FieldKind::AngleCurve:
            return wrap(ReadCurve(j, path, what, p));
        case FieldKind::Text:
            if (j.is_string()) return Value(j.get<std::string>());
            Expected(p, path, "a text", what, j);
            return std::nullopt;
        // The two reference kinds share a reader; the flag says whether a '#' class part is
        // allowed.
        case FieldKind::ObjectRef:
            return wrap(ReadRef(j, path, what, false, p));
        case FieldKind::ComponentRef:
            return wrap(ReadRef(j, path, what, true, p));
        case FieldKind::ObjectRefList:
            return wrap(ReadRefList(j, path, what, false, p));
        case FieldKind::ComponentRefList:
            return wrap(ReadRefList(j, path, what, true, p));
        case FieldKind::RecordList:
            return wrap(ReadRecords(f, j, path, what, p));
    }
    return std::nullopt;
}

// Reads the value of an engine component field. It differs from ReadFieldValue in having limits
// for floats, fixed word lists, material names and name tables. The materials list is used only to
// check names.
std::optional<Value> ReadEngineValue(const EngineField& f, const Json& j, const std::string& path,
                                     const std::vector<std::pair<std::string, Color>>& materials,
                                     const Problems& p) {
    const std::string what = "field \"" + std::string(f.name) + "\"";
    auto wrap = [](auto&& opt) -> std::optional<Value> {
        if (!opt) return std::nullopt;
        return Value(std::move(*opt));
    };
    // The scalar kinds read exactly as behaviour fields do.
    auto asField = [&](FieldKind k) {
        FieldInfo fi;
        fi.name = f.name;
        fi.kind = k;
        return ReadFieldValue(fi, j, path, p);
    };
    switch (f.kind) {
        case EngineKind::Bool:
            return asField(FieldKind::Bool);
        case EngineKind::Int:
            return asField(FieldKind::Int);
        case EngineKind::Float: {
            auto v = asField(FieldKind::Float);
            // The limits are inclusive and come from the field description. With the 0 and 1000 of
            // a label's fontSize, 1200 is refused with "must lie within 0..1000, not 1200". dump()
            // repeats the number as JSON text.
            if (v && !(std::get<float>(*v) >= f.least && std::get<float>(*v) <= f.most)) {
                p.Add(path, what + " must lie within " + ShortNumber(f.least) + ".." + ShortNumber(f.most) +
                                ", not " + j.dump());
                return std::nullopt;
            }
            return v;
        }
        case EngineKind::Vec3:
            return asField(FieldKind::Vec3);
        case EngineKind::Color:
            return asField(FieldKind::Color);
        case EngineKind::Text:
            return asField(FieldKind::Text);
        case EngineKind::Vec2:
            return wrap(ReadVec2(j, path, what, p));
        case EngineKind::Choice: {
            std::string list;
            // Builds the quoted list for the messages, such as "center", "left", "right". Matching
            // is exact, including letter case.
            for (const std::string& c : f.choices) list += (list.empty() ? "\"" : ", \"") + c + "\"";
            if (j.is_string())
                for (const std::string& c : f.choices)
                    if (c == j.get<std::string>()) return Value(c);
            if (j.is_string())
                p.Add(path, "unknown value \"" + j.get<std::string>() + "\" for " + what + " (one of " +
                                list + ")");
            else
                Expected(p, path, "one of " + list, what, j);
            return std::nullopt;
        }
        case EngineKind::Bool3:
            if (j.is_array() && j.size() == 3 && j[0].is_boolean() && j[1].is_boolean() && j[2].is_boolean())
                return Value(std::array<bool, 3>{j[0].get<bool>(), j[1].get<bool>(), j[2].get<bool>()});
            Expected(p, path, "[bool, bool, bool]", what, j);
            return std::nullopt;
        case EngineKind::SurfaceMaterial: {
            // Starts from the defaults of PhysicsMaterial, so a key left out keeps its default and
            // an empty object is valid.
            PhysicsMaterial m;
            bool ok = j.is_object();
            if (ok)
                for (auto it = j.begin(); it != j.end(); ++it) {
                    // Maps the key to the member to be written; a null target marks an unknown
                    // key. Reading stops at the first problem, and m is then discarded.
                    float* target = it.key() == "friction"     ? &m.friction
                                    : it.key() == "bounciness" ? &m.bounciness
                                                               : nullptr;
                    if (!target) {
                        p.Add(
                            JoinPath(path, it.key()),
                            "unknown key \"" + it.key() + "\" of a surface material (friction, bounciness)");
                        return std::nullopt;
                    }
                    auto v = AsFloat(it.value());
                    if (!v || *v < 0) {
                        if (it.value().is_number() && !v)
                            p.Add(JoinPath(path, it.key()), TooLargeForFloat("\"" + it.key() + "\""));
                        else
                            Expected(p, JoinPath(path, it.key()), "a number of at least 0",
                                     "\"" + it.key() + "\"", it.value());
                        return std::nullopt;
                    }
                    *target = *v;
                }
            if (!ok) {
                Expected(p, path, "{\"friction\": f, \"bounciness\": b}", what, j);
                return std::nullopt;
            }
            return Value(m);
        }
        case EngineKind::MaterialName:
            if (j.is_string()) {
                // Returns the name, not the material. The MeshRenderer setter looks it up later in
                // env.materials, so the list passed here and that collection must hold the same
                // names.
                for (const auto& m : materials)
                    if (m.first == j.get<std::string>()) return Value(m.first);
                p.Add(path, "unknown material \"" + j.get<std::string>() + "\"");
                return std::nullopt;
            }
            Expected(p, path, "a material name", what, j);
            return std::nullopt;
        case EngineKind::IntTable:
        case EngineKind::FloatTable: {
            // Both tables share the loop and differ only in the number type accepted. Just one of
            // the two vectors below is filled, and that one is returned. A float table also takes
            // integers, but an integer table refuses 1.0.
            const bool ints = f.kind == EngineKind::IntTable;
            if (!j.is_object()) {
                Expected(p, path, ints ? "{\"name\": integer, ...}" : "{\"name\": number, ...}", what, j);
                return std::nullopt;
            }
            NamedInts intsOut;
            NamedNumbers floatsOut;
            for (auto it = j.begin(); it != j.end(); ++it) {
                const std::string kp = JoinPath(path, it.key());
                const std::string param = "parameter \"" + it.key() + "\"";
                if (ints ? !it.value().is_number_integer() : !it.value().is_number()) {
                    Expected(p, kp, ints ? "an integer" : "a number", param, it.value());
                    return std::nullopt;
                }
                if (ints) {
                    auto v = AsInt(it.value());
                    if (!v) {
                        p.Add(kp, "the integer for " + param + " is out of range");
                        return std::nullopt;
                    }
                    intsOut.emplace_back(it.key(), *v);
                } else {
                    auto v = AsFloat(it.value());
                    if (!v) {
                        p.Add(kp, TooLargeForFloat(param));
                        return std::nullopt;
                    }
                    floatsOut.emplace_back(it.key(), *v);
                }
            }
            if (ints) return Value(std::move(intsOut));
            return Value(std::move(floatsOut));
        }
    }
    return std::nullopt;
}

// ---- engine components ----

namespace {

// Fits the factory signature of an EngineType for components that need nothing from the
// environment; Canvas has its own factory because it does.
template <class T>
std::unique_ptr<Component> Make(const BuildEnv&) {
    return std::make_unique<T>();
}

using Bool3 = std::array<bool, 3>;

// Setters written as captureless lambdas; `SET(T, V, stmt)` binds `c` (the
// component as T) and `v` (the value as V).
#define SET(T, V, ...)                                           \
    [](Component& comp, const Value& val, const BuildEnv& env) { \
        (void)env;                                               \
        auto& c = static_cast<T&>(comp);                         \
        const V& v = std::get<V>(val);                           \
        __VA_ARGS__;                                             \
    }

// Holds the fields common to the collider types. C must be the concrete type because the setters
// cast the Component to it.
template <class C>
std::vector<EngineField> ColliderFields() {
    return {
        {"center", EngineKind::Vec3, SET(C, Vec3, c.center = v)},
        {"isTrigger", EngineKind::Bool, SET(C, bool, c.SetTrigger(v))},
        {"material", EngineKind::SurfaceMaterial, SET(C, PhysicsMaterial, c.SetMaterial(v))},
    };
}

// Builds the whole table. In each SET, T must be the type the entry creates, since the cast is
// unchecked, and V must be the alternative read for the field's kind: float for Float, std::string
// for Text, Choice and MaterialName. With another V, std::get throws when the setter runs. The
// loop at the end appends "enabled" after each type's own fields, through the Component base.
std::vector<EngineType> MakeEngineTypes() {
    std::vector<EngineType> types;
    types.push_back({"Camera",
                     Make<Camera>,
                     {
                         {"fieldOfView", EngineKind::Float, SET(Camera, float, c.fieldOfView = v)},
                         {"nearClip", EngineKind::Float, SET(Camera, float, c.nearClip = v)},
                         {"farClip", EngineKind::Float, SET(Camera, float, c.farClip = v)},
                         {"background", EngineKind::Color, SET(Camera, Color, c.background = v)},
                     }});
    types.push_back({"PhysicsBody",
                     Make<PhysicsBody>,
                     {
                         {"mass", EngineKind::Float, SET(PhysicsBody, float, c.SetMass(v))},
                         {"drag", EngineKind::Float, SET(PhysicsBody, float, c.SetDrag(v))},
                         {"angularDrag", EngineKind::Float, SET(PhysicsBody, float, c.SetAngularDrag(v))},
                         {"useGravity", EngineKind::Bool, SET(PhysicsBody, bool, c.SetUseGravity(v))},
                         {"isKinematic", EngineKind::Bool, SET(PhysicsBody, bool, c.SetKinematic(v))},
                         {"freezeRotation", EngineKind::Bool3,
                          SET(PhysicsBody, Bool3, c.SetFreezeRotation(v[0], v[1], v[2]))},
                         {"sweepRadius", EngineKind::Float, SET(PhysicsBody, float, c.SetSweepRadius(v))},
                         {"sweepLayer", EngineKind::Int, SET(PhysicsBody, int, c.SetSweepLayer(v))},
                     }});
    auto box = ColliderFields<BoxCollider>();
    // Inserting at position 1 places the shape right after the center: center, size, isTrigger,
    // material. The sphere and the capsule below do the same.
    box.insert(box.begin() + 1, {"size", EngineKind::Vec3, SET(BoxCollider, Vec3, c.size = v)});
    types.push_back({"BoxCollider", Make<BoxCollider>, box});
    auto sphere = ColliderFields<SphereCollider>();
    sphere.insert(sphere.begin() + 1,
                  {"radius", EngineKind::Float, SET(SphereCollider, float, c.radius = v)});
    types.push_back({"SphereCollider", Make<SphereCollider>, sphere});
    auto capsule = ColliderFields<CapsuleCollider>();
    capsule.insert(capsule.begin() + 1,
                   {{"radius", EngineKind::Float, SET(CapsuleCollider, float, c.radius = v)},
                    {"height", EngineKind::Float, SET(CapsuleCollider, float, c.height = v)}});
    types.push_back({"CapsuleCollider", Make<CapsuleCollider>, capsule});
    // The mesh words listed here are the ones ReadEngineValue lets through, so a new primitive has
    // to be added to this list as well as to ParseMeshPrimitive.
    types.push_back(
        {"MeshRenderer",
         Make<MeshRenderer>,
         {
             {"mesh",
              EngineKind::Choice,
              SET(MeshRenderer, std::string, ParseMeshPrimitive(v, c.mesh)),
              {"box", "cylinder", "capsule", "sphere", "plane", "quad"}},
             {"material", EngineKind::MaterialName,
              SET(MeshRenderer, std::string, c.SetMaterial(env.materials.at(v)))},
             // A colour of the renderer's own: a private copy of whatever material it had.
             {"color", EngineKind::Color, SET(MeshRenderer, Color, c.MakeMaterialPrivate()->color = v)},
             {"castShadow", EngineKind::Bool, SET(MeshRenderer, bool, c.castShadow = v)},
         }});
    // Each table becomes one call per entry, so a single field can set any number of animator
    // parameters.
    types.push_back({"Animator",
                     Make<Animator>,
                     {
                         {"ints", EngineKind::IntTable,
                          SET(Animator, NamedInts,
                              for (auto& [name, value]
                                   : v) c.SetInteger(name.c_str(), value))},
                         {"floats", EngineKind::FloatTable,
                          SET(Animator, NamedNumbers,
                              for (auto& [name, value]
                                   : v) c.SetFloat(name.c_str(), value))},
                     }});
    // The factory gives a new canvas the scene-wide reference resolution. A referenceResolution
    // field, applied to the finished component, then replaces it.
    types.push_back(
        {"Canvas",
         [](const BuildEnv& env) -> std::unique_ptr<Component> {
             auto c = std::make_unique<Canvas>();
             c->referenceResolution = env.uiReferenceResolution;
             return c;
         },
         {
             {"referenceResolution", EngineKind::Vec2, SET(Canvas, Vec2, c.referenceResolution = v)},
             {"sortOrder", EngineKind::Int, SET(Canvas, int, c.sortOrder = v)},
         }});
    // The empty braces in fontSize stand for the choice list, so that 0 and 1000 land in the
    // limits. The align setter treats whatever is not "left" or "right" as center, so a new
    // alignment must be added both to the choices and to the setter.
    types.push_back({"TextLabel",
                     Make<TextLabel>,
                     {
                         {"text", EngineKind::Text, SET(TextLabel, std::string, c.text = v)},
                         {"color", EngineKind::Color, SET(TextLabel, Color, c.color = v)},
                         {"fontSize", EngineKind::Float, SET(TextLabel, float, c.fontSize = v), {}, 0, 1000},
                         {"align",
                          EngineKind::Choice,
                          SET(TextLabel, std::string,
                              c.align = v == "left"    ? TextAlign::Left
                                        : v == "right" ? TextAlign::Right
                                                       : TextAlign::Center),
                          {"center", "left", "right"}},
                         {"outline", EngineKind::Color, SET(TextLabel, Color, c.outline = v)},
                     }});
    types.push_back({"Image",
                     Make<Image>,
                     {
                         {"color", EngineKind::Color, SET(Image, Color, c.color = v)},
                         {"size", EngineKind::Vec2, SET(Image, Vec2, c.size = v)},
                         {"cornerRadius", EngineKind::Float, SET(Image, float, c.cornerRadius = v)},
                         {"fillScreen", EngineKind::Bool, SET(Image, bool, c.fillScreen = v)},
                     }});
    types.push_back({"UiAnchor",
                     Make<UiAnchor>,
                     {
                         {"anchor", EngineKind::Vec2, SET(UiAnchor, Vec2, c.anchor = v)},
                     }});
    types.push_back({"PauseButton",
                     Make<PauseButton>,
                     {
                         {"size", EngineKind::Vec2, SET(PauseButton, Vec2, c.size = v)},
                     }});
    // The shape is stored as the word itself, so the choice list is the check on it here.
    types.push_back({"Sprite",
                     Make<Sprite>,
                     {
                         {"shape",
                          EngineKind::Choice,
                          SET(Sprite, std::string, c.shape = v),
                          {"circle", "ring", "coin", "hand", "arrow", "star", "triangle", "box"}},
                         {"color", EngineKind::Color, SET(Sprite, Color, c.color = v)},
                         {"size", EngineKind::Vec2, SET(Sprite, Vec2, c.size = v)},
                     }});
    // Declaration order matters here: the value is held within the range set before it.
    types.push_back({"Slider",
                     Make<Slider>,
                     {
                         {"minValue", EngineKind::Float, SET(Slider, float, c.minValue = v)},
                         {"maxValue", EngineKind::Float, SET(Slider, float, c.maxValue = v)},
                         {"value", EngineKind::Float, SET(Slider, float, c.SetValue(v))},
                         {"size", EngineKind::Vec2, SET(Slider, Vec2, c.size = v)},
                         {"backColor", EngineKind::Color, SET(Slider, Color, c.backColor = v)},
                         {"fillColor", EngineKind::Color, SET(Slider, Color, c.fillColor = v)},
                     }});
    // Every engine component can be switched off from its fields as well.
    for (EngineType& t : types)
        t.fields.push_back({"enabled", EngineKind::Bool, SET(Component, bool, c.SetEnabled(v))});
    return types;
}

#undef SET

}  // namespace

// The table is built on the first call, and the language makes that initialization happen once
// even with several threads. It is const afterwards, so pointers into it from FindEngineType and
// EngineType::Find stay valid until program exit.
const std::vector<EngineType>& EngineTypes() {
    static const std::vector<EngineType> types = MakeEngineTypes();
    return types;
}

// Compares names exactly and returns null for an unknown type, which the caller has to check.
const EngineType* FindEngineType(const std::string& name) {
    for (const EngineType& t : EngineTypes())
        if (name == t.name) return &t;
    return nullptr;
}

// Also null when the type has no such field. The pointer refers into this EngineType's own list.
const EngineField* EngineType::Find(const std::string& n) const {
    for (const EngineField& f : fields)
        if (n == f.name) return &f;
    return nullptr;
}

}  // namespace scene_data
