// The autopilot's planner written out literally: every edge of the search
// looks at every wall, bar and box in view. Slow, and the yardstick for the
// game's planner, which must choose exactly the same path (bit for bit) while
// looking only at what can touch each slice of track.
#pragma once

#include <vector>

#include "app/TrackPlanner.h"

struct LiteralPlan {
    std::vector<float> path;
    bool blocked = false;
};

LiteralPlan PlanLiterally(const TrackPlanner::Tuning& t, const TrackView& v);
