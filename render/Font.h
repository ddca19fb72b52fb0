// The game's one typeface, DejaVu Sans Bold, baked at start-up into a
// signed-distance atlas with stb_truetype so that labels of any size and their
// outlines stay sharp. Layout works in the label's own units: a font size is
// the em height in those units. Laying out text allocates nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/Math.h"
#include "platform/Ui.h"

// DejaVu Sans Bold from the Debian package fonts-dejavu-core.
constexpr const char* kDefaultFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

struct GlyphQuad {
    // Corners in layout units, y up, relative to the label's anchor.
    float x0, y0, x1, y1;
    // Atlas coordinates (0..1), v down.
    float u0, v0, u1, v1;
};

class Font {
public:
    Font();
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Loads and bakes the font file. On failure returns false and says why in
    // error (a missing file names the package that provides it).
    bool Load(const std::string& path, std::string& error);
    bool Loaded() const { return !_glyphs.empty(); }

    // The single-channel distance atlas: 128 on the glyph edge, falling by
    // DistanceScale() per atlas texel outward.
    const std::vector<uint8_t>& Atlas() const { return _atlas; }
    int AtlasWidth() const { return _atlasWidth; }
    int AtlasHeight() const { return _atlasHeight; }
    // How many distance steps (of 255) one atlas texel spans; the shader uses it for outlines.
    float DistanceScale() const { return _distanceScale; }
    // Atlas texels per em: the size the glyphs were baked at.
    float BakeSize() const { return _bakeSize; }
    // Atlas texels of distance field around each glyph's ink: a glyph quad is
    // this much larger than the letter on every side.
    float GlyphPadding() const;

    // Width of the widest line of text at a font size.
    float MeasureWidth(std::string_view text, float fontSize) const;
    float LineHeight(float fontSize) const { return _lineHeight * fontSize; }
    float CapHeight(float fontSize) const { return _capHeight * fontSize; }

    // Lays text out around an anchor: lines split at '\n', each aligned on the
    // anchor (centred, starting at it, or ending at it), the block centred
    // vertically on the caps. Calls emit(const GlyphQuad&) for every visible glyph.
    template <class Emit>
    void Layout(std::string_view text, float fontSize, TextAlign align, Emit&& emit) const;

private:
    struct Glyph {
        uint32_t codepoint = 0;
        int index = 0;                         // glyph index in the font, for kerning
        float advance = 0;                     // per em
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // box per em, y up, relative to the pen
        float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
        bool visible = false;
    };
    const Glyph* Find(uint32_t codepoint) const;
    float Kern(const Glyph& a, const Glyph& b) const;
    float LineWidth(std::string_view line) const;  // per em
    int LineCount(std::string_view text) const;
    static uint32_t NextCodepoint(std::string_view text, size_t& i);
    static float AlignOffset(TextAlign align, float width);

    std::vector<uint8_t> _file;
    void* _info = nullptr;       // stbtt_fontinfo, kept for kerning
    float _emScale = 0;          // font units to ems
    std::vector<Glyph> _glyphs;  // sorted by codepoint
    std::vector<uint8_t> _atlas;
    int _atlasWidth = 0, _atlasHeight = 0;
    float _distanceScale = 0, _bakeSize = 0;
    float _lineHeight = 1.2f, _capHeight = 0.73f;
};

// ---- template implementation ----

template <class Emit>
void Font::Layout(std::string_view text, float fontSize, TextAlign align, Emit&& emit) const {
    if (!Loaded() || text.empty()) return;
    const int lines = LineCount(text);
    const float lineStep = _lineHeight * fontSize;
    const float cap = _capHeight * fontSize;
    float baseline = ((lines - 1) * lineStep + cap) * 0.5f - cap;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        float pen = AlignOffset(align, LineWidth(line) * fontSize);
        const Glyph* prev = nullptr;
        for (size_t i = 0; i < line.size();) {
            const Glyph* g = Find(NextCodepoint(line, i));
            if (!g) g = Find('?');
            if (!g) continue;
            if (prev) pen += Kern(*prev, *g) * fontSize;
            if (g->visible)
                emit(GlyphQuad{pen + g->x0 * fontSize, baseline + g->y0 * fontSize, pen + g->x1 * fontSize,
                               baseline + g->y1 * fontSize, g->u0, g->v0, g->u1, g->v1});
            pen += g->advance * fontSize;
            prev = g;
        }
        baseline -= lineStep;
        start = end + 1;
    }
}
