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

class Canvas final : public ComponentOf<Canvas> {
public:
    static constexpr const char* kClassName = "Canvas";
    Vec2 referenceResolution{720, 1280};
    int sortOrder = 0;
    // Places and scales the canvas object for a screen of the given size.
    void Layout(Vec2 screen);
    float ScaleFactor() const { return _scale; }
    // How far, in reference pixels, the screen's edges lie beyond the reference
    // frame on each side (0 on one axis; the other grows as the window is
    // wider or taller than the reference's shape).
    Vec2 Margin(Vec2 screen) const;
    void OnEnterScene() override;
    // The frame from which the canvas has been shown without a break, -1 while
    // it is hidden; the engine notes it every frame before it hands out presses.
    long long ShownSince() const { return _shownSince; }
    void NoteShown(bool shown, long long frame) {
        if (!shown)
            _shownSince = -1;
        else if (_shownSince < 0)
            _shownSince = frame;
    }

private:
    float _scale = 1.0f;
    long long _shownSince = -1;
};

// Keeps a canvas's direct child at its distance from a screen edge or corner
// rather than from the centre. anchor is -1..1 on each axis (-1 left or
// bottom, 0 centre, 1 right or top); the child's position is authored in the
// reference frame and follows that point of the real screen as the window's
// shape differs from the reference's. The shift is applied as a change, so a
// position the game set since (a tween, a re-parenting) moves with it.
class UiAnchor final : public ComponentOf<UiAnchor> {
public:
    static constexpr const char* kClassName = "UiAnchor";
    Vec2 anchor{0, 0};
    // Moves the object for a screen of this size under its parent canvas.
    void Apply(Vec2 screen);
    void OnEnterScene() override;

private:
    Vec2 _applied{0, 0};  // the shift in place now, in the canvas's units
};

enum class TextAlign { Center, Left, Right };

class TextLabel final : public ComponentOf<TextLabel> {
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

class Image final : public ComponentOf<Image> {
public:
    static constexpr const char* kClassName = "Image";
    Color color = Color::White();
    Vec2 size{100, 100};
    float cornerRadius = 0;  // in local units
    // Covers the whole screen whatever the window's shape (a dim, a flash, a
    // tap-anywhere area) while its object's centre is on the screen, and
    // nothing once it is moved off (a panel sliding in brings its tap area with
    // it); size is then ignored.
    bool fillScreen = false;
    float Alpha() const { return color.a; }
    void SetAlpha(float a) { color.a = a; }
};

// A picture drawn from a named shape of the front end's small sprite set
// ("circle", "ring", "coin", "hand", "arrow", "star", "triangle", "box").
class Sprite final : public ComponentOf<Sprite> {
public:
    static constexpr const char* kClassName = "Sprite";
    std::string shape = "circle";
    Color color = Color::White();
    Vec2 size{1, 1};
    float Alpha() const { return color.a; }
    void SetAlpha(float a) { color.a = a; }
};

// Where the window offers its pause control: a round button of the given
// size, centred on its object, shown while the object is active under a
// canvas. A press on it pauses the game as Esc does; the game never sees it.
class PauseButton final : public ComponentOf<PauseButton> {
public:
    static constexpr const char* kClassName = "PauseButton";
    Vec2 size{88, 88};
};

// A rectangle in screen pixels from the bottom left.
struct UiRect {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Contains(Vec2 p) const { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; }
    bool Overlaps(const UiRect& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

// The rectangle a full-screen image at this screen position covers: the whole
// screen while the position is on it; false (nothing) otherwise.
bool FillRect(Vec3 position, Vec2 screen, UiRect& out);

// The screen rectangle the object's enabled image, sprite or pause button
// covers on a screen of the given size (the whole screen for an image that
// fills it); false when it has none of them. Rotation is not taken into account.
bool UiScreenRect(const SceneObject& o, Vec2 screen, UiRect& out);

// A horizontal bar whose value is held within [minValue, maxValue].
class Slider final : public ComponentOf<Slider> {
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
