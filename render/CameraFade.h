// Props the camera is about to fly through (an overhead bar at the tower's
// height, a wall top) fade out instead of filling the screen with one flat
// face cut by the near plane.
#pragma once

#include <string>

#include "common/Math.h"

// Distance from a point to the box of an instance: the unit cube (-0.5..0.5)
// scaled by `scale`, turned by `rotation` and centred at `centre`. 0 inside.
float DistanceToInstanceBox(Vec3 point, Vec3 centre, Quat rotation, Vec3 scale);

// Opacity factor for an instance whose box lies `distance` from the eye:
// 0 up to kCameraFadeGone, 1 from kCameraFadeFull on, smooth in between.
inline constexpr float kCameraFadeGone = 0.5f;
inline constexpr float kCameraFadeFull = 2.5f;
float CameraFade(float distance);

// A plant (a tree: trunk and crown; a bush) fades as one piece and from farther
// out: passing beside the camera, a crown alone would fill a corner of the view
// as a green ball whose trunk is already below the screen. `distance` is the
// eye's gap to the nearest of the plant's parts.
inline constexpr float kPlantFadeGone = 2.0f;
inline constexpr float kPlantFadeFull = 6.0f;
float PlantFade(float distance);

// True for the scenery objects that fade as plants: "Tree" and "Bush".
bool IsPlant(const std::string& name);
