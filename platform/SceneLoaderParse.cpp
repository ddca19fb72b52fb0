// Scene JSON → SceneData: syntax, structure, classes, fields and value types,
// layers, materials, and the template graph. References are resolved later,
// against the expanded object tree (SceneLoader.cpp).
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <unordered_set>

#include "platform/SceneLoaderData.h"

namespace scene_data {

namespace {

// Builds the document in one linear pass and refuses what the rest of the
// loader could not survive. The library's own tree builder looks every key up
// in the object so far (quadratic in an object's size), throws on numbers too
// large for a double, and nests without limit; this one appends keys, finds
// duplicates with a hash set per object (the library would silently keep one
// of them), and stops at kMaxJsonDepth.
class DocumentBuilder {
public:
    // The builder fills root in place and keeps pointers into it, so root must outlive the builder
    // and must not be moved or changed while parsing runs.
    DocumentBuilder(Json& root, const Problems& p) : _root(root), _p(p) {}

    // Each handler answers true to let the library go on and false to stop it. The scalar handlers
    // place their value and open no frame, so numbers and strings do not count towards
    // kMaxJsonDepth.
    bool null() { return Value(Json(nullptr)); }
    bool boolean(bool v) { return Value(Json(v)); }
    bool number_integer(Json::number_integer_t v) { return Value(Json(v)); }
    bool number_unsigned(Json::number_unsigned_t v) { return Value(Json(v)); }
    bool number_float(Json::number_float_t v, const Json::string_t&) { return Value(Json(v)); }
    bool string(Json::string_t& v) { return Value(Json(std::move(v))); }
    bool binary(Json::binary_t&) { return Value(Json()); }  // never produced from JSON text

    bool start_object(std::size_t) { return Open(Json::object()); }
    bool start_array(std::size_t) { return Open(Json::array()); }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }

    bool key(Json::string_t& k) {
        Frame& f = _frames.back();
        auto& object = f.value->get_ref<Json::object_t&>();
        if (Seen(f, object, k)) _p.Add(Path(), "duplicate key \"" + k + "\"");
        // Appended, not looked up: duplicates are refused above, so the search
        // the ordered map would make is never needed.
        object.emplace_back(std::move(k), nullptr);
        f.count = object.size();
        _slot = &object.back().second;
        return true;
    }

    // For the text [1e999] the count stands at 6 and the token is 5 bytes long, so the offset
    // becomes 1, the digit 1. For {x} the count is 2 and one step back gives 1, the x.
    bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& e) {
        // The library's count stops just after the character it tripped on; a
        // number too large is pointed at from its first digit (a number's token
        // is its text as written, byte for byte).
        const size_t back = e.id == 406 ? token.size() : 1;
        // A count smaller than the step back would wrap round, being unsigned, so it is held at 0.
        _errorPosition = position >= back ? position - back : 0;
        _error = e.what();
        return false;
    }

    // Kept apart from Error() because stopping the library from Open() raises no parse_error;
    // without this flag the caller would see a failed parse with no reason.
    bool TooDeep() const { return _tooDeep; }
    // Byte offset of the token a syntax error is at, and the library's message.
    std::optional<std::pair<size_t, std::string>> Error() const {
        if (!_errorPosition) return std::nullopt;
        return std::make_pair(*_errorPosition, _error);
    }

private:
    struct Frame {
        Json* value;
        bool array;
        // Children so far: the current child is the last (a list's index, an object's key).
        size_t count = 0;
        // An object's keys once it has many (a small object is searched instead).
        std::unordered_set<std::string> keys;
    };
    static constexpr size_t kSearchedKeys = 32;
    static constexpr size_t kReservedKeys = 8;

    // Whether the object already holds key k.
    static bool Seen(Frame& f, const Json::object_t& object, const std::string& k) {
        if (object.size() < kSearchedKeys) {
            for (const auto& entry : object)
                if (entry.first == k) return true;
            return false;
        }
        if (f.keys.empty())
            for (const auto& entry : object) f.keys.insert(entry.first);
        return !f.keys.insert(k).second;
    }
    // The key or index a frame's current child sits under.
    static std::string Label(const Frame& f) {
        if (f.count == 0) return {};
        if (f.array) return std::to_string(f.count - 1);
        return (f.value->get_ref<const Json::object_t&>().begin() + static_cast<std::ptrdiff_t>(f.count - 1))->first;
    }

