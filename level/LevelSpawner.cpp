/*
 * Asks Global for the next chunk when its own starts.
 */
#include "level/LevelSpawner.h"

#include "level/Global.h"
#include "platform/Registry.h"

REGISTER_BEHAVIOUR(LevelSpawner);

void LevelSpawner::OnStart() {
    if (Global* g = Global::Main()) g->SpawnNewLevel(&Object());
}
