#include "app/GameOverCause.h"

#include <algorithm>
#include <cmath>

#include "app/Autopilot.h"
#include "level/LevelSpawner.h"
#include "platform/Engine.h"
#include "platform/Physics.h"
#include "platform/SceneObject.h"

namespace {
const std::string kObstacle = "Obstacle";
constexpr float kBodyRadius = 0.45f;
constexpr float kNear = 1.5f;  // how far from the body an obstacle can be and still be the one it met
}  // namespace

GameOverCause FindGameOverCause(Engine& e, const SceneObject& character) {
    const Vec3 p = character.Position();
    const SceneObject* best = nullptr;
    float bestDistance = kNear;
    Vec3 bestMin{}, bestMax{};
    e.scene.ForEachObject([&](SceneObject& o) {
        if (o.tag != kObstacle || !o.ActiveInHierarchy()) return;
        auto* c = o.Get<BoxCollider>();
        if (!c || !c->IsActiveAndEnabled() || c->IsTrigger()) return;
        Vec3 mn, mx;
        ColliderBounds(*c, mn, mx);
        if (mn.y > p.y + 1.9f) return;  // a bar overhead: it takes boxes, not the run
        const float dx = std::max({mn.x - p.x, p.x - mx.x, 0.0f});
        const float dz = std::max({mn.z - p.z, p.z - mx.z, 0.0f});
        const float d = std::sqrt(dx * dx + dz * dz) - kBodyRadius;
        if (d < bestDistance) bestDistance = d, best = &o, bestMin = mn, bestMax = mx;
    });
    GameOverCause cause{"track", "none", "side"};
    if (!best) return cause;
    const SceneObject* chunk = best->Parent();
    while (chunk && !chunk->Get<LevelSpawner>()) chunk = chunk->Parent();
    float localZ = best->Position().z;
    if (chunk) {
        cause.chunk = chunk->name;
        localZ = best->Position().z - chunk->Position().z;
    }
    cause.obstacle = best->name + "@" + std::to_string(static_cast<int>(std::lround(localZ)));
    // Head on: the body stood short of the obstacle's near face, within its width.
    const bool within = p.x > bestMin.x - kBodyRadius * 0.5f && p.x < bestMax.x + kBodyRadius * 0.5f;
    cause.face = within && p.z < bestMin.z ? "front" : "side";
    return cause;
}
