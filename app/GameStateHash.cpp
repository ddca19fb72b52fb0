/*
 * Feeds the engine's state, the run's class-wide values, the scene's game components and the
 * stored settings into one hasher, in a fixed order. The digest and the finiteness check share
 * that walk, so they cover the same fields.
 */
#include "app/GameStateHash.h"

#include <cstdio>

#include "level/EndLevelResult.h"
#include "level/Global.h"
#include "platform/Engine.h"
#include "platform/SceneObject.h"
#include "platform/StateHash.h"
#include "render/RenderQuality.h"
#include "runner/PlayerController.h"
#include "tower/Box.h"
#include "tower/TowerController.h"

namespace {
// The order and set of fields are part of the digest's meaning: adding, dropping or moving one
// changes the hashes, and replays recorded earlier then no longer match their final hash.
void HashGameState(const Engine& e, StateHasher& h) {
    HashEngineState(e, h);
    h.Bool(Global::GameStop);
    h.F32(Global::CurrentScore), h.F32(Global::TargetScore);
    h.I32(EndLevelResult::AdsShownCounter);
    e.scene.ForEachObject([&](SceneObject& o) {
        if (const auto* g = o.Get<Global>()) {
            h.F32(g->DistanceToTravel), h.F32(g->DistanceTraveled);
            h.Bool(g->UpdateScore);
        }
        if (auto* pc = o.Get<PlayerController>()) {
            h.F32(pc->Xspeed), h.F32(pc->Zspeed);
            h.I32(pc->MaxHeighReached);
            h.Bool(pc->Dragging()), h.Bool(pc->IsLevelEnded());
            h.F32(pc->InputTarget()), h.F32(pc->InputOffset());
        }
        if (const auto* t = o.Get<TowerController>()) {
            h.I32(t->score);
            h.F32(t->ScoreTick());
            h.V3(t->topPosition), h.V3(t->topVel);
            // The count goes in ahead of the boxes, so chains of different length differ even
            // before their contents are read.
            h.U64(t->boxes.size());
            for (const auto& b : t->boxes) {
                h.I32(b->idx);
                h.Bool(b->update), h.Bool(b->updateZError), h.Bool(b->FeverEnabledbox);
                h.F32(b->yDefault), h.F32(b->instability);
                h.V3(b->position), h.V3(b->vel);
            }
        }
    });
    for (const auto& [key, value] : e.settings->All()) {
        // Where this display's render quality settled says nothing of the run.
        if (key == kSettledQualitySettingKey) continue;
        // Key and value both go in, so the same number stored under another key gives another
        // digest.
        h.Str(key);
        h.I32(value);
    }
}
}  // namespace

uint64_t GameStateHash(const Engine& e) {
    StateHasher h;
    HashGameState(e, h);
    return h.Value();
}

bool GameStateFinite(const Engine& e) {
    StateHasher h;
    HashGameState(e, h);
    return h.AllFinite();
}

std::string HashText(uint64_t hash) {
    // Sixteen digits and the closing nul. Leading zeros are kept, so 0x1f becomes 000000000000001f
    // and texts have equal length.
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(hash));
    return buf;
}
