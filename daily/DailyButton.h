// DailyButton: the daily track's entry on the menu. Off the daily track its
// label reads "DAILY TRACK" over today's standing (best score, attempts,
// streak) and a press puts today's track in play (a scene load); on it, the
// menu's level line names the day and a press goes back to the levels.
// Neither way changes the stored level.
#pragma once

#include "platform/Behaviour.h"
#include "platform/Ref.h"
#include "platform/SceneObject.h"

class DailyButton : public BehaviourOf<DailyButton> {
public:
    static constexpr const char* kClassName = "DailyButton";

    Ref<SceneObject> LevelLabel;  // the menu's "LEVEL : N" line, which names the day on the daily track

    void OnStart() override;
    void OnPointerPress() override;

private:
    bool _pressed = false;
};
