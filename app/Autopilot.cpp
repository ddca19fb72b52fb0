#include "app/Autopilot.h"

#include <algorithm>
#include <cmath>

#include "level/Global.h"
#include "level/StartGame.h"
#include "platform/Engine.h"
#include "platform/Physics.h"
#include "platform/Render.h"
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
    if (auto* b = dynamic_cast<const BoxCollider*>(&c)) half = b->size * 0.5f;
    else if (auto* s = dynamic_cast<const SphereCollider*>(&c)) half = {s->radius, s->radius, s->radius};
    else if (auto* k = dynamic_cast<const CapsuleCollider*>(&c)) half = {k->radius, k->height * 0.5f, k->radius};
    mn = {1e9f, 1e9f, 1e9f};
    mx = {-1e9f, -1e9f, -1e9f};
    for (int i = 0; i < 8; ++i) {
        Vec3 corner{(i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y, (i & 4) ? half.z : -half.z};
        Vec3 w = p.TransformPoint(c.center + corner);
        mn = {std::min(mn.x, w.x), std::min(mn.y, w.y), std::min(mn.z, w.z)};
        mx = {std::max(mx.x, w.x), std::max(mx.y, w.y), std::max(mx.z, w.z)};
    }
}

}  // namespace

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

    int boxes = 0;
    float towerTop = player->Position().y + 1.0f;
    if (global->OurTower)
        if (auto* tower = global->OurTower->Get<TowerController>()) {
            boxes = tower->NumberOfBox();
            if (boxes > 0) towerTop = tower->boxes.back()->position.y + 0.5f;
        }
    float desired = aim ? aim(e) : ChooseX(e, *pc, boxes, towerTop);
    float dt = std::max(e.time.unscaledDeltaTime, 1e-4f);
    float step = _tuning.steerSpeed * dt;
    _aimX += Clamp(desired - _aimX, -step, step);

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

float Autopilot::ChooseX(Engine& e, const PlayerController& pc, int boxes, float towerTop) {
    const SceneObject& player = pc.Object();
    Vec3 p = player.Position();
    float L = _tuning.lookAhead;
    _hits.clear();
    e.physics.OverlapBox({0, 10, p.z + 1.0f + L * 0.5f}, {20, 40, L * 0.5f}, Quat::Identity(), 0xFFFFFFFFu, _hits,
                         true);
    _boxes.clear();
    _walls.clear();
    _bars.clear();
    for (Collider* c : _hits) {
        if (!c || !c->IsActiveAndEnabled()) continue;
        const SceneObject& o = c->Object();
        Seen s;
        Bounds(*c, s.min, s.max);
        if (s.max.z < p.z + 0.5f) continue;  // already level with us or behind
        if (o.Layer() == Layers::OffTower && c->IsTrigger()) _boxes.push_back(s);
        else if (o.tag == "Obstacle") (s.min.y < p.y + 1.6f ? _walls : _bars).push_back(s);
    }

    float speed = std::max(pc.Zspeed, 1.0f);
    float best = p.x, bestScore = -1e30f;
    for (float x = -_tuning.laneHalfWidth; x <= _tuning.laneHalfWidth + 1e-3f; x += 0.25f) {
        float score = -std::fabs(x - _aimX) * 0.6f;  // a steady hand
        for (const Seen& b : _boxes) {
            float dz = (b.min.z + b.max.z) * 0.5f - p.z;
            float bx = (b.min.x + b.max.x) * 0.5f;
            float halfW = (b.max.x - b.min.x) * 0.5f + 0.6f;
            float reach = speed > 0 ? dz / speed * _tuning.steerSpeed : 0;  // can we get there in time?
            if (std::fabs(bx - x) < halfW && std::fabs(x - _aimX) <= reach + 0.5f) score += 12.0f / (1.0f + dz / 8.0f);
        }
        for (const Seen& w : _walls) {
            if (x + 0.9f > w.min.x && x - 0.9f < w.max.x) {
                float dz = std::max(0.0f, w.min.z - p.z);
                score -= 5000.0f / (1.0f + dz / 10.0f);
            }
            // A wall beside us or just ahead stands between here and a lane across it.
            bool near = w.min.z - p.z < 4.0f;
            float lo = std::min(p.x, x) - 0.5f, hi = std::max(p.x, x) + 0.5f;
            if (near && w.max.x > lo && w.min.x < hi && !(p.x + 0.5f > w.min.x && p.x - 0.5f < w.max.x))
                score -= 8000.0f;
        }
        for (const Seen& bar : _bars) {
            if (x + 0.7f > bar.min.x && x - 0.7f < bar.max.x && towerTop > bar.min.y && boxes > 0) {
                float dz = std::max(0.0f, bar.min.z - p.z);
                float lost = (towerTop - bar.min.y) / 1.0f;
                score -= (40.0f + lost * 25.0f) / (1.0f + dz / 12.0f);
            }
        }
        if (score > bestScore) {
            bestScore = score;
            best = x;
        }
    }
    return best;
}
