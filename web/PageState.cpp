#include "web/PageState.h"

#include <cstdio>

#include "level/Global.h"
#include "level/StoredKeys.h"
#include "platform/Engine.h"
#include "runner/PlayerController.h"
#include "tower/TowerController.h"
#include "web/WebFrontEnd.h"

namespace {

bool Active(const Ref<SceneObject>& o) {
    return o && o->ActiveInHierarchy();
}

const char* Screen(const Global* g) {
    if (!g) return "loading";
    if (Active(g->EndGameCanvas)) return "finish";
    if (Active(g->GameOverCanvas)) return "game over";
    if (Active(g->MainMenuCanvas)) return "menu";
    if (Active(g->InGameCanvas)) return "run";
    return "other";
}

}  // namespace

std::string DescribePage(Engine& engine, const WebFrontEnd& front) {
    Global* g = Global::Main();
    const PlayerController* pc = g && g->Player ? g->Player->Get<PlayerController>() : nullptr;
    const TowerController* tower = g && g->OurTower ? g->OurTower->Get<TowerController>() : nullptr;
    const float z = g && g->Player ? g->Player->Position().z : 0.0f;
    char buf[512];
    std::snprintf(buf, sizeof buf,
                  "{\"frames\": %lld, \"screen\": \"%s\", \"running\": %s, \"paused\": %s, \"playerZ\": %.3f, "
                  "\"playerX\": %.3f, \"dragging\": %s, \"boxes\": %d, \"distanceTraveled\": %.3f, "
                  "\"level\": %d, \"coins\": %d, \"persistent\": %s, \"width\": %d, \"height\": %d}",
                  front.Frames(), Screen(g), g && !Global::GameStop ? "true" : "false",
                  front.Paused() ? "true" : "false", static_cast<double>(z),
                  static_cast<double>(g && g->Player ? g->Player->Position().x : 0.0f),
                  pc && pc->Dragging() ? "true" : "false", tower ? tower->NumberOfBox() : 0,
                  static_cast<double>(g ? g->DistanceTraveled : 0.0f),
                  engine.settings->Read(StoredKeys::CurrentLevel, 1), engine.settings->Read(StoredKeys::CoinsSaved, 0),
                  engine.settings->IsPersistent() ? "true" : "false", static_cast<int>(front.Drawable().x),
                  static_cast<int>(front.Drawable().y));
    return buf;
}
