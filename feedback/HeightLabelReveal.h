// HeightLabelReveal: keeps one rung of the finish ladder out of sight until it
// means something. The rung's panel (child 0: its tick and its label) shows once
// the run's HUD has gone (the finish puts it away), the character is within
// revealDistance of the rung along the track and the rung stands no higher than
// aboveTop over the tower's top box; from then on it stays. So the ladder never smears into a column of tiny labels far down the
// track, and at the finish it climbs beside the tower up to the next rung or two
// instead of running up past the top of the screen.
#pragma once

#include "platform/Behaviour.h"

class HeightLabelReveal : public BehaviourOf<HeightLabelReveal> {
public:
    static constexpr const char* kClassName = "HeightLabelReveal";

    float revealDistance = 40.0f;  // world units along the track, before the rung
    float aboveTop = 1.5f;         // world units over the tower's top box

    bool Shown() const { return _shown; }

    void OnStart() override;
    void OnLateFrame() override;

private:
    bool _shown = false;
};
