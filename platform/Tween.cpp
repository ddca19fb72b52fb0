/*
 * Moves values over time by calling a small setter function per entry on each Advance. A Tween
 * function reads the target's present value as the start, packs start and end into float arrays
 * and hands them through Start to the engine's TweenSystem. Advance then eases between them and
 * passes up to four floats back to the setter. Targets are raw pointers, so each entry also
 * carries a weak liveness token that is checked before the setter runs.
 */
#include "platform/Tween.h"

#include <algorithm>

#include "platform/Engine.h"
#include "platform/Render.h"
#include "platform/SceneObject.h"
#include "platform/Ui.h"

// Fast at first, then slowing: t = 0.5 gives 1 - 0.5 * 0.5 = 0.75.
float EaseOutQuad(float t) {
    t = Clamp01(t);
    return 1.0f - (1.0f - t) * (1.0f - t);
}

void TweenSystem::Add(const Entry& e) {
    // Negative durations take this path too. Nothing is queued, so an earlier tween still running
    // on the same value overwrites this one at its next step.
    if (e.duration <= 0.0f) {
        e.apply(e.target, e.to);  // zero duration: the end value at once
        return;
    }
    _entries.push_back(e);
}

void TweenSystem::Advance(float dt) {
    for (std::size_t i = 0; i < _entries.size(); ++i) {
        Entry& e = _entries[i];
        if (e.dead) continue;
        // Must come before apply, which would otherwise write through a pointer to a removed
        // target.
        if (e.alive.expired()) {
            e.dead = true;
            continue;
        }
        e.elapsed += dt;
        // A step past the end is held at 1. With duration 0.5 and elapsed 0.25, t is 0.5 and k
        // 0.75, so a value going from 0 to 10 stands at 7.5.
        float t = e.elapsed >= e.duration ? 1.0f : e.elapsed / e.duration;
        float k = EaseOutQuad(t);
        float v[4];
        for (int j = 0; j < 4; ++j) v[j] = e.from[j] + (e.to[j] - e.from[j]) * k;
        _entries[i].apply(e.target, v);
        // Indexed afresh instead of through e: should a setter start a tween, the vector may
        // reallocate and leave e dangling.
        if (t >= 1.0f) _entries[i].dead = true;
    }
    // remove_if keeps the survivors in order, which the rule that the later tween wins depends on.
    _entries.erase(std::remove_if(_entries.begin(), _entries.end(), [](const Entry& e) { return e.dead; }),
                   _entries.end());
}

// Only marks entries; Advance erases them at the end of its pass, so a kill made during that pass
// shifts no indices. Until then Size and Entries still include them.
void TweenSystem::Kill(const void* target, bool anyChannel, TweenChannel channel) {
    for (auto& e : _entries)
        if (e.target == target && (anyChannel || e.channel == channel)) e.dead = true;
}

// Skips killed entries, but one whose target has expired still counts until Advance notices it.
int TweenSystem::Count(const void* target) const {
    int c = 0;
    for (const auto& e : _entries)
        if (!e.dead && e.target == target) ++c;
    return c;
}

namespace {
// T must be the exact type whose address was given to Start, since the void pointer carries no
// type to check.
template <class T>
T* As(const void* p) {
    return static_cast<T*>(const_cast<void*>(p));
}

// Only the first n slots are filled and the others stay zero. apply is a plain function pointer,
// so its lambda can capture nothing and works from the target and the values alone.
void Start(const void* target, const LivenessToken& alive, TweenChannel ch, const float* from, const float* to,
           int n, float duration, void (*apply)(const void*, const float*)) {
    TweenSystem::Entry e;
    e.target = target;
    e.alive = alive;
    e.channel = ch;
    for (int i = 0; i < n; ++i) {
        e.from[i] = from[i];
        e.to[i] = to[i];
    }
    e.duration = duration;
    e.apply = apply;
    Engine::Get().tweens.Add(e);
}

void Start3(SceneObject& o, TweenChannel ch, Vec3 from, Vec3 to, float d, void (*apply)(const void*, const float*)) {
    float f[3] = {from.x, from.y, from.z}, t[3] = {to.x, to.y, to.z};
    Start(&o, o.Liveness(), ch, f, t, 3, d, apply);
}
void Start1(const void* target, const LivenessToken& alive, TweenChannel ch, float from, float to, float d,
            void (*apply)(const void*, const float*)) {
    Start(target, alive, ch, &from, &to, 1, d, apply);
}
void StartColor(const void* target, const LivenessToken& alive, Color from, Color to, float d,
                void (*apply)(const void*, const float*)) {
    float f[4] = {from.r, from.g, from.b, from.a}, t[4] = {to.r, to.g, to.b, to.a};
    Start(target, alive, TweenChannel::Color, f, t, 4, d, apply);
}
// q and -q are the same rotation, so the end may be negated freely. From (0, 0, 0, 1) to (0, 0,
// 0.6, -0.8) the dot product is -0.8, and the end becomes (0, 0, -0.6, 0.8).
void StartQuat(SceneObject& o, TweenChannel ch, Quat from, Quat to, float d, void (*apply)(const void*, const float*)) {
    if (Dot(from, to) < 0) to = {-to.x, -to.y, -to.z, -to.w};  // the shorter arc
    float f[4] = {from.x, from.y, from.z, from.w}, t[4] = {to.x, to.y, to.z, to.w};
    Start(&o, o.Liveness(), ch, f, t, 4, d, apply);
}
Color ToColor(const float* v) { return {v[0], v[1], v[2], v[3]}; }

// Anything with a public `color` and a liveness token: labels, images, sprites, materials.
template <class T>
void TweenColor(T& target, Color to, float d) {
    StartColor(&target, target.Liveness(), target.color, to, d,
               [](const void* t, const float* v) { As<T>(t)->color = ToColor(v); });
}
// Writes alpha alone, whereas TweenColor writes all four components. Run together they compete for
// alpha, and killing one channel leaves the other going.
template <class T>
void TweenAlpha(T& target, float a, float d) {
    Start1(&target, target.Liveness(), TweenChannel::Alpha, target.color.a, a, d,
           [](const void* t, const float* v) { As<T>(t)->color.a = v[0]; });
}
}  // namespace