    // Where the next value goes: the root, the end of a list, or a key's slot.
    Json* Place(Json v) {
        if (_frames.empty()) {
            _root = std::move(v);
            return &_root;
        }
        Frame& f = _frames.back();
        if (f.array) {
            ++f.count;
            auto& list = f.value->get_ref<Json::array_t&>();
            list.push_back(std::move(v));
            return &list.back();
        }
        *_slot = std::move(v);
        return _slot;
    }
    bool Value(Json v) {
        Place(std::move(v));
        return true;
    }
    bool Open(Json v) {
        if (_frames.size() >= kMaxJsonDepth) {
            _tooDeep = true;
            return false;
        }
        Json* at = Place(std::move(v));
        // A scene's objects hold a handful of keys each: room for them at once
        // instead of growing (each growth copies every key so far).
        if (at->is_object()) at->get_ref<Json::object_t&>().reserve(kReservedKeys);
        _frames.push_back(Frame{at, at->is_array(), 0, {}});
        return true;
    }
    bool Close() {
        _frames.pop_back();
        return true;
    }
    // The path of the innermost open object or list.
    std::string Path() const {
        std::string out;
        for (size_t i = 0; i + 1 < _frames.size(); ++i) out = JoinPath(out, Label(_frames[i]));
        return out;
    }

    Json& _root;
    const Problems& _p;
    std::vector<Frame> _frames;
    // Meaningful from key() until the matching value is placed; a later key may reallocate the
    // object and leave it dangling.
    Json* _slot = nullptr;
    bool _tooDeep = false;
    // Unset means that no syntax error was met, so an error at offset 0 can still be told apart
    // from none.
    std::optional<size_t> _errorPosition;
    std::string _error;
};

// A fast reader for the common case, a well-formed file in plain ASCII: it
// feeds the document builder the same calls the library's reader would, in
// one pass without the library's per-character bookkeeping. Whatever it does
// not handle exactly as the library does (a syntax error, a \u escape, a byte
// outside ASCII, an integer beyond 64 bits, a number too large, a byte-order
// mark, nesting past the limit) makes it give up, and the library reads the
// file instead: messages for faulty files stay the library's own, word for word.
class QuickReader {
public:
    QuickReader(const std::string& text, DocumentBuilder& builder)
        : _p(text.data()), _end(text.data() + text.size()), _b(builder) {}

    // True: the whole text was read and the builder took all of it.
    bool Read() {
        SkipSpace();
        if (!Value()) return false;
        SkipSpace();
        return _p == _end;
    }

private:
    // The text ends in a NUL, which is no space: the end needs no test of its own.
    void SkipSpace() {
        for (;;) {
            const char c = *_p;
            if (c == ' ' || c == '\n' || c == '\r' || c == '\t')
                ++_p;
            else
                return;
        }
    }
    bool Literal(const char* word, size_t n) {
        if (static_cast<size_t>(_end - _p) < n || std::memcmp(_p, word, n) != 0) return false;
        _p += n;
        return true;
    }
    // A string's contents after its opening quote, up to and past the closing one.
    bool String(std::string& out) {
        out.clear();
        const char* run = _p;
        while (_p != _end) {
            const unsigned char c = static_cast<unsigned char>(*_p);
            if (c == '"') {
                out.append(run, _p);
                ++_p;
                return true;
            }
            if (c < 0x20 || c >= 0x80) return false;
            if (c == '\\') {
                out.append(run, _p);
                if (++_p == _end) return false;
                switch (*_p) {
                    case '"': out += '"'; break;
                    case '\\': out += '\\'; break;
                    case '/': out += '/'; break;
                    case 'b': out += '\b'; break;
                    case 'f': out += '\f'; break;
                    case 'n': out += '\n'; break;
                    case 'r': out += '\r'; break;
                    case 't': out += '\t'; break;
                    default: return false;  // \u and anything else: the library's
                }
                run = ++_p;
                continue;
            }
            ++_p;
        }
        return false;
    }
    static bool Digit(char c) { return c >= '0' && c <= '9'; }
    // A number as the library reads one: an integer without '-' is unsigned,
    // with it signed, and one with a fraction or exponent a double.
    bool Number() {
        const char* start = _p;
        const bool negative = *_p == '-';
        if (negative) ++_p;
        if (_p == _end || !Digit(*_p)) return false;
        if (*_p == '0') {
            ++_p;
        } else {
            while (_p != _end && Digit(*_p)) ++_p;
        }
        bool integer = true;
        if (_p != _end && *_p == '.') {
            integer = false;
            ++_p;
            if (_p == _end || !Digit(*_p)) return false;
            while (_p != _end && Digit(*_p)) ++_p;
        }
        if (_p != _end && (*_p == 'e' || *_p == 'E')) {
            integer = false;
            ++_p;
            if (_p != _end && (*_p == '+' || *_p == '-')) ++_p;
            if (_p == _end || !Digit(*_p)) return false;
            while (_p != _end && Digit(*_p)) ++_p;
        }
        if (integer) {
            const char* digits = start + (negative ? 1 : 0);
            if (_p - digits > 18) return false;  // could pass 64 bits: the library decides
            uint64_t v = 0;
            for (const char* d = digits; d != _p; ++d) v = v * 10 + static_cast<uint64_t>(*d - '0');
            if (negative) return _b.number_integer(-static_cast<Json::number_integer_t>(v));
            return _b.number_unsigned(v);
        }
#if defined(__cpp_lib_to_chars)
        // Correctly rounded, as strtod is (so the very same double), without the
        // locale and the C library's bookkeeping. Out of range either way: the library's.
        double v = 0;
        const auto [end, ec] = std::from_chars(start, _p, v);
        if (ec != std::errc() || end != _p || !std::isfinite(v)) return false;
#else
        // strtod stops where the number checked above ends (the text ends in a NUL).
        const double v = std::strtod(start, nullptr);
        if (!std::isfinite(v)) return false;
#endif
        return _b.number_float(v, _noToken);
    }
    bool Value() {
        if (_p == _end) return false;
        switch (*_p) {
            case '{': {
                ++_p;
                if (!_b.start_object(static_cast<std::size_t>(-1))) return false;
                SkipSpace();
                if (_p != _end && *_p == '}') {
                    ++_p;
                    return _b.end_object();
                }
                for (;;) {
                    if (_p == _end || *_p != '"') return false;
                    ++_p;
                    if (!String(_text) || !_b.key(_text)) return false;
                    SkipSpace();
                    if (_p == _end || *_p != ':') return false;
                    ++_p;
                    SkipSpace();
                    if (!Value()) return false;
                    SkipSpace();
                    if (_p == _end) return false;
                    if (*_p == ',') {
                        ++_p;
                        SkipSpace();
                        continue;
                    }
                    if (*_p != '}') return false;
                    ++_p;
                    return _b.end_object();
                }
            }
            case '[': {
                ++_p;
                if (!_b.start_array(static_cast<std::size_t>(-1))) return false;
                SkipSpace();
                if (_p != _end && *_p == ']') {
                    ++_p;
                    return _b.end_array();
                }
                for (;;) {
                    if (!Value()) return false;
                    SkipSpace();
                    if (_p == _end) return false;
                    if (*_p == ',') {
                        ++_p;
                        SkipSpace();
                        continue;
                    }
                    if (*_p != ']') return false;
                    ++_p;
                    return _b.end_array();
                }
            }
            case '"':
                ++_p;
                return String(_text) && _b.string(_text);
            case 't': return Literal("true", 4) && _b.boolean(true);
            case 'f': return Literal("false", 5) && _b.boolean(false);
            case 'n': return Literal("null", 4) && _b.null();
            default: return Number();
        }
    }

