/*
 * Turns interface elements into quads of four vertices, appended to a UiList in the order of the
 * calls; nothing here clears the list. The Add functions drop what would not show and work in
 * units around the element's own origin; PushBox or the font's layout makes the corners, and
 * PushQuad moves them through the element's pose. The AddScreen functions build a placement in
 * pixels and pass it on. What uv and p1 to p3 mean depends on the vertex's mode, so this code and
 * the UI shaders have to agree on it.
 */
#include "render/UiDraw.h"

#include <algorithm>

#include "render/Font.h"

namespace {

// Adding 0.5 rounds to the nearest step instead of cutting down: 0.5 becomes 127.5 + 0.5 = 128.
// The clamp comes first because C++ leaves the conversion of a float beyond the byte's range
// undefined.
uint8_t ToByte(float v) {
    return static_cast<uint8_t>(Clamp01(v) * 255.0f + 0.5f);
}

void SetColor(uint8_t out[4], Color c) {
    out[0] = ToByte(c.r);
    out[1] = ToByte(c.g);
    out[2] = ToByte(c.b);
    out[3] = ToByte(c.a);
}

// Pushes one quad whose corners are local points (a = bottom left, then
// counter-clockwise) mapped through the placement, with per-corner uv.
void PushQuad(UiList& list, const UiPlacement& at, const Vec2 local[4], const Vec2 uv[4], Color color,
              Color outline, UiMode mode, float p1, float p2, float p3) {
    UiVertex v{};
    SetColor(v.color, color);
    SetColor(v.outline, outline);
    v.mode = static_cast<float>(static_cast<int>(mode));
    v.p1 = p1;
    v.p2 = p2;
    v.p3 = p3;
    for (int i = 0; i < 4; ++i) {
        Vec3 p = at.pose.TransformPoint({local[i].x, local[i].y, 0});
        v.x = p.x;
        v.y = p.y;
        v.z = at.screen ? 0.0f : p.z;
        v.u = uv[i].x;
        v.v = uv[i].y;
        list.vertices.push_back(v);
    }
}

void PushBox(UiList& list, const UiPlacement& at, Vec2 centre, Vec2 half, Color color, UiMode mode,
             float p3) {
    const Vec2 local[4] = {{centre.x - half.x, centre.y - half.y},
                           {centre.x + half.x, centre.y - half.y},
                           {centre.x + half.x, centre.y + half.y},
                           {centre.x - half.x, centre.y + half.y}};
    // A rounded rectangle carries real lengths in uv, so its corners stay round however long it
    // is: a 100 by 40 box runs from (-50, -20) to (50, 20). The other shapes take -1 to 1 and
    // stretch with the quad. In both cases uv leaves out the centre offset.
    if (mode == UiMode::RoundedRect) {
        const Vec2 uv[4] = {{-half.x, -half.y}, {half.x, -half.y}, {half.x, half.y}, {-half.x, half.y}};
        PushQuad(list, at, local, uv, color, {0, 0, 0, 0}, mode, half.x, half.y, p3);
    } else {
        const Vec2 uv[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        PushQuad(list, at, local, uv, color, {0, 0, 0, 0}, mode, half.x, half.y, p3);
    }
}

const UiPlacement kScreen{};

}  // namespace

UiMode SpriteShapeMode(std::string_view s) {
    if (s == "ring") return UiMode::Ring;
    if (s == "coin") return UiMode::Coin;
    if (s == "hand") return UiMode::Hand;
    if (s == "arrow") return UiMode::Arrow;
    if (s == "star") return UiMode::Star;
    if (s == "triangle") return UiMode::Triangle;
    if (s == "box") return UiMode::RoundedRect;
    return UiMode::Circle;
}

void AddRect(UiList& list, const UiPlacement& at, Vec2 size, float cornerRadius, Color color, Vec2 offset) {
    if (color.a <= 0.0f || size.x <= 0 || size.y <= 0) return;
    Vec2 half = size * 0.5f;
    // A radius beyond half the shorter side would spoil the distance formula: for 100 by 20, a
    // radius of 30 is cut to 10, which gives a pill.
    PushBox(list, at, offset, half, color, UiMode::RoundedRect,
            std::min(cornerRadius, std::min(half.x, half.y)));
}

void AddSprite(UiList& list, const UiPlacement& at, Vec2 size, UiMode shape, Color color) {
    if (color.a <= 0.0f || size.x <= 0 || size.y <= 0) return;
    const Vec2 half = size * 0.5f;
    PushBox(list, at, {0, 0}, half, color, shape,
            shape == UiMode::RoundedRect ? 0.3f * std::min(half.x, half.y) : 0);
}

void AddSlider(UiList& list, const UiPlacement& at, const Slider& slider) {
    const Vec2 size = slider.size;
    const float radius = size.y * 0.5f;
    AddRect(list, at, size, radius, slider.backColor);
    // The fill is inset a little so the back shows as a rim around it.
    const float inset = std::min(size.y * 0.15f, 4.0f);
    const float inner = size.y - 2 * inset;
    const float full = size.x - 2 * inset;
    const float width = full * Clamp01(slider.NormalizedValue());
    if (width <= 0.5f || inner <= 0) return;
    // The left end stays put while the fill grows. For a 200 by 20 slider at half, inset is 3,
    // full 194 and width 97, so the centre goes to -97 + 48.5 = -48.5.
    AddRect(list, at, {width, inner}, inner * 0.5f, slider.fillColor, {-full * 0.5f + width * 0.5f, 0});
}

void AddText(UiList& list, const Font& font, const UiPlacement& at, std::string_view text, float fontSize,
             TextAlign align, Color color, Color outline, bool dropShadow) {
    if (color.a <= 0.0f || fontSize <= 0 || !font.Loaded()) return;
    const bool hasOutline = outline.a > 0.0f;
    // A fading label takes its outline along: text at alpha 0.5 turns a solid outline into one of
    // 0.5.
    outline.a *= color.a;
    // Outline width in atlas texels: thick enough to read, thin enough to stay inside the field.
    const float outlineTexels = hasOutline ? 2.6f : 0.0f;
    auto emit = [&](Vec2 shift, Color c, Color o) {
        font.Layout(text, fontSize, align, [&](const GlyphQuad& g) {
            const Vec2 local[4] = {{g.x0 + shift.x, g.y0 + shift.y},
                                   {g.x1 + shift.x, g.y0 + shift.y},
                                   {g.x1 + shift.x, g.y1 + shift.y},
                                   {g.x0 + shift.x, g.y1 + shift.y}};
            // The bottom corners take v1 and the top ones v0, because v grows downwards in the
            // atlas while y grows upwards here.
            const Vec2 uv[4] = {{g.u0, g.v1}, {g.u1, g.v1}, {g.u1, g.v0}, {g.u0, g.v0}};
            PushQuad(list, at, local, uv, c, o, UiMode::Text, font.DistanceScale(), outlineTexels, 0);
        });
    };
    if (dropShadow && !hasOutline) {
        // A soft shadow under plain text keeps it readable over a bright scene.
        emit({fontSize * 0.02f, -fontSize * 0.06f}, Color(0.05f, 0.08f, 0.2f, 0.35f * color.a), {0, 0, 0, 0});
    }
    emit({0, 0}, color, outline);
}

void AddScreenRect(UiList& list, float x0, float y0, float x1, float y1, float cornerRadius, Color color) {
    UiPlacement at;
    at.pose.position = {(x0 + x1) * 0.5f, (y0 + y1) * 0.5f, 0};
    // Corners given in the wrong order make a negative size, which AddRect drops.
    AddRect(list, at, {x1 - x0, y1 - y0}, cornerRadius, color);
}

void AddScreenText(UiList& list, const Font& font, Vec2 anchor, std::string_view text, float fontSize,
                   TextAlign align, Color color, Color outline) {
    UiPlacement at = kScreen;
    at.pose.position = {anchor.x, anchor.y, 0};
    AddText(list, font, at, text, fontSize, align, color, outline, false);
}

void AddScreenSprite(UiList& list, Vec2 centre, Vec2 size, UiMode shape, Color color) {
    UiPlacement at;
    at.pose.position = {centre.x, centre.y, 0};
    AddSprite(list, at, size, shape, color);
}
