#include "app/Autopilot.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "level/Global.h"
#include "level/StartGame.h"
#include "platform/Engine.h"
#include "platform/Physics.h"
#include "platform/Render.h"
#include "runner/BoxBehaviour.h"
#include "runner/PlayerController.h"
#include "tower/Box.h"
#include "tower/Layers.h"
#include "tower/TowerController.h"

namespace {
// World-space bounds of a box-shaped (or any) collider, good enough to steer by.
void Bounds(const Collider& c, Vec3& mn, Vec3& mx) {
    const SceneObject& o = c.Object();
    Pose p = o.WorldPose();
    Vec3 half{0.5f, 0.5f, 0.5f};
    switch (c.Shape()) {
        case ColliderShape::Box:
            half = static_cast<const BoxCollider&>(c).size * 0.5f;
            break;
        case ColliderShape::Sphere: {
            const float r = static_cast<const SphereCollider&>(c).radius;
            half = {r, r, r};
            break;
        }
        case ColliderShape::Capsule: {
            const auto& k = static_cast<const CapsuleCollider&>(c);
            half = {k.radius, k.height * 0.5f, k.radius};
            break;
        }
    }
    mn = {1e9f, 1e9f, 1e9f};
    mx = {-1e9f, -1e9f, -1e9f};
    for (int i = 0; i < 8; ++i) {
        Vec3 corner{(i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y, (i & 4) ? half.z : -half.z};
        Vec3 w = p.TransformPoint(c.center + corner);
        mn = {std::min(mn.x, w.x), std::min(mn.y, w.y), std::min(mn.z, w.z)};
        mx = {std::max(mx.x, w.x), std::max(mx.y, w.y), std::max(mx.z, w.z)};
    }
}

// Whether every corner of a box (centre and half size in its object's frame) lies
// well beyond [z0, z1] along z. A rotation keeps lengths, so no corner is further from
// the object's position than the box's reach, taken here in the L1 norm (never
// shorter) with a hundredth more and a thousandth of a unit: far more than the
// rounding of Bounds, so a box kept out here would have been left out there too.
bool ClearlyOutside(const Pose& p, Vec3 center, Vec3 half, float z0, float z1) {
    const Vec3 s{std::fabs(p.scale.x), std::fabs(p.scale.y), std::fabs(p.scale.z)};
    const float reach = (std::fabs(center.x) + std::fabs(half.x)) * s.x + (std::fabs(center.y) + std::fabs(half.y)) * s.y +
                        (std::fabs(center.z) + std::fabs(half.z)) * s.z;
    const float margin = reach * 1.01f + 1e-3f + std::fabs(p.position.z) * 1e-5f;
    if (!std::isfinite(margin) || !std::isfinite(p.position.z)) return false;  // let the exact test decide
    return p.position.z + margin < z0 || p.position.z - margin > z1;
}

}  // namespace

void ColliderBounds(const Collider& c, Vec3& mn, Vec3& mx) { Bounds(c, mn, mx); }

SceneObject* FindStartButton(Engine& e) {
    SceneObject* found = nullptr;
    e.scene.ForEachObject([&](SceneObject& o) {
        if (!found && o.ActiveInHierarchy() && o.Get<StartGame>()) found = &o;
    });
    return found;
}

void Autopilot::BeforeFrame(Engine& e) {
    ++_frames;
    Camera* cam = e.MainCamera();
    Global* global = Global::Main();
    if (!cam || !global || !global->Player) return;
    SceneObject* player = global->Player.Get();
    auto* pc = player->Get<PlayerController>();
    if (!pc) return;

    if (!_pressedStart) {
        if (_frames < _tuning.menuFrames) return;
        SceneObject* button = FindStartButton(e);
        if (!button) return;
        Vec3 s = cam->WorldToScreenPoint(button->Position());
        e.feed.Press({s.x, s.y});
        _pressedStart = true;
        _holding = true;
        _aimX = player->Position().x;
        return;
    }
    if (Global::GameStop) {
        if (_started && _holding) {  // the run is over: lift the finger
            e.feed.Release();
            _holding = false;
        }
        return;
    }
    _started = true;
    if (!_holding) {
        // Put the finger down again in the middle of the screen; the drag starts afresh.
        e.feed.Press({e.screenSize.x * 0.5f, e.screenSize.y * 0.3f});
        _holding = true;
        return;
    }

    // The character follows the finger in its fixed step only: on a frame that runs
    // none, this frame's place of the finger is never read (the next frame sets it
    // again), so the plan for it is not worked out at all. Scripted aims always run.
    if (!aim && !e.FixedStepDueNextFrame()) return;
    _aimX = aim ? aim(e) : ChooseX(e, *pc);

    if (pc->InputOffset() == 0.0f) {
        // The drag has not been taken up yet (or began exactly over the character):
        // nudge the finger so the controller captures where the drag began.
        e.feed.MoveTo({e.input.pointer.position.x + 6.0f, e.input.pointer.position.y});
        return;
    }
    float px = PointerXFor(e, *pc, _aimX);
    if (px < 1.0f || px > e.screenSize.x - 1.0f) {
        // The finger ran off the screen edge: lift it; it goes down again next frame.
        e.feed.Release();
        _holding = false;
        return;
    }
    e.feed.MoveTo({px, e.input.pointer.position.y});
}

float Autopilot::PointerXFor(Engine& e, const PlayerController& pc, float worldTargetX) {
    // The controller maps the pointer's x through the sensitivity and the camera
    // to a world x at the character's depth; invert that linear map.
    Camera* cam = e.MainCamera();
    const SceneObject& player = pc.Object();
    float d = cam->WorldToLocal(player.Position()).z;
    float W = e.screenSize.x, S = pc.SensivityFactor;
    auto worldX = [&](float px) {
        float sx = px * S - (S * W - W) / S;
        return cam->ScreenToWorldPoint({sx, 0, d}).x;
    };
    float a = worldX(0.0f), b = (worldX(W) - a) / W;
    if (std::fabs(b) < 1e-6f) return e.input.pointer.position.x;
    return (worldTargetX - pc.InputOffset() - a) / b;
}

const std::string kObstacleTag = "Obstacle";

void Autopilot::Look(Engine& e, const PlayerController& pc) {
    LookAtTrack(e, pc, _planner.tuning(), TowerSight::Records, _view);
}

void LookAtTrack(Engine& e, const PlayerController& pc, const TrackPlanner::Tuning& t, TowerSight sight,
                 TrackView& view) {
    const SceneObject& player = pc.Object();
    const Vec3 p = player.Position();
    Camera* cam = e.MainCamera();
    const float ahead = std::max(t.minLookAhead, std::max(pc.Zspeed, 1.0f) * t.horizon) + 2.0f;
    view.walls.clear(), view.bars.clear(), view.boxes.clear(), view.tower.clear();
    view.character = p;
    view.forwardSpeed = pc.Zspeed;
    view.frameTime = e.time.unscaledDeltaTime;
    if (sight == TowerSight::Records) {
        if (Global* global = Global::Main(); global && global->OurTower)
            if (auto* tower = global->OurTower->Get<TowerController>())
                for (const auto& b : tower->boxes) view.tower.push_back({b->position.x - p.x, b->position.y});
    } else {
        e.scene.ForEachObject([&](SceneObject& o) {
            if (o.Layer() != Layers::OnTower || !o.ActiveInHierarchy() || !o.Get<BoxBehaviour>()) return;
            const Vec3 q = o.Position();
            view.tower.push_back({q.x - p.x, q.y});
        });
    }
    // Read off the scene, not asked of the physics: a query between frames brings the
    // physics world up to date early, and a run with queries would not replay without them.
    const Vec2 screen = e.screenSize;
    // Most objects are neither: they are passed over here, and only the rest are looked at.
    auto consider = [&](SceneObject& o, bool box) __attribute__((noinline)) {
        auto* c = o.Get<BoxCollider>();
        if (!c || !c->IsActiveAndEnabled() || c->IsTrigger() != box) return;
        // Far behind or far ahead by a wide margin: the exact bounds below would say so too.
        if (ClearlyOutside(o.WorldPose(), c->center, c->size * 0.5f, p.z - 0.5f, p.z + ahead)) return;
        TrackView::Bounds s;
        Bounds(*c, s.min, s.max);
        if (s.max.z < p.z - 0.5f || s.min.z > p.z + ahead) return;  // behind us, or beyond the plan
        bool onScreen = false;
        for (int i = 0; i < 8 && !onScreen; ++i) {
            Vec3 corner{(i & 1) ? s.max.x : s.min.x, (i & 2) ? s.max.y : s.min.y, (i & 4) ? s.max.z : s.min.z};
            Vec3 sp = cam->WorldToScreenPoint(corner);
            onScreen = sp.z > 0 && sp.x >= 0 && sp.x <= screen.x && sp.y >= 0 && sp.y <= screen.y;
        }
        if (!onScreen) return;
        if (box) view.boxes.push_back(s);
        else (s.min.y < p.y + 1.9f ? view.walls : view.bars).push_back(s);
    };
    e.scene.ForEachActiveObject([&](SceneObject& o) {
        const bool box = o.Layer() == Layers::OffTower;
        if (box || o.tag == kObstacleTag) consider(o, box);
    });
    // Walk order follows the scene's object order; the plan must not depend on it.
    auto byPlace = [](const TrackView::Bounds& a, const TrackView::Bounds& b) {
        if (a.min.z != b.min.z) return a.min.z < b.min.z;
        if (a.min.x != b.min.x) return a.min.x < b.min.x;
        if (a.max.x != b.max.x) return a.max.x < b.max.x;
        // Down to the last coordinate: only identical bounds may keep either order,
        // since the standard libraries leave equal elements in different orders.
        if (a.min.y != b.min.y) return a.min.y < b.min.y;
        if (a.max.y != b.max.y) return a.max.y < b.max.y;
        return a.max.z < b.max.z;
    };
    std::sort(view.walls.begin(), view.walls.end(), byPlace);
    std::sort(view.bars.begin(), view.bars.end(), byPlace);
    std::sort(view.boxes.begin(), view.boxes.end(), byPlace);
}

float Autopilot::ChooseX(Engine& e, const PlayerController& pc) {
    Look(e, pc);
    const float x0 = pc.Object().Position().x;
    const float x1 = _planner.Plan(_view);
    // Frames longer than a slice: the character has time to get there and stay.
    if (_view.frameTime > _planner.tuning().slice * 1.5f) return x1;
    // The character covers `smoothness` of the way to its target per fixed step:
    // aim past the planned point so that it is there one slice from now.
    const float s = Clamp01(pc.smoothness);
    const float steps = _planner.tuning().slice / std::max(e.time.fixedDeltaTime, 1e-4f);
    const float left = simmath::Pow(1.0f - s, steps);
    if (left >= 0.999f) return x1;
    return Clamp((x1 - x0 * left) / (1.0f - left), -5.0f, 5.0f);
}
