/*
 * Turns a font file into a packed distance-field atlas plus per-em glyph metrics, and measures
 * text against them. Load does all the baking and must succeed first; until then the glyph table
 * is empty and lookups find nothing. Measuring decodes UTF-8, finds each glyph by binary search,
 * adds kerning from the retained font data and multiplies by the font size only at the end.
 */
#include "render/Font.h"

#include <algorithm>
#include <cstdio>

// The rasteriser is this file's own (static): the tuning panel links Dear
// ImGui's copy of it, which is another version with other struct layouts.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace {

constexpr float kBakeSize = 44.0f;  // atlas texels per em
constexpr int kPadding = 7;         // texels of distance field around each glyph
constexpr int kAtlasWidth = 1024;

// Printable ASCII and the few extra signs the game's texts use.
std::vector<uint32_t> Codepoints() {
    std::vector<uint32_t> cps;
    for (uint32_t c = 32; c < 127; ++c) cps.push_back(c);
    for (uint32_t c : {0xB0u, 0xB7u, 0xD7u, 0xE9u, 0x2014u, 0x2019u, 0x2022u, 0x2026u, 0x2191u, 0x2605u})
        cps.push_back(c);
    return cps;
}

bool ReadFile(const std::string& path, std::vector<uint8_t>& out) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::fseek(f, 0, SEEK_END);
    long size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    // An empty file and a failed ftell (-1) are both rejected here, before the size is used for
    // the resize.
    bool ok = size > 0;
    if (ok) {
        out.resize(static_cast<size_t>(size));
        ok = std::fread(out.data(), 1, out.size(), f) == out.size();
    }
    std::fclose(f);
    return ok;
}

}  // namespace

Font::Font() = default;
Font::~Font() {
    delete static_cast<stbtt_fontinfo*>(_info);
}

bool Font::Load(const std::string& path, std::string& error) {
    // Emptied first so that a failed load leaves Loaded() false. With no glyphs to find, nothing
    // reaches Kern while _info may refer to replaced file bytes.
    _glyphs.clear();
    if (!ReadFile(path, _file)) {
        error = "cannot read the font " + path + " (it comes with the Debian package fonts-dejavu-core)";
        return false;
    }
    auto* info = new stbtt_fontinfo;
    delete static_cast<stbtt_fontinfo*>(_info);
    // Stored before the checks below, so the early return does not leak it. stb_truetype keeps a
    // pointer into _file rather than a copy, so those bytes must stay unchanged as long as kerning
    // is used.
    _info = info;
    // stb_truetype trusts its input, so only a file that starts like a font is handed to it.
    const int offset = _file.size() >= 12 ? stbtt_GetFontOffsetForIndex(_file.data(), 0) : -1;
    if (offset < 0 || !stbtt_InitFont(info, _file.data(), offset)) {
        error = "the font " + path + " is not a TrueType font";
        return false;
    }
    const float scale = stbtt_ScaleForMappingEmToPixels(info, kBakeSize);
    // scale is texels per font unit; dividing by the bake size leaves ems per font unit, which
    // makes the stored metrics independent of the atlas resolution.
    _emScale = scale / kBakeSize;
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(info, &ascent, &descent, &gap);
    // The descent is negative below the baseline, so subtracting it adds to the height.
    _lineHeight = static_cast<float>(ascent - descent + gap) * _emScale;
    int bx0, by0, bx1, by1;
    if (stbtt_GetCodepointBox(info, 'H', &bx0, &by0, &bx1, &by1))
        _capHeight = static_cast<float>(by1) * _emScale;

    struct Baked {
        unsigned char* pixels;
        int w, h, x, y;
    };
    std::vector<Baked> baked;
    std::vector<Glyph> glyphs;
    int penX = 1, penY = 1, rowHeight = 0;
    for (uint32_t cp : Codepoints()) {
        int index = stbtt_FindGlyphIndex(info, static_cast<int>(cp));
        // Index 0 is the font's missing-glyph box. Such characters are left out so that lookups
        // fall back to '?', but the space is kept for its advance.
        if (index == 0 && cp != ' ') continue;
        Glyph g;
        g.codepoint = cp;
        g.index = index;
        int advance = 0, bearing = 0;
        stbtt_GetGlyphHMetrics(info, index, &advance, &bearing);
        g.advance = static_cast<float>(advance) * _emScale;
        int w = 0, h = 0, xoff = 0, yoff = 0;
        // The edge value is 128 and drops by 128 / 7, about 18.3, per texel, so the field reaches
        // 0 just as the 7 texels of padding run out.
        unsigned char* px =
            stbtt_GetGlyphSDF(info, scale, index, kPadding, 128, 128.0f / kPadding, &w, &h, &xoff, &yoff);
        if (px && w > 0 && h > 0) {
            // Glyphs fill rows from left to right; a new row starts below the tallest glyph of the
            // last one. The spare texel between neighbours keeps filtered sampling from picking up
            // the next glyph.
            if (penX + w + 1 > kAtlasWidth) {
                penX = 1;
                penY += rowHeight + 1;
                rowHeight = 0;
            }
            baked.push_back({px, w, h, penX, penY});
            g.visible = true;
            g.x0 = static_cast<float>(xoff) / kBakeSize;
            g.x1 = static_cast<float>(xoff + w) / kBakeSize;
            // stb_truetype counts y downward from the baseline, so the sign flips. With yoff -33
            // and h 44, y1 is 0.75 and y0 is -0.25: a quarter em hangs below the baseline.
            g.y1 = static_cast<float>(-yoff) / kBakeSize;
            g.y0 = static_cast<float>(-(yoff + h)) / kBakeSize;
            // uv filled once the atlas height is known
            g.u0 = static_cast<float>(penX);
            g.v0 = static_cast<float>(penY);
            g.u1 = static_cast<float>(penX + w);
            g.v1 = static_cast<float>(penY + h);
            penX += w + 1;
            rowHeight = std::max(rowHeight, h);
        } else if (px) {
            stbtt_FreeSDF(px, nullptr);
        }
        glyphs.push_back(g);
    }
    // Rounded up to a power of two that holds the last row and its border.
    int height = 1;
    while (height < penY + rowHeight + 1) height *= 2;
    _atlasWidth = kAtlasWidth;
    _atlasHeight = height;
    _atlas.assign(static_cast<size_t>(_atlasWidth) * _atlasHeight, 0);
    for (const Baked& b : baked) {
        for (int row = 0; row < b.h; ++row)
            std::copy_n(b.pixels + row * b.w, b.w, _atlas.begin() + (b.y + row) * _atlasWidth + b.x);
        stbtt_FreeSDF(b.pixels, nullptr);
    }
    for (Glyph& g : glyphs) {
        if (!g.visible) continue;
        g.u0 /= static_cast<float>(_atlasWidth);
        g.u1 /= static_cast<float>(_atlasWidth);
        g.v0 /= static_cast<float>(_atlasHeight);
        g.v1 /= static_cast<float>(_atlasHeight);
    }
    std::sort(glyphs.begin(), glyphs.end(),
              [](const Glyph& a, const Glyph& b) { return a.codepoint < b.codepoint; });
    // Published last, since a non-empty table is what marks the font as loaded. It must be sorted
    // by now for the binary search in Find.
    _glyphs = std::move(glyphs);
    _distanceScale = 128.0f / kPadding;
    _bakeSize = kBakeSize;
    return true;
}

