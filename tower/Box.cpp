#include "tower/Box.h"

#include <algorithm>
#include <limits>

#include "platform/Engine.h"
#include "platform/Physics.h"
#include "platform/Render.h"
#include "platform/SceneObject.h"
#include "runner/PlayerController.h"
#include "tower/ChainRotation.h"
#include "tower/TowerController.h"
#include "tower/UprightAngle.h"

namespace {
// Instability saturates here instead of overflowing: a box that has run away
// must still be wiped clean by a later steady step (∞ · 0 would stick as NaN).
constexpr float kInstabilityCeiling = std::numeric_limits<float>::max();

void Saturate(float& v) {
    if (!(v <= kInstabilityCeiling)) v = kInstabilityCeiling;
}

// The squares of the sway are ISmoothStart2; kept inline for the hot path.
inline float Square(float v) {
    return v * v;
}
}  // namespace

Box::Box(Vec3 p, SceneObject& o, int i) {
    idx = -1;
    position = p;
    yDefault = p.y;
    obj = o.Get<PhysicsBody>();
    if (obj) obj->SetUseGravity(false);
    idx = i;
}

void Box::ConfigureBoxes(TowerController& t) {
    const int h = t.NumberOfBox();
    const float s = static_cast<float>(h - 1) / 5.0f;
    PlayerController* pc = t.Controller();
    fixedDeltaTime = Time().fixedDeltaTime;
    speed = (pc ? pc->Zspeed : 0.0f) * fixedDeltaTime;
    height = h;
    forceScale = Lerp(1.0f, t.forceScale, s);
    zSway = t.zSway;
    drag = t.drag;
    wobble = t.wobble;
    maxZerror = t.BreakDistanceZ;
    breakAngles = &t.breakAngles;
    stiffness = Lerp(0.0f, t.stiffness, s);
    SetSpine(t.Object().Position() + t.towerOffset, t.topPosition);
}

void Box::SetSpine(Vec3 spineOrigin, Vec3 top) {
    origin = spineOrigin;
    topPosition = top;
    axis = topPosition - origin;
    axisLength = Length(axis);
    axisDirection = Normalize(axis);
}

Box::Start Box::StepStart() const {
    PhysicsBody* body = obj.Get();
    // 1. A landed box starts from where the physics left it.
    return {body, update && body ? body->Object().Position() : position};
}

void Box::SetPos(const Start& start, Vec3 target, Vec3 wind) {
    PhysicsBody* body = start.body;
    position = start.position;
    const Vec3 pos = position;

    // 2. Drag.
    vel = vel - vel * drag;
    const Vec3 vd = vel;

    // 3. Rest point on the straight spine from the base to the top point.
    float d = 0;
    if (height >= 1 && idx >= 1) d = axisLength * static_cast<float>(idx) / static_cast<float>(height - 1);
    const Vec3 rest = origin + axisDirection * d;

    // 4. Springs toward the chain target and toward the spine, sideways and up only.
    Vec3 chain = (target - (pos + (vd - vd * wobble))) * (1.0f - stiffness);
    Vec3 spine = (rest - (pos + vd)) * stiffness;
    vel.x += chain.x + spine.x;
    vel.y += chain.y + spine.y;

    // 5. Lean about a pivot two units below the base.
    const Vec3 lean{pos.x + vel.x * forceScale - origin.x, pos.y + vel.y * forceScale - (origin.y - 2.0f), 0};
    // The break angle is read first: the lean's angle then needs no spill across the call.
    const float breakAngle = breakAngles->Evaluate(static_cast<float>(idx));
    const float a = UprightAngle(lean);

    // 6.-7. Depth error and break ratio.
    const float bend = zSway * Square(pos.y / 50.0f);
    const float e = std::fabs((rest.z - bend) - (pos.z + speed)) / maxZerror;
    const float r = e + a / breakAngle;
    _lastR = r;

    // 8. A steady box (r <= 0.25) forgets its earlier instability.
    const float keep = 0.25f * std::max(0.0f, r - 0.25f);
    instability = keep > 0 ? instability * keep : 0.0f;
    Saturate(instability);

    // 9. Corrections toward the rest point.
    const float yc = (rest.y - pos.y) * 0.6f;
    const float zc = (rest.z - pos.z) - bend;

    Vec3 delta;
    if (update) {
        if (!FeverEnabledbox) {
            instability += r;
            Saturate(instability);
        }
        vel.y -= 2.0f * r * r;
        delta = vel * forceScale + Vec3(0, yc, zc) + wind;
        if (!IsFinite(delta) || !IsFinite(vel)) {
            // Nothing sane can follow from here; hold the box still rather than
            // hand a non-finite velocity to the physics.
            vel = Vec3{};
            delta = Vec3(0, 0, 0);
        }
        if (body) body->SetVelocities(delta / fixedDeltaTime, Vec3{});
    } else {
        DebugAxis(position);
        delta = vel * forceScale + Vec3(0, yc, zc) + wind;
    }

    // 11. The prediction the box above uses as its reference in this same step.
    if (FeverEnabledbox) {
        position = target;
    } else {
        Vec3 next = pos + delta + Vec3::Forward() * speed;
        position = IsFinite(next) ? next : pos;
    }
}

void Box::SetRot(PhysicsBody* body, Vec3 up, Vec3 down) {
    if (!update || !body) return;
    body->Object().SetRotation(ChainRotation(up, down));  // a non-finite turn is refused there
}

Material* Box::FindMat() {
    MeshRenderer* renderer = _renderer.Get();
    if (!renderer) {
        PhysicsBody* body = obj.Get();
        SceneObject* visual = body ? body->Object().Child(0) : nullptr;
        renderer = visual ? visual->Get<MeshRenderer>() : nullptr;
        if (!renderer) return nullptr;
        _renderer = renderer;
    }
    if (!_mat || _matAlive.expired()) {
        // Colouring a shared material would colour every box that uses it.
        _mat = renderer->MakeMaterialPrivate();
        _matAlive = _mat ? std::weak_ptr<char>(_mat->Liveness()) : std::weak_ptr<char>();
    }
    return renderer->GetMaterial();
}

void Box::DebugAxis(Vec3 p) {
    DebugLines& lines = Debug();
    if (!lines.enabled) return;
    lines.Draw(p + Vec3::Up() * 0.25f, p - Vec3::Up() * 0.25f, Color::Green());
    lines.Draw(p + Vec3::Right() * 0.25f, p - Vec3::Right() * 0.25f, Color::Red());
    lines.Draw(p + Vec3::Forward() * 0.25f, p - Vec3::Forward() * 0.25f, Color::Blue());
}