    const char* _p;
    const char* _end;
    DocumentBuilder& _b;
    std::string _text;
    const Json::string_t _noToken;
};

// The byte offset of the first '[' or '{' that opens level kMaxJsonDepth + 1,
// for the message; strings are skipped so brackets inside them do not count.
size_t TooDeepOffset(const std::string& text) {
    // Counts just as DocumentBuilder does, one level per bracket of either kind, so both agree on
    // the bracket at fault. It runs only after the builder has stopped for depth, so the text up
    // to that bracket is well-formed JSON.
    size_t depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonDepth) return i;
        } else if (c == ']' || c == '}') {
            // depth is unsigned; going below zero would wrap to a huge number and make the next
            // test succeed at once.
            if (depth > 0) --depth;
        }
    }
    // No bracket passed the limit; the caller then points at the end of the text.
    return text.size();
}

// Refuses what the reference syntax uses for itself: '/' parts the segments, '#' starts a class
// name, a leading '@' names a template and "." alone is a reference of its own. Names such as
// "a.b" or "a@b" pass, because only the whole name "." and a first '@' are special.
bool ValidObjectName(const std::string& s) {
    return !s.empty() && s != "." && s[0] != '@' && s.find('/') == std::string::npos &&
           s.find('#') == std::string::npos;
}

class Parser {
public:
    Parser(SceneData& data, const Problems& p) : _data(data), _p(p) {}

    void Document(const Json& root) {
        if (!root.is_object()) {
            _p.Add("", "a scene file holds one object, got " + Describe(root));
            _structureSound = false;
            return;
        }
        static const std::set<std::string> kKeys = {"uiReferenceResolution", "layers", "materials",
                                                    "templates", "objects"};
        CheckKeys(root, "", kKeys);
        // The order here is fixed whatever order the file uses: layer names must be known before
        // an object names a layer, and materials before a component names one. The template graph
        // comes last because it needs all templates and objects.
        if (root.contains("uiReferenceResolution")) Resolution(root["uiReferenceResolution"]);
        if (root.contains("layers")) Layers(root["layers"], "/layers");
        if (root.contains("materials")) Materials(root["materials"], "/materials");
        if (root.contains("templates")) List(root["templates"], "/templates", _data.templates);
        if (root.contains("objects")) List(root["objects"], "/objects", _data.objects);
        TemplateGraph();
    }

