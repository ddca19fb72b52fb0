// EndLevelResult: the result panel of a won level. Slides in with the score
// and the best score, counts the coin total up, and asks for an interstitial
// on every second result screen of the program run.
//
// Children: 0 the best-score label, 1 holds the coin label as its child 0,
// 2 the score label.
#pragma once

#include "platform/Behaviour.h"

class EndLevelResult : public BehaviourOf<EndLevelResult> {
public:
    static constexpr const char* kClassName = "EndLevelResult";

    // Class-wide: result screens since the last interstitial request; game overs do not count.
    static inline int AdsShownCounter = 0;

    // Called at the end of the truck loading.
    void SetResult();
    void OnFrame() override;

    float ShownCoins() const { return TargetCoins; }

private:
    Routine SetResultE();

    float TargetCoins = 0;
    bool UpdateCoins = false;
};
