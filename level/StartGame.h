// StartGame: on the start button (a child of the main camera). The first
// press starts the run and fades the how-to-play hint; later presses do nothing.
#pragma once

#include "platform/Behaviour.h"
#include "platform/Ref.h"
#include "platform/SceneObject.h"

class StartGame : public BehaviourOf<StartGame> {
public:
    static constexpr const char* kClassName = "StartGame";

    Ref<SceneObject> Slider;  // the how-to-play hint, carrying HowToPlay

    void OnPointerPress() override;

private:
    bool Done = false;
};
