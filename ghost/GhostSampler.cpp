/*
 * Copies the runner's pose and as many tower boxes as fit from the live scene into the caller's
 * storage. A scene without a tower still succeeds, with count 0.
 */
#include "ghost/GhostSampler.h"

#include "level/Global.h"
#include "platform/Physics.h"
#include "platform/SceneObject.h"
#include "tower/Box.h"
#include "tower/TowerController.h"

namespace GhostSampler {
bool Sample(const Global& global, GhostPose& runner, GhostPose* boxes, uint32_t capacity, uint32_t& count) {
    count = 0;
    const SceneObject* player = global.Player.Get();
    if (!player) return false;
    runner.position = player->Position();
    runner.rotation = player->Rotation();
    runner.width = 1;
    const TowerController* tower = global.OurTower ? global.OurTower->Get<TowerController>() : nullptr;
    if (!tower) return true;
    for (const auto& b : tower->boxes) {
        if (count >= capacity) break;
        const PhysicsBody* body = b ? b->obj.Get() : nullptr;
        const SceneObject* o = body ? &body->Object() : nullptr;
        if (!o) continue;
        // The slot is taken after the checks, so a skipped box leaves no gap: with the second of
        // three gone, slots 0 and 1 hold the first and third.
        GhostPose& p = boxes[count++];
        p.position = o->Position();
        p.rotation = o->Rotation();
        p.width = o->LocalScale().x;
    }
    return true;
}
}  // namespace GhostSampler