    // True does not mean faultless, only that the tree can be expanded and references looked up in
    // it; the error list tells whether anything was wrong.
    bool StructureSound() const { return _structureSound; }

private:
    // The object j's value under key (the first, should the file repeat it), or
    // null. A scene holds thousands of objects: the keys are told apart by
    // length first, with the key's length known here.
    template <size_t N>
    static const Json* Member(const Json& j, const char (&key)[N]) {
        for (const auto& entry : j.get_ref<const Json::object_t&>())
            if (entry.first.size() == N - 1 && std::memcmp(entry.first.data(), key, N - 1) == 0) return &entry.second;
        return nullptr;
    }
    void CheckKeys(const Json& j, const std::string& path, const std::set<std::string>& allowed) {
        for (auto it = j.begin(); it != j.end(); ++it)
            if (!allowed.count(it.key())) {
                std::string list;
                for (const std::string& k : allowed) list += (list.empty() ? "" : ", ") + k;
                _p.Add(JoinPath(path, it.key()),
                       "unknown key \"" + it.key() + "\" (expected one of " + list + ")");
            }
    }

    void Resolution(const Json& j) {
        const std::string path = "/uiReferenceResolution";
        // AsFloat gives nothing for a value that is not a number or too large, so testing it first
        // keeps the dereferences valid. On any fault the default of 720 by 1280 stays in place.
        if (j.is_array() && j.size() == 2 && AsFloat(j[0]) && AsFloat(j[1]) && *AsFloat(j[0]) > 0 &&
            *AsFloat(j[1]) > 0) {
            _data.uiReferenceResolution = {*AsFloat(j[0]), *AsFloat(j[1])};
            return;
        }
        // Separates numbers that are too large from other faults: [720, 1e39] gets the message
        // about size, as 1e39 exceeds what a float holds, while [720, 0] falls through to the
        // general one.
        if (j.is_array() && j.size() == 2 && ((j[0].is_number() && !AsFloat(j[0])) || (j[1].is_number() && !AsFloat(j[1])))) {
            _p.Add(path, TooLargeForFloat("\"uiReferenceResolution\""));
            return;
        }
        _p.Add(path, "expected [width, height] in pixels, both positive, got " + Describe(j));
    }

    std::optional<int> LayerNumber(const Json& j, const std::string& path) {
        if (j.is_number_integer()) {
            // -1 and 32 fail the range test, and 5000000000 fails in AsInt because it does not fit
            // an int; all three end in the message below. A value such as 3.0 is not a JSON
            // integer and gets the last message of this function instead.
            if (auto v = AsInt(j); v && *v >= 0 && *v <= 31) return *v;
            // The number as written: an unsigned one read as signed would print as negative.
            _p.Add(path, "layer " + j.dump() + " is out of range 0..31");
            return std::nullopt;
        }
        if (j.is_string()) {
            // Sees only the names read so far, so Layers() must have gone through "names" before
            // anything looks up a layer by name.
            for (const auto& [name, number] : _data.layerNames)
                if (name == j.get<std::string>()) return number;
            _p.Add(path, "unknown layer \"" + j.get<std::string>() + "\"");
            return std::nullopt;
        }
        _p.Add(path, "expected a layer number 0..31 or a layer name, got " + Describe(j));
        return std::nullopt;
    }

    void Layers(const Json& j, const std::string& path) {
        if (!j.is_object()) {
            _p.Add(path, "expected {\"names\": {...}, \"ignore\": [[a, b], ...]}, got " + Describe(j));
            return;
        }
        CheckKeys(j, path, {"names", "ignore"});
        if (j.contains("names")) {
            const Json& names = j["names"];
            const std::string np = JoinPath(path, "names");
            if (!names.is_object()) {
                _p.Add(np, "expected {\"LayerName\": number, ...}, got " + Describe(names));
            } else {
                for (auto it = names.begin(); it != names.end(); ++it) {
                    // LayerNumber would also accept a string that names an earlier entry, so {"A":
                    // 3, "B": "A"} would quietly make B layer 3. Only integers are let through to
                    // it.
                    if (!it.value().is_number_integer()) {
                        _p.Add(JoinPath(np, it.key()),
                               "expected a layer number 0..31, got " + Describe(it.value()));
                        continue;
                    }
                    if (auto n = LayerNumber(it.value(), JoinPath(np, it.key())))
                        _data.layerNames.emplace_back(it.key(), *n);
                }
            }
        }
        // Read after "names", so a pair may use the names defined in the same block.
        if (j.contains("ignore")) {
            const Json& ignore = j["ignore"];
            const std::string ip = JoinPath(path, "ignore");
            if (!ignore.is_array()) {
                _p.Add(ip, "expected a list of layer pairs [[a, b], ...], got " + Describe(ignore));
                return;
            }
            for (size_t i = 0; i < ignore.size(); ++i) {
                const std::string pp = JoinPath(ip, i);
                if (!ignore[i].is_array() || ignore[i].size() != 2) {
                    _p.Add(pp, "expected a layer pair [a, b], got " + Describe(ignore[i]));
                    continue;
                }
                // Both ends are read before either is tested, so a pair with two bad layers gives
                // two messages. The pair is kept only when both are good.
                auto a = LayerNumber(ignore[i][0], JoinPath(pp, size_t{0}));
                auto b = LayerNumber(ignore[i][1], JoinPath(pp, size_t{1}));
                if (a && b) _data.ignoredLayerPairs.emplace_back(*a, *b);
            }
        }
    }

