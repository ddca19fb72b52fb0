/*
 * Checks the rumble pulse that each haptic kind maps to: none is empty or longer than half a
 * second, and no two share a length or a strength. Every check reads PulseFor afresh, so no state
 * passes between them.
 */
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "render/ControllerHaptics.h"

namespace {

// A new kind is tested only once it is listed here, and the two counts of 5 below must grow with
// the list.
const HapticKind kKinds[] = {HapticKind::Success, HapticKind::Warning, HapticKind::Failure,
                             HapticKind::LightImpact, HapticKind::HeavyImpact};

TEST(ControllerHapticsTest, EveryKindHasItsOwnStrengthAndLength) {
    std::set<uint32_t> lengths;
    std::set<std::pair<uint16_t, uint16_t>> strengths;
    for (HapticKind k : kKinds) {
        const RumblePulse p = ControllerHaptics::PulseFor(k);
        EXPECT_GT(p.milliseconds, 0u) << HapticKindName(k);
        EXPECT_LE(p.milliseconds, 500u) << HapticKindName(k) << ": a pulse is short";
        // Sets drop duplicates, so their final size shows whether all values differ.
        lengths.insert(p.milliseconds);
        strengths.insert({p.lowFrequency, p.highFrequency});
    }
    EXPECT_EQ(lengths.size(), 5u);
    EXPECT_EQ(strengths.size(), 5u);
    // The light tap is the weakest and shortest, the failure the longest.
    const RumblePulse light = ControllerHaptics::PulseFor(HapticKind::LightImpact);
    const RumblePulse heavy = ControllerHaptics::PulseFor(HapticKind::HeavyImpact);
    EXPECT_LT(light.lowFrequency, heavy.lowFrequency);
    EXPECT_LT(light.milliseconds, heavy.milliseconds);
    for (HapticKind k : kKinds)
        EXPECT_LE(ControllerHaptics::PulseFor(k).milliseconds,
                  ControllerHaptics::PulseFor(HapticKind::Failure).milliseconds);
}

}  // namespace