const Font::Glyph* Font::Find(uint32_t codepoint) const {
    auto it = std::lower_bound(_glyphs.begin(), _glyphs.end(), codepoint,
                               [](const Glyph& g, uint32_t c) { return g.codepoint < c; });
    return it != _glyphs.end() && it->codepoint == codepoint ? &*it : nullptr;
}

float Font::Kern(const Glyph& a, const Glyph& b) const {
    return static_cast<float>(
               stbtt_GetGlyphKernAdvance(static_cast<const stbtt_fontinfo*>(_info), a.index, b.index)) *
           _emScale;
}

// Decodes one UTF-8 character and moves i past it. The lead byte gives the number of continuation
// bytes, each adding six bits: C3 A9 gives 3, then (3 << 6) | 0x29 = 0xE9. The caller must ensure
// i < s.size(). Bad input advances by one byte only, so loops always progress and the following
// bytes get their own chance to decode.
uint32_t Font::NextCodepoint(std::string_view s, size_t& i) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = byte(i);
    if (c < 0x80) {
        ++i;
        return c;
    }
    int extra = (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra < 0 || i + extra >= s.size()) {
        ++i;  // a stray or truncated sequence shows as '?'
        return '?';
    }
    uint32_t cp = c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        unsigned char cont = byte(i + k);
        if ((cont & 0xC0) != 0x80) {
            ++i;
            return '?';
        }
        cp = (cp << 6) | (cont & 0x3F);
    }
    i += extra + 1;
    return cp;
}

float Font::LineWidth(std::string_view line) const {
    float w = 0;
    const Glyph* prev = nullptr;
    for (size_t i = 0; i < line.size();) {
        const Glyph* g = Find(NextCodepoint(line, i));
        if (!g) g = Find('?');
        // Without even a '?' the character takes no room, and prev stays, so kerning joins its
        // neighbours.
        if (!g) continue;
        if (prev) w += Kern(*prev, *g);
        w += g->advance;
        prev = g;
    }
    return w;
}

int Font::LineCount(std::string_view text) const {
    return 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

float Font::AlignOffset(TextAlign align, float width) {
    switch (align) {
        case TextAlign::Left:
            return 0;
        case TextAlign::Right:
            return -width;
        case TextAlign::Center:
            break;
    }
    return -width * 0.5f;
}

float Font::MeasureWidth(std::string_view text, float fontSize) const {
    float widest = 0;
    size_t start = 0;
    // The <= lets a trailing newline yield a last empty line, matching LineCount: "a\n" is two
    // lines. The loop ends because start becomes size + 1 after the last line.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        widest = std::max(widest, LineWidth(text.substr(start, end - start)));
        start = end + 1;
    }
    return widest * fontSize;
}

float Font::GlyphPadding() const {
    return static_cast<float>(kPadding);
}
