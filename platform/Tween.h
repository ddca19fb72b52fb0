// Tweens: the one system for every animated value of the game. Each tween moves
// one value of one target from its value at the start toward an end value over
// a duration of game time, with the game's one easing curve (out-quad). A
// zero-duration tween takes its end value at once. Stopping the tweens of a
// target leaves the value where it is. Tweens of a removed target are dropped.
//
// Two tweens on the same value do not cancel each other: both run, and each
// frame they are applied in the order they were started, so the one started
// later wins every frame while both run (its start value is the value when it
// was started). When it ends first, the earlier one takes the value on toward
// its own end from where it then stands on its own curve. Kill the target's
// channel first to replace a tween instead.
#pragma once

#include <vector>

#include "common/Math.h"
#include "platform/Ref.h"

class SceneObject;
class TextLabel;
class Image;
class Sprite;
class Slider;
struct Material;

enum class TweenChannel : unsigned char {
    Position, LocalPosition, LocalX, LocalY, WorldY, Scale, LocalRotation, Rotation, Color, Alpha, Value
};

float EaseOutQuad(float t);

namespace Tween {
// Scene objects.
void Move(SceneObject& o, Vec3 to, float duration);            // world position
void MoveY(SceneObject& o, float y, float duration);           // world y
void LocalMove(SceneObject& o, Vec3 to, float duration);
void LocalMoveX(SceneObject& o, float x, float duration);
void LocalMoveY(SceneObject& o, float y, float duration);
void Scale(SceneObject& o, float uniform, float duration);     // all three axes to one value
void Scale(SceneObject& o, Vec3 to, float duration);
void LocalRotate(SceneObject& o, Quat to, float duration);
void Rotate(SceneObject& o, Quat to, float duration);          // world rotation
// Colours and alphas.
void ColorTo(TextLabel& l, Color to, float duration);
void Fade(TextLabel& l, float alpha, float duration);
void ColorTo(Image& i, Color to, float duration);
void Fade(Image& i, float alpha, float duration);
void ColorTo(Sprite& s, Color to, float duration);
void Fade(Sprite& s, float alpha, float duration);
void ColorTo(Material& m, Color to, float duration);
void ValueTo(Slider& s, float value, float duration);

// Stop without completing: every tween on the target, or those of one channel.
void Kill(const void* target);
void Kill(const void* target, TweenChannel channel);
// Number of running tweens on a target (any channel), for tests and tools.
int Count(const void* target);
}  // namespace Tween

// The engine's tween list. Advanced in frame phase 6 by the frame's game time.
class TweenSystem {
public:
    struct Entry {
        const void* target = nullptr;
        std::weak_ptr<char> alive;
        TweenChannel channel{};
        float from[4]{}, to[4]{};
        float duration = 0, elapsed = 0;
        void (*apply)(const void* target, const float* v) = nullptr;
        bool dead = false;
    };
    TweenSystem() { _entries.reserve(256); }
    void Add(const Entry& e);
    void Advance(float dt);
    void Kill(const void* target, bool anyChannel, TweenChannel channel);
    int Count(const void* target) const;
    void Clear() { _entries.clear(); }
    size_t Size() const { return _entries.size(); }
    // The running tweens in the order they advance (state digests, tools).
    const std::vector<Entry>& Entries() const { return _entries; }

private:
    std::vector<Entry> _entries;
};
