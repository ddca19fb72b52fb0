// RunnerSoundPlace: where the runner stands across the screen, for placing its
// sounds in stereo: -1 at the left edge, 0 in the middle, 1 at the right edge
// (0 when there is no runner or camera). Reads the scene only.
#pragma once

class Engine;

float RunnerSoundPlace(const Engine& engine);
