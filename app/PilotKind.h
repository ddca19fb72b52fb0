// Who plays a run: nobody (the player), the autopilot, or the erratic player
// of soak runs (drags at random, taps and pauses).
#pragma once

enum class PilotKind { None, Autopilot, Random };
