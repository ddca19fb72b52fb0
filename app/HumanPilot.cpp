#include "app/HumanPilot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/Autopilot.h"
#include "level/Global.h"
#include "platform/Engine.h"
#include "platform/Render.h"
#include "platform/SceneObject.h"
#include "runner/PlayerController.h"

namespace {
constexpr int kPlans = 128;        // more than a reaction time of frames at 240 frames a second
constexpr int kFingerSamples = 64;
constexpr int kPathCapacity = 256;

// Screen pixels per world unit sideways at a point: how large the picture shows it.
float PixelsPerUnit(const Camera& cam, Vec3 at) {
    const float a = cam.WorldToScreenPoint(at).x;
    const float b = cam.WorldToScreenPoint({at.x + 1.0f, at.y, at.z}).x;
    return std::fabs(b - a);
}

// The world x that shows at the middle of the screen at a point's depth, from where
// the road's centre line shows: what a person sees of the picture sliding sideways.
float MiddleX(const Camera& cam, Vec3 at, float screenWidth) {
    const Vec3 centre{0.0f, at.y, at.z};
    const float ppu = std::max(PixelsPerUnit(cam, centre), 1e-3f);
    return (screenWidth * 0.5f - cam.WorldToScreenPoint(centre).x) / ppu;
}
}  // namespace

HumanPilot::Tuning HumanPilot::Human() { return Tuning{}; }

HumanPilot::Tuning HumanPilot::HumanSlow() {
    Tuning t;
    t.reaction = 0.3f;
    t.wobble = 20.0f;
    t.fingerSpeed = 1200.0f;
    t.liftTime = 0.25f;
    t.menuSeconds = 1.0f;
    // Looks less far down the track.
    t.plan.horizon = 1.0f;
    t.plan.minLookAhead = 14.0f;
    return t;
}

HumanPilot::HumanPilot(uint64_t seed, Tuning t) : _t(t), _random(seed ^ 0x4875AA11C0FFEEull), _planner(t.plan) {
    _plans.resize(kPlans);
    for (auto& p : _plans) p.path.reserve(kPathCapacity);
    _finger.resize(kFingerSamples);
}

float HumanPilot::Gaussian() {
    const float u1 = std::max(_random.Range(0.0f, 1.0f), 1e-7f);
    const float u2 = _random.Range(0.0f, 1.0f);
    return std::sqrt(-2.0f * simmath::Log(u1)) * simmath::Cos(6.2831853f * u2);
}

void HumanPilot::Remember(Engine& e, const PlayerController& pc) {
    LookAtTrack(e, pc, _planner.tuning(), TowerSight::AsDrawn, _view);
    _planner.Plan(_view);
    _newest = (_newest + 1) % kPlans;
    _count = std::min(_count + 1, kPlans);
    Plan& p = _plans[static_cast<size_t>(_newest)];
    p.time = e.time.realTime;
    p.z0 = _view.character.z;
    p.step = std::max(_view.forwardSpeed, 1.0f) * _planner.tuning().slice;
    const auto& path = _planner.Path();
    p.path.assign(path.begin(), path.begin() + std::min<size_t>(path.size(), kPathCapacity));
}

bool HumanPilot::WantedX(float z, float speed, double now, float& x) {
    // The newest plan seen at least a reaction time ago; none yet in the first moments
    // of the run, and until then the hand holds where it is.
    const Plan* use = nullptr;
    for (int k = 0; k < _count && !use; ++k) {
        const Plan& p = _plans[static_cast<size_t>((_newest - k + kPlans) % kPlans)];
        if (p.time <= now - _t.reaction) use = &p;
    }
    if (!use || use->path.empty()) return false;
    _planSeenAt = use->time;
    const float along = (z + std::max(speed, 0.0f) * _t.aimAhead - use->z0) / std::max(use->step, 1e-4f);
    const float last = static_cast<float>(use->path.size() - 1);
    const float f = Clamp(along, 0.0f, last);
    const size_t i = static_cast<size_t>(f);
    if (i + 1 >= use->path.size()) {
        x = use->path.back();
        return true;
    }
    const float s = f - static_cast<float>(i);
    x = use->path[i] + (use->path[i + 1] - use->path[i]) * s;
    return true;
}

float HumanPilot::FingerAt(double time) const {
    float x = _fingerX;
    for (int k = 0; k < _fingerCount; ++k) {
        const FingerSample& s = _finger[static_cast<size_t>((_fingerNewest - k + kFingerSamples) % kFingerSamples)];
        x = s.x;
        if (s.time <= time) break;
    }
    return x;
}

// A fresh drag: the character stays where it is with the finger where it came down.
void HumanPilot::Anchor(float characterX, float fingerX) {
    _fingerCount = 0;
    _w = 0.15 * 60.0;  // worth a fraction of a second of what follows
    _mp = fingerX, _mx = characterX;
    _vpp = _vpx = 0;
    _offset = characterX - _gain * fingerX;
}