    void Materials(const Json& j, const std::string& path) {
        if (!j.is_object()) {
            _p.Add(path, "expected {\"MaterialName\": colour, ...}, got " + Describe(j));
            return;
        }
        // A made-up field of kind Color lets materials use the same colour reader as behaviour
        // fields. The std::get below relies on that reader returning a Color for this kind; it
        // would throw for any other alternative.
        FieldInfo colour;
        colour.kind = FieldKind::Color;
        for (auto it = j.begin(); it != j.end(); ++it) {
            colour.name = it.key();
            auto v = ReadFieldValue(colour, it.value(), JoinPath(path, it.key()), _p);
            if (v) _data.materials.emplace_back(it.key(), std::get<Color>(*v));
        }
    }

    void List(const Json& j, const std::string& path, std::vector<ObjectDesc>& out) {
        if (!j.is_array()) {
            _p.Add(path, "expected a list of objects, got " + Describe(j));
            _structureSound = false;
            return;
        }
        out.reserve(out.size() + j.size());
        for (size_t i = 0; i < j.size(); ++i) out.push_back(Object(j[i], JoinPath(path, i)));
    }

    ObjectDesc Object(const Json& j, const std::string& path) {
        ObjectDesc d;
        d.path = path;
        if (!j.is_object()) {
            _p.Add(path, "expected an object, got " + Describe(j));
            _structureSound = false;
            return d;
        }
        // Each key looked up once: a scene holds thousands of objects.
        const Json* const tmpl = Member(j, "template");
        const bool placement = tmpl != nullptr;
        static const std::set<std::string> kObjectKeys = {
            "name", "tag", "layer", "active", "position", "rotation", "scale", "components", "children"};
        static const std::set<std::string> kPlacementKeys = [] {
            auto k = kObjectKeys;
            k.insert("template");
            return k;
        }();
        CheckKeys(j, path, placement ? kPlacementKeys : kObjectKeys);
        if (placement) {
            const Json& t = *tmpl;
            if (t.is_string() && !t.get<std::string>().empty()) {
                d.templateName = t.get<std::string>();
            } else {
                _p.Add(JoinPath(path, "template"), "expected a template name, got " + Describe(t));
                _structureSound = false;
            }
        }
        if (const Json* name = Member(j, "name")) {
            const Json& n = *name;
            if (n.is_string() && ValidObjectName(n.get<std::string>())) {
                d.name = n.get<std::string>();
            } else {
                _p.Add(JoinPath(path, "name"),
                       n.is_string()
                           ? "object name \"" + n.get<std::string>() +
                                 "\" is not usable in paths (empty, \".\", starts with '@', or holds '/' "
                                 "or '#')"
                           : "expected a name, got " + Describe(n));
                _structureSound = false;
            }
        } else if (!placement) {
            _p.Add(path, "an object needs a \"name\"");
            _structureSound = false;
        }
        if (const Json* tag = Member(j, "tag")) {
            if (tag->is_string())
                d.tag = tag->get<std::string>();
            else
                _p.Add(JoinPath(path, "tag"), "expected a tag text, got " + Describe(*tag));
        }
        if (const Json* layer = Member(j, "layer")) d.layer = LayerNumber(*layer, JoinPath(path, "layer"));
        if (const Json* active = Member(j, "active")) {
            if (active->is_boolean())
                d.active = active->get<bool>();
            else
                _p.Add(JoinPath(path, "active"), "expected true or false, got " + Describe(*active));
        }
        if (const Json* position = Member(j, "position"))
            d.position = ReadVec3(*position, JoinPath(path, "position"), "\"position\"", _p);
        if (const Json* rotation = Member(j, "rotation"))
            d.rotation = ReadQuat(*rotation, JoinPath(path, "rotation"), "\"rotation\"", _p);
        if (const Json* scale = Member(j, "scale")) {
            const Json& s = *scale;
            if (s.is_number()) {
                if (auto v = AsFloat(s))
                    d.scale = Vec3::One() * *v;
                else
                    _p.Add(JoinPath(path, "scale"), TooLargeForFloat("\"scale\""));
            } else
                d.scale = ReadVec3(s, JoinPath(path, "scale"), "\"scale\" (a number or [x, y, z])", _p);
        }
        if (const Json* components = Member(j, "components")) {
            const Json& cs = *components;
            const std::string cp = JoinPath(path, "components");
            if (!cs.is_array()) {
                _p.Add(cp, "expected a list of components, got " + Describe(cs));
            } else {
                d.components.reserve(cs.size());
                for (size_t i = 0; i < cs.size(); ++i)
                    if (auto c = Component(cs[i], JoinPath(cp, i))) d.components.push_back(std::move(*c));
            }
        }
        if (const Json* children = Member(j, "children")) List(*children, JoinPath(path, "children"), d.children);
        return d;
    }