namespace Tween {
void Move(SceneObject& o, Vec3 to, float d) {
    Start3(o, TweenChannel::Position, o.Position(), to, d,
           [](const void* t, const float* v) { As<SceneObject>(t)->SetPosition({v[0], v[1], v[2]}); });
}
void MoveY(SceneObject& o, float y, float d) {
    Start1(&o, o.Liveness(), TweenChannel::WorldY, o.Position().y, y, d, [](const void* t, const float* v) {
        SceneObject* s = As<SceneObject>(t);
        // Read again at each step so that x and z changes made by others meanwhile are kept.
        Vec3 p = s->Position();
        p.y = v[0];
        s->SetPosition(p);
    });
}
void LocalMove(SceneObject& o, Vec3 to, float d) {
    Start3(o, TweenChannel::LocalPosition, o.LocalPosition(), to, d,
           [](const void* t, const float* v) { As<SceneObject>(t)->SetLocalPosition({v[0], v[1], v[2]}); });
}
// Replaces x only, so it can run beside LocalMoveY on the same object, each on its own channel.
void LocalMoveX(SceneObject& o, float x, float d) {
    Start1(&o, o.Liveness(), TweenChannel::LocalX, o.LocalPosition().x, x, d, [](const void* t, const float* v) {
        SceneObject* s = As<SceneObject>(t);
        Vec3 p = s->LocalPosition();
        p.x = v[0];
        s->SetLocalPosition(p);
    });
}
void LocalMoveY(SceneObject& o, float y, float d) {
    Start1(&o, o.Liveness(), TweenChannel::LocalY, o.LocalPosition().y, y, d, [](const void* t, const float* v) {
        SceneObject* s = As<SceneObject>(t);
        Vec3 p = s->LocalPosition();
        p.y = v[0];
        s->SetLocalPosition(p);
    });
}
void Scale(SceneObject& o, float uniform, float d) { Scale(o, Vec3{uniform, uniform, uniform}, d); }
void Scale(SceneObject& o, Vec3 to, float d) {
    Start3(o, TweenChannel::Scale, o.LocalScale(), to, d,
           [](const void* t, const float* v) { As<SceneObject>(t)->SetLocalScale({v[0], v[1], v[2]}); });
}
void LocalRotate(SceneObject& o, Quat to, float d) {
    StartQuat(o, TweenChannel::LocalRotation, o.LocalRotation(), to, d, [](const void* t, const float* v) {
        // Blending by component shortens the quaternion: halfway between (0, 0, 0, 1) and (0, 0,
        // 1, 0) lies (0, 0, 0.5, 0.5), of length about 0.71. Hence the Normalize.
        As<SceneObject>(t)->SetLocalRotation(Normalize(Quat{v[0], v[1], v[2], v[3]}));
    });
}
void Rotate(SceneObject& o, Quat to, float d) {
    StartQuat(o, TweenChannel::Rotation, o.Rotation(), to, d, [](const void* t, const float* v) {
        As<SceneObject>(t)->SetRotation(Normalize(Quat{v[0], v[1], v[2], v[3]}));
    });
}
void ColorTo(TextLabel& l, Color to, float d) { TweenColor(l, to, d); }
void Fade(TextLabel& l, float a, float d) { TweenAlpha(l, a, d); }
void ColorTo(Image& i, Color to, float d) { TweenColor(i, to, d); }
void Fade(Image& i, float a, float d) { TweenAlpha(i, a, d); }
void ColorTo(Sprite& s, Color to, float d) { TweenColor(s, to, d); }
void Fade(Sprite& s, float a, float d) { TweenAlpha(s, a, d); }
void ColorTo(Material& m, Color to, float d) { TweenColor(m, to, d); }
void ValueTo(Slider& s, float value, float d) {
    Start1(&s, s.Liveness(), TweenChannel::Value, s.Value(), value, d,
           [](const void* t, const float* v) { As<Slider>(t)->SetValue(v[0]); });
}
// The channel passed here is ignored because anyChannel is true.
void Kill(const void* target) { Engine::Get().tweens.Kill(target, true, TweenChannel::Position); }
void Kill(const void* target, TweenChannel channel) { Engine::Get().tweens.Kill(target, false, channel); }
int Count(const void* target) { return Engine::Get().tweens.Count(target); }
}  // namespace Tween
