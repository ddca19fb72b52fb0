// GhostSetting: the menu's switch for the ghosts. A press steps through
// OFF, 25 %, 40 % and 60 % opacity and back to OFF, stored at once as
// "GhostsOn" and "GhostOpacity"; child 0's label reads "GHOSTS OFF" or
// "GHOSTS 40%". A stored opacity between the steps reads as the next step up.
#pragma once

#include "platform/Behaviour.h"

class GhostSetting : public BehaviourOf<GhostSetting> {
public:
    static constexpr const char* kClassName = "GhostSetting";
    static constexpr int kSteps[] = {25, 40, 60};

    void OnStart() override;
    void OnPointerPress() override;

private:
    void Show();
};