    std::optional<ComponentDesc> Component(const Json& j, const std::string& path) {
        if (!j.is_object()) {
            _p.Add(path, "expected a component {\"type\": ..., \"fields\": {...}}, got " + Describe(j));
            return std::nullopt;
        }
        static const std::set<std::string> kComponentKeys = {"type", "enabled", "fields"};
        CheckKeys(j, path, kComponentKeys);
        ComponentDesc c;
        c.path = path;
        const Json* type = Member(j, "type");
        if (!type || !type->is_string()) {
            _p.Add(path, "a component needs a \"type\" (its class name)");
            return std::nullopt;
        }
        c.type = type->get<std::string>();
        c.engine = FindEngineType(c.type);
        if (!c.engine) c.cls = Registry::Instance().Find(c.type);
        if (!c.engine && !c.cls) {
            _p.Add(JoinPath(path, "type"), "unknown class \"" + c.type + "\"");
            return std::nullopt;
        }
        if (const Json* enabled = Member(j, "enabled")) {
            if (enabled->is_boolean())
                c.enabled = enabled->get<bool>();
            else
                _p.Add(JoinPath(path, "enabled"), "expected true or false, got " + Describe(*enabled));
        }
        const Json* fields = Member(j, "fields");
        if (!fields) return c;
        const Json& fs = *fields;
        const std::string fp = JoinPath(path, "fields");
        if (!fs.is_object()) {
            _p.Add(fp, "expected {\"FieldName\": value, ...}, got " + Describe(fs));
            return c;
        }
        // Fields are applied in declaration order whatever order the file uses,
        // so that a later field may rely on an earlier one (a slider's value on its range).
        std::vector<std::pair<size_t, Assignment>> ordered;
        ordered.reserve(fs.size());
        for (auto it = fs.begin(); it != fs.end(); ++it) {
            const std::string kp = JoinPath(fp, it.key());
            if (c.engine) {
                const EngineField* f = c.engine->Find(it.key());
                if (!f) {
                    _p.Add(kp, "unknown field \"" + it.key() + "\" of class \"" + c.type + "\"");
                    continue;
                }
                if (auto v = ReadEngineValue(*f, it.value(), kp, _data.materials, _p))
                    ordered.emplace_back(f - c.engine->fields.data(),
                                         Assignment{nullptr, f, std::move(*v), kp});
            } else {
                const FieldInfo* f = c.cls->Find(it.key());
                if (!f) {
                    _p.Add(kp, "unknown field \"" + it.key() + "\" of class \"" + c.type + "\"");
                    continue;
                }
                if (auto v = ReadFieldValue(*f, it.value(), kp, _p))
                    ordered.emplace_back(f - c.cls->fields.data(), Assignment{f, nullptr, std::move(*v), kp});
            }
        }
        // A component sets a handful of fields, mostly in declaration order already:
        // an insertion sort keeps equal ones in file order and needs no buffer.
        for (size_t i = 1; i < ordered.size(); ++i)
            for (size_t k = i; k > 0 && ordered[k].first < ordered[k - 1].first; --k) std::swap(ordered[k], ordered[k - 1]);
        c.fields.reserve(ordered.size());
        for (auto& [index, a] : ordered) c.fields.push_back(std::move(a));
        return c;
    }

