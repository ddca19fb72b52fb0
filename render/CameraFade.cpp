/*
 * Measures how far a point lies from a turned, scaled box and maps such a distance to an opacity
 * between 0 and 1, with a farther ramp for plants chosen by exact object name.
 */
#include "render/CameraFade.h"

#include <algorithm>
#include <cmath>

float DistanceToInstanceBox(Vec3 point, Vec3 centre, Quat rotation, Vec3 scale) {
    // Undoes rotation but not scale, so the gap stays in world units: local.x 3 with scale.x 2
    // gives dx 2.
    const Vec3 local = Inverse(Normalize(rotation)) * (point - centre);
    const float dx = std::max(std::fabs(local.x) - 0.5f * std::fabs(scale.x), 0.0f);
    const float dy = std::max(std::fabs(local.y) - 0.5f * std::fabs(scale.y), 0.0f);
    const float dz = std::max(std::fabs(local.z) - 0.5f * std::fabs(scale.z), 0.0f);
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

float CameraFade(float distance) {
    if (!(distance > kCameraFadeGone)) return 0.0f;  // NaN counts as inside
    if (distance >= kCameraFadeFull) return 1.0f;
    const float t = (distance - kCameraFadeGone) / (kCameraFadeFull - kCameraFadeGone);
    // Smoothstep, level at both ends so the fade has no visible kink: distance 1 gives t 0.25 and
    // opacity 0.15625.
    return t * t * (3.0f - 2.0f * t);
}

float PlantFade(float distance) {
    if (!(distance > kPlantFadeGone)) return 0.0f;  // NaN counts as inside
    if (distance >= kPlantFadeFull) return 1.0f;
    const float t = (distance - kPlantFadeGone) / (kPlantFadeFull - kPlantFadeGone);
    return t * t * (3.0f - 2.0f * t);
}

bool IsPlant(const std::string& name) { return name == "Tree" || name == "Bush"; }
