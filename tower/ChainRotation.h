// ChainRotation: how a tower box turns along the chain between its neighbours.
//
// The rule is the look rotation whose forward is Left x dir and whose up hint
// is dir + Up (dir the unit direction from the box below to the box above),
// read back as Euler angles with the pitch dropped. Because that forward has
// no x, the yaw it reads back is always 0 or 180 degrees and only the roll is
// free, so the result has a closed form: a box leaning up turns by yaw 180 and
// roll atan2(dx n, n^2 + dy) with n = |(dy, dz)|, a box hanging down by yaw 0
// and the roll of the mirrored chain. ChainRotation computes that closed form
// and takes the literal chain near the directions where the literal rule
// itself jumps (a box lying flat, an up hint close to zero, Euler gimbal
// lock), so it gives the literal rotation everywhere (within 1e-5, up to the
// sign of the quaternion, which names the same rotation).
#pragma once

#include "common/Math.h"

// The closed form; the rotation a tower box takes between the boxes above and below.
Quat ChainRotation(Vec3 up, Vec3 down);
// The rule written out: LookRotation -> ToEuler -> FromEuler without the pitch.
Quat ChainRotationLiteral(Vec3 up, Vec3 down);