    // Template names, unknown templates, cycles; and an order in which every
    // template comes after those it places.
    void TemplateGraph() {
        // Maps a template's name to its position in _data.templates. Both the walk below and
        // Size() use it to follow placements.
        std::map<std::string, size_t> index;
        for (size_t i = 0; i < _data.templates.size(); ++i) {
            const ObjectDesc& t = _data.templates[i];
            // Without its own name this template would share the name of the one it places, and
            // "@name" could mean either.
            if (t.IsPlacement() && !t.name) {
                _p.Add(t.path, "a template that places template \"" + t.templateName +
                                   "\" needs a \"name\" of its own");
                _structureSound = false;
                continue;
            }
            if (!t.name) continue;  // already reported
            // emplace leaves an existing entry alone, so the first definition keeps the name and
            // placements are followed to that one.
            if (!index.emplace(*t.name, i).second) {
                _p.Add(JoinPath(t.path, "name"), "template \"" + *t.name + "\" is defined twice");
                _structureSound = false;
            }
        }
        // Unknown templates anywhere.
        std::function<void(const ObjectDesc&)> checkKnown = [&](const ObjectDesc& d) {
            if (d.IsPlacement() && !index.count(d.templateName)) {
                _p.Add(JoinPath(d.path, "template"), "unknown template \"" + d.templateName + "\"");
                _structureSound = false;
            }
            for (const ObjectDesc& c : d.children) checkKnown(c);
        };
        for (const ObjectDesc& t : _data.templates) checkKnown(t);
        for (const ObjectDesc& o : _data.objects) checkKnown(o);

        // Depth-first over "places" edges; grey nodes on the stack reveal a cycle.
        std::vector<int> state(_data.templates.size(), 0);  // 0 new, 1 on stack, 2 done
        std::vector<std::string> stack;
        // Visits the templates that this one places before adding it to templateOrder. With A, B
        // and C at 0, 1 and 2, where A places B and B places C, the order becomes 2, 1, 0.
        std::function<void(size_t)> visit = [&](size_t i) {
            state[i] = 1;
            stack.push_back(SceneData::TemplateName(_data.templates[i]));
            std::function<void(const ObjectDesc&)> edges = [&](const ObjectDesc& d) {
                if (d.IsPlacement()) {
                    auto it = index.find(d.templateName);
                    if (it != index.end()) {
                        // Reaching a template still on the stack closes a loop. If A places B and
                        // B places A, the stack holds A, B and the message reads "A -> B -> A".
                        // The edge is reported and not followed, which ends the recursion.
                        if (state[it->second] == 1) {
                            std::string cycle;
                            auto from = std::find(stack.begin(), stack.end(), d.templateName);
                            for (auto s = from; s != stack.end(); ++s) cycle += *s + " -> ";
                            _p.Add(JoinPath(d.path, "template"), "template \"" + d.templateName +
                                                                     "\" places itself (" + cycle +
                                                                     d.templateName + ")");
                            _structureSound = false;
                        } else if (state[it->second] == 0) {
                            visit(it->second);
                        }
                    }
                }
                // Placements can sit at any level of a template, so children are searched as well
                // as the root.
                for (const ObjectDesc& c : d.children) edges(c);
            };
            edges(_data.templates[i]);
            stack.pop_back();
            state[i] = 2;
            _data.templateOrder.push_back(i);
        };
        // Nameless templates are skipped and missing from templateOrder; they have already been
        // reported and have cleared _structureSound.
        for (size_t i = 0; i < _data.templates.size(); ++i)
            if (state[i] == 0 && (_data.templates[i].name)) visit(i);
        // Measure() looks names up with at(), which throws for an unknown one, and needs the
        // extents of placed templates to be ready. Both hold only when there are no unknown names
        // and no cycles.
        if (_structureSound) Size(index);
    }

    // What the object tree becomes once every placement is a copy of its
    // template: refused when it would hold more objects, nest deeper, or chain
    // templates further than the limits, before anything is expanded. A few
    // kilobytes of templates that place each other can otherwise describe
    // billions of objects.
    struct Extent {
        uint64_t objects = 0;  // saturates at kObjectCountCap
        size_t depth = 0;    // object levels, the root included
        size_t chain = 0;    // templates a placement goes through, innermost included
    };
    // Counts stay exact far past the limit, so a refusal can say how far over
    // the scene is, and saturate long before they could overflow (64 bits in
    // every build, the browser's 32-bit one too).
    static constexpr uint64_t kObjectCountCap = uint64_t{1} << 50;
    static uint64_t Saturating(uint64_t a, uint64_t b) { return std::min(a + b, kObjectCountCap); }
    static std::string Count(uint64_t n) {
        return n >= kObjectCountCap ? "more than " + std::to_string(kObjectCountCap - 1) : std::to_string(n);
    }

    // Works from the extents already computed for templates, so a placement costs one lookup
    // however large its template is. Take a template with a root and two children, {3, 2, 0}: a
    // placement of it with one plain child of its own measures 4 objects, depth 2, chain 1.
    Extent Measure(const ObjectDesc& d, const std::map<std::string, size_t>& index,
                   const std::vector<Extent>& templates) {
        Extent e{1, 1, 0};
        // The comma keeps both assignments under the if: the placement starts from its template's
        // extent and adds one link to the chain.
        if (d.IsPlacement()) e = templates[index.at(d.templateName)], e.chain += 1;
        for (const ObjectDesc& c : d.children) {
            Extent ce = Measure(c, index, templates);
            // Children written on a placement are counted on top of what the template brings.
            e.objects = Saturating(e.objects, ce.objects);
            e.depth = std::max(e.depth, ce.depth + 1);
            e.chain = std::max(e.chain, ce.chain);
        }
        return e;
    }