// The character (against the middle of the picture) against where the finger was a
// moment before: a running fit of character x = offset + gain * finger x, forgetting
// what is older than learnTime.
void HumanPilot::Learn(float characterX, double now, float dt) {
    const double p = FingerAt(now - _t.lag), x = characterX;
    // The game's own exp: the pilot's runs are the same on every build too.
    const double keep = simmath::Exp(-dt / std::max(_t.learnTime, 1e-3f));
    _w = _w * keep + 1.0;
    _vpp *= keep, _vpx *= keep;
    const double dp = p - _mp;
    _mp += dp / _w;
    _mx += (x - _mx) / _w;
    _vpp += dp * (p - _mp);
    _vpx += dp * (x - _mx);
    // A finger held still says nothing about the gain; one that has moved a good way does.
    const double spread = 12.0 * 12.0 * _w;
    if (_vpp > spread) {
        const float fit = Clamp(static_cast<float>(_vpx / _vpp), _gain * 0.25f, _gain * 4.0f);
        _gain += (fit - _gain) * Clamp01(dt / std::max(_t.learnTime, 1e-3f));
    }
    _offset = static_cast<float>(_mx - static_cast<double>(_gain) * _mp);
}

void HumanPilot::BeforeFrame(Engine& e) {
    Camera* cam = e.MainCamera();
    Global* global = Global::Main();
    if (!cam || !global || !global->Player) return;
    SceneObject* player = global->Player.Get();
    auto* pc = player->Get<PlayerController>();
    if (!pc) return;
    const double now = e.time.realTime;
    const float dt = e.time.unscaledDeltaTime > 0 ? e.time.unscaledDeltaTime : 1.0f / 60.0f;
    const Vec2 screen = e.screenSize;

    if (!_pressedStart) {
        if (_menuUntil < 0) _menuUntil = now + _t.menuSeconds + _random.Range(0.0f, 0.4f);
        if (now < _menuUntil) return;
        SceneObject* button = FindStartButton(e);
        if (!button) return;
        const Vec3 s = cam->WorldToScreenPoint(button->Position());
        // Tap start and keep the finger down: the drag begins where it pressed.
        _fingerX = s.x, _fingerY = s.y;
        e.feed.Press({_fingerX, _fingerY});
        _pressedStart = _holding = true;
        return;
    }
    if (Global::GameStop) {
        if (_started && _holding) {  // the run is over: hands off
            e.feed.Release();
            _holding = false;
        }
        return;
    }
    const Vec3 at = player->Position();
    // Where the character stands against the picture: the finger moves it on the screen.
    const float middle = MiddleX(*cam, at, screen.x);
    const float seen = at.x - middle;
    if (!_started) {
        _started = true;
        // A first guess: the character goes as far as the finger does on the picture.
        _gain = 1.0f / std::max(PixelsPerUnit(*cam, at), 1e-3f);
        Anchor(seen, _fingerX);
    }
    Remember(e, *pc);

    if (!_holding) {
        if (now < _downAt) return;
        // Down again somewhere near the middle of the screen.
        _fingerX = screen.x * (0.5f + _random.Range(-0.12f, 0.12f));
        _fingerY = screen.y * (0.3f + _random.Range(-0.05f, 0.05f));
        e.feed.Press({_fingerX, _fingerY});
        _holding = true;
        _fingerV = 0;
        Anchor(seen, _fingerX);
        return;
    }

    float wanted = 0;
    // Nothing seen long enough ago to act on: the hand stays where it is.
    const float fingerFor = WantedX(at.z, pc->Zspeed, now, wanted)
                                ? (wanted - middle - _offset) / (std::fabs(_gain) > 1e-6f ? _gain : 1e-6f)
                                : _fingerX - _wobble;
    // The tremor: a random walk pulled back to the middle, as steady as wobbleTime says.
    const float tau = std::max(_t.wobbleTime, 1e-3f);
    _wobble += -_wobble * dt / tau + _t.wobble * std::sqrt(2.0f * dt / tau) * Gaussian();
    const float aim = fingerFor + _wobble;
    // The hand: it gets up to speed and slows down again (a critically damped pursuit of
    // the aim), never faster than fingerSpeed.
    const float w = 1.0f / std::max(_t.handTime, 1e-3f);
    _fingerV += (w * w * (aim - _fingerX) - 2.0f * w * _fingerV) * dt;
    _fingerV = Clamp(_fingerV, -_t.fingerSpeed, _t.fingerSpeed);
    _fingerX += _fingerV * dt;
    if (_fingerX < _t.edgeMargin || _fingerX > screen.x - _t.edgeMargin) {
        // Out of screen: lift, and put the finger down again a moment later.
        e.feed.Release();
        _holding = false;
        _downAt = now + _t.liftTime * (0.8f + _random.Range(0.0f, 0.4f));
        return;
    }
    e.feed.MoveTo({_fingerX, _fingerY});
    _fingerNewest = (_fingerNewest + 1) % kFingerSamples;
    _fingerCount = std::min(_fingerCount + 1, kFingerSamples);
    _finger[static_cast<size_t>(_fingerNewest)] = {now, _fingerX};
    Learn(seen, now, dt);
}
