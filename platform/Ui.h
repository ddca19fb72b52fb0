// UI elements. A Canvas lays out its subtree in screen pixels: the canvas
// object is placed at the centre of the screen and scaled uniformly from the
// reference resolution to fit the window, so a child's local position is in
// reference pixels from the screen centre (x right, y up) and its world x and
// y are screen pixels from the bottom left. Elements are centred on their
// object's position; sizes are in the object's local units.
//
// An element under no canvas is drawn in the world at its 3D place (the height
// markers' labels, the sprite under a loose box).
#pragma once

#include <string>

#include "common/Math.h"
#include "platform/Component.h"

class Canvas : public ComponentOf<Canvas> {
public:
    static constexpr const char* kClassName = "Canvas";
    Vec2 referenceResolution{720, 1280};
    int sortOrder = 0;
    // Places and scales the canvas object for a screen of the given size.
    void Layout(Vec2 screen);
    float ScaleFactor() const { return _scale; }
    void OnEnterScene() override;

private:
    float _scale = 1.0f;
};

enum class TextAlign { Center, Left, Right };

class TextLabel : public ComponentOf<TextLabel> {
public:
    static constexpr const char* kClassName = "TextLabel";
    std::string text;
    Color color = Color::White();
    float fontSize = 36;
    TextAlign align = TextAlign::Center;
    Color outline = Color(0, 0, 0, 0);  // alpha 0: no outline
    float Alpha() const { return color.a; }
    void SetAlpha(float a) { color.a = a; }
};

class Image : public ComponentOf<Image> {
public:
    static constexpr const char* kClassName = "Image";
    Color color = Color::White();
    Vec2 size{100, 100};
    float cornerRadius = 0;  // in local units
    float Alpha() const { return color.a; }
    void SetAlpha(float a) { color.a = a; }
};

// A picture drawn from a named shape of the front end's small sprite set
// ("circle", "ring", "coin", "hand", "arrow", "star", "triangle", "box").
class Sprite : public ComponentOf<Sprite> {
public:
    static constexpr const char* kClassName = "Sprite";
    std::string shape = "circle";
    Color color = Color::White();
    Vec2 size{1, 1};
    float Alpha() const { return color.a; }
    void SetAlpha(float a) { color.a = a; }
};

// A horizontal bar whose value is held within [minValue, maxValue].
class Slider : public ComponentOf<Slider> {
public:
    static constexpr const char* kClassName = "Slider";
    float minValue = 0;
    float maxValue = 1;
    Vec2 size{400, 30};
    Color backColor = Color(0, 0, 0, 0.4f);
    Color fillColor = Color::White();

    float Value() const { return _value; }
    void SetValue(float v) { _value = Clamp(v, minValue, maxValue); }
    float NormalizedValue() const { return maxValue > minValue ? (_value - minValue) / (maxValue - minValue) : 0; }

private:
    float _value = 0;
};
