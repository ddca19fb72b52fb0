// Who plays a run: nobody (the player), the autopilot, the erratic player of
// soak runs (drags at random, taps and pauses), or the autopilot behind a
// person's limits (app/HumanPilot.h), quick or slower.
#pragma once

enum class PilotKind { None, Autopilot, Random, Human, HumanSlow };
