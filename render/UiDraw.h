// UI geometry: images, sprites, sliders and text labels turned into quads of
// one vertex format, in screen pixels (canvas elements) or in the world
// (elements under no canvas). One shader draws every quad: rounded rectangles
// and the sprite shapes as distance fields, text from the font atlas. Nothing
// here allocates once the lists have grown to a frame's size.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "common/Math.h"
#include "platform/Ui.h"

class Font;

struct UiVertex {
    float x, y, z;
    float u, v;
    uint8_t color[4];
    uint8_t outline[4];
    float mode;  // UiMode
    float p1, p2, p3;
};

enum class UiMode : int {
    RoundedRect = 0,  // uv: local units from the centre; p1, p2 half size; p3 corner radius
    Text = 1,         // uv: atlas; p1 distance steps per texel; p2 outline width in texels
    // Sprite shapes; uv from -1 to 1 across the sprite.
    Circle = 2,
    Ring,
    Coin,
    Hand,
    Arrow,
    Star,
    Triangle,
};

// The shape a Sprite names; unknown names draw as a circle, and "box" is a
// rectangle with softly rounded corners that keep their shape at any size.
UiMode SpriteShapeMode(std::string_view shape);

struct UiList {
    std::vector<UiVertex> vertices;  // four per quad
    void Clear() { vertices.clear(); }
    int QuadCount() const { return static_cast<int>(vertices.size() / 4); }
};

// Where a UI element is drawn: its object's world placement, and whether the
// z axis is dropped (screen pixels) or kept (in the world).
struct UiPlacement {
    Pose pose;
    bool screen = true;
};

void AddRect(UiList& list, const UiPlacement& at, Vec2 size, float cornerRadius, Color color,
             Vec2 offset = {0, 0});
void AddSprite(UiList& list, const UiPlacement& at, Vec2 size, UiMode shape, Color color);
void AddSlider(UiList& list, const UiPlacement& at, const Slider& slider);
void AddText(UiList& list, const Font& font, const UiPlacement& at, std::string_view text, float fontSize,
             TextAlign align, Color color, Color outline, bool dropShadow);
// A quad given directly in screen pixels (overlays).
void AddScreenRect(UiList& list, float x0, float y0, float x1, float y1, float cornerRadius, Color color);
void AddScreenText(UiList& list, const Font& font, Vec2 anchor, std::string_view text, float fontSize,
                   TextAlign align, Color color, Color outline = {0, 0, 0, 0});
void AddScreenSprite(UiList& list, Vec2 centre, Vec2 size, UiMode shape, Color color);
