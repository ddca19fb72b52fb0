// Reads scene text both ways, with the quick reader and with the JSON library
// alone, and compares everything the parser made of it (the scene suites'
// QuickReaderTest and the game's own scene in the level suite).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "platform/SceneLoaderData.h"

namespace scene_read {

using scene_data::ObjectDesc;

// Hexadecimal notation is exact, so floats that differ only in their last bit give different text.
// It also keeps the sign of zero: -0.0 prints as -0x0p+0 and 0.0 as 0x0p+0, though == calls them
// equal.
inline std::string Bits(float f) {
    char b[32];
    std::snprintf(b, sizeof b, "%a", static_cast<double>(f));
    return b;
}

// Everything the parser made of a scene, as text.
struct Fingerprint {
    std::ostringstream out;
    // The variant's index goes first so that the type shows even when the contents look alike. An
    // int 3 and a float 3, or two empty lists of different kinds, get different text.
    void Value(const scene_data::Value& v) {
        out << "#" << v.index() << "=";
        if (auto* b = std::get_if<bool>(&v)) out << *b;
        else if (auto* i = std::get_if<int>(&v)) out << *i;
        else if (auto* f = std::get_if<float>(&v)) out << Bits(*f);
        else if (auto* s = std::get_if<std::string>(&v)) out << "\"" << *s << "\"";
        else if (auto* v3 = std::get_if<Vec3>(&v)) out << Bits(v3->x) << "," << Bits(v3->y) << "," << Bits(v3->z);
        else if (auto* q = std::get_if<Quat>(&v))
            out << Bits(q->x) << "," << Bits(q->y) << "," << Bits(q->z) << "," << Bits(q->w);
        else if (auto* c = std::get_if<Color>(&v)) out << Bits(c->r) << "," << Bits(c->g) << "," << Bits(c->b) << "," << Bits(c->a);
        else if (auto* r = std::get_if<scene_data::RefSpec>(&v)) out << r->text;
        else if (auto* rs = std::get_if<std::vector<scene_data::RefSpec>>(&v))
            for (const auto& r2 : *rs) out << r2.text << ";";
        else if (auto* recs = std::get_if<std::vector<scene_data::RecordValue>>(&v))
            for (const auto& rec : *recs) {
                out << "{";
                // This closes a recursion: Assignment calls Value again, so records nested in
                // records are written to their full depth, with the braces marking where each one
                // ends.
                for (const auto& a : rec.fields) Assignment(a);
                out << "}";
            }
        else if (auto* curve = std::get_if<AngleCurve>(&v))
            for (const auto& k : curve->keys) out << Bits(k.time) << ":" << Bits(k.value) << ";";
        else if (auto* numbers = std::get_if<scene_data::NamedNumbers>(&v))
            for (const auto& [name, n] : *numbers) out << name << ":" << Bits(n) << ";";
        else if (auto* ints = std::get_if<scene_data::NamedInts>(&v))
            for (const auto& [name, n] : *ints) out << name << ":" << n << ";";
    }
    void Assignment(const scene_data::Assignment& a) {
        out << " " << a.path;
        Value(a.value);
    }
    // Writes the object, then its components, then its children by recursion, in stored order, so
    // a change of order changes the text. An unset name or tag prints "-", an unset layer -1 and
    // an unset active flag 0.
    void Object(const ObjectDesc& d) {
        out << "\n" << d.path << " [" << d.templateName << "] " << d.name.value_or("-") << " " << d.tag.value_or("-")
            << " " << d.layer.value_or(-1) << " " << d.active.value_or(false);
        // The transform parts are written only when set, each behind its own letter, so a position
        // left out differs from one given as [0, 0, 0].
        if (d.position) out << " p" << Bits(d.position->x) << "," << Bits(d.position->y) << "," << Bits(d.position->z);
        if (d.rotation) out << " r" << Bits(d.rotation->x) << "," << Bits(d.rotation->w);
        if (d.scale) out << " s" << Bits(d.scale->x);
        for (const auto& c : d.components) {
            out << "\n  " << c.path << " " << c.type << " " << c.enabled.value_or(true);
            for (const auto& a : c.fields) Assignment(a);
        }
        for (const auto& child : d.children) Object(child);
    }
    // Null data becomes "(none)", so two failed reads match and a failed read never matches a
    // successful one, whose text starts with a number.
    static std::string Of(const SceneData* data) {
        if (!data) return "(none)";
        Fingerprint f;
        f.out << Bits(data->uiReferenceResolution.x) << " " << data->layerNames.size() << " "
              << data->ignoredLayerPairs.size();
        for (const auto& [name, c] : data->materials) f.out << " " << name << "=" << Bits(c.r);
        for (const auto& t : data->templates) f.Object(t);
        for (const auto& o : data->objects) f.Object(o);
        // The order is written index by index, so the same templates sorted differently show up as
        // a difference.
        for (size_t i : data->templateOrder) f.out << " " << i;
        return f.out.str();
    }
};

struct Read {
    std::vector<std::string> errors;
    bool sound = false;
    std::string fingerprint;
};
// The parsed data is released when this returns. The fingerprint is taken as text before that, so
// a Read can be kept and compared afterwards.
inline Read ReadWith(const std::string& text, bool libraryOnly) {
    Read r;
    auto data = scene_data::ParseSceneJson(text, "s.json", r.errors, r.sound, libraryOnly);
    r.fingerprint = Fingerprint::Of(data.get());
    return r;
}

// These are EXPECT checks, not ASSERT, so one failure still shows whether the other two parts
// agree. Errors must match in wording, number and order.
inline void ExpectSameBothWays(const std::string& text) {
    const Read quick = ReadWith(text, false);
    const Read library = ReadWith(text, true);
    EXPECT_EQ(quick.errors, library.errors);
    EXPECT_EQ(quick.sound, library.sound);
    EXPECT_EQ(quick.fingerprint, library.fingerprint);
}

}  // namespace scene_read
