// LevelSpawner: on every level chunk. As soon as the chunk exists it asks the
// main camera's Global for its successor, so the track builds itself one
// chunk per request until the finish line stands.
#pragma once

#include "platform/Behaviour.h"

class LevelSpawner : public BehaviourOf<LevelSpawner> {
public:
    static constexpr const char* kClassName = "LevelSpawner";
    void OnStart() override;
};