    void Size(const std::map<std::string, size_t>& index) {
        std::vector<Extent> templates(_data.templates.size());
        uint64_t total = 0;
        size_t largest = 0;
        auto check = [&](const ObjectDesc& d, const Extent& e) {
            if (e.chain > kMaxTemplateChain) {
                _p.Add(d.path, "templates placed inside templates go " + std::to_string(e.chain) +
                                   " deep here (at most " + std::to_string(kMaxTemplateChain) + ")");
                _structureSound = false;
            } else if (e.depth > kMaxObjectDepth) {
                _p.Add(d.path, "objects nest " + std::to_string(e.depth) + " levels deep here once templates are placed (at most " +
                                   std::to_string(kMaxObjectDepth) + ")");
                _structureSound = false;
            }
            total = Saturating(total, e.objects);
        };
        // templateOrder puts every template after those it places.
        for (size_t i : _data.templateOrder) {
            templates[i] = Measure(_data.templates[i], index, templates);
            check(_data.templates[i], templates[i]);
            if (templates[i].objects >= templates[largest].objects) largest = i;
        }
        for (const ObjectDesc& o : _data.objects) check(o, Measure(o, index, templates));
        if (total > kMaxSceneObjects) {
            std::string why = "the scene makes " + Count(total) + " objects once its templates are placed (at most " +
                              std::to_string(kMaxSceneObjects);
            // A template is named only when it is over the limit by itself; a
            // small one placed many times is not to blame more than the rest.
            if (!templates.empty() && templates[largest].objects > kMaxSceneObjects)
                why += "; template \"" + SceneData::TemplateName(_data.templates[largest]) + "\" alone makes " +
                       Count(templates[largest].objects);
            _p.Add("", why + ")");
            _structureSound = false;
        }
    }

    SceneData& _data;
    const Problems& _p;
    bool _structureSound = true;
};

// The search starts one before offset, so a newline at offset itself belongs to the line it ends.
// In "ab\ncd" offset 4 finds the newline at 2 and returns 3, which makes the d column 2.
size_t LineStart(const std::string& text, size_t offset) {
    size_t nl = text.rfind('\n', offset == 0 ? 0 : offset - 1);
    return nl == std::string::npos ? 0 : nl + 1;
}

}  // namespace

std::shared_ptr<SceneData> ParseSceneJson(const std::string& text, const std::string& fileLabel,
                                          std::vector<std::string>& errors, bool& structureSound, bool libraryOnly) {
    auto data = std::make_shared<SceneData>();
    data->file = fileLabel;
    Problems p{fileLabel, &errors};
    structureSound = false;

    // The library counts bytes; editors count lines and columns.
    auto at = [&](size_t offset) {
        offset = std::min(offset, text.size());
        size_t line = 1 + static_cast<size_t>(std::count(text.begin(), text.begin() + offset, '\n'));
        size_t col = offset - LineStart(text, offset) + 1;
        return fileLabel + ":" + std::to_string(line) + ":" + std::to_string(col) + ": ";
    };

    Json root;
    if (!libraryOnly) {
        // The quick reader first; its findings (duplicate keys) count only if it read the whole file.
        std::vector<std::string> quickErrors;
        const Problems quickProblems{fileLabel, &quickErrors};
        DocumentBuilder quick(root, quickProblems);
        if (QuickReader(text, quick).Read() && !quick.TooDeep()) {
            errors.insert(errors.end(), std::make_move_iterator(quickErrors.begin()),
                          std::make_move_iterator(quickErrors.end()));
            Parser parser(*data, p);
            parser.Document(root);
            structureSound = parser.StructureSound();
            return data;
        }
        root = Json();
    }
    DocumentBuilder builder(root, p);
    bool parsed = false;
    try {
        parsed = Json::sax_parse(text, &builder, nlohmann::detail::input_format_t::json, true, false);
    } catch (const std::exception& e) {
        // The reader reports through parse_error; anything else (memory) still names the file.
        errors.push_back(fileLabel + ": cannot read the scene (" + std::string(e.what()) + ")");
        return nullptr;
    }
    if (builder.TooDeep()) {
        errors.push_back(at(TooDeepOffset(text)) + "lists and objects nest more than " +
                         std::to_string(kMaxJsonDepth) + " levels deep");
        return nullptr;
    }
    if (auto error = builder.Error()) {
        auto [position, reason] = *error;
        // "[json.exception.parse_error.101] parse error at line 1, column 2: why" → "why".
        if (reason.rfind("[json.exception", 0) == 0)
            if (auto close = reason.find("] "); close != std::string::npos) reason = reason.substr(close + 2);
        if (reason.rfind("parse error", 0) == 0)
            if (auto colon = reason.find(": "); colon != std::string::npos) reason = reason.substr(colon + 2);
        if (reason.rfind("number overflow", 0) == 0) reason += " (too large for a number)";
        errors.push_back(at(position) + reason);
        return nullptr;
    }
    if (!parsed) {
        errors.push_back(fileLabel + ": cannot read the scene");
        return nullptr;
    }

    Parser parser(*data, p);
    parser.Document(root);
    structureSound = parser.StructureSound();
    return data;
}

}  // namespace scene_data

// Compares only names that templates give themselves, and returns null when none matches. The
// pointer leads into the templates vector, so it is good only while that vector is left unchanged.
const scene_data::ObjectDesc* SceneData::FindTemplate(const std::string& name) const {
    for (const scene_data::ObjectDesc& t : templates)
        if (t.name && *t.name == name) return &t;
    return nullptr;
}
