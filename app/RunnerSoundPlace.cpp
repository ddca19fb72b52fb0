/*
 * Projects the runner's position through the main camera and turns its screen x into a stereo
 * place.
 */
#include "app/RunnerSoundPlace.h"

#include <algorithm>
#include <cmath>

#include "level/Global.h"
#include "platform/Engine.h"
#include "platform/Render.h"
#include "platform/SceneObject.h"

float RunnerSoundPlace(const Engine& engine) {
    const Global* g = Global::Main();
    const Camera* cam = engine.MainCamera();
    if (!g || !g->Player || !cam || !(engine.screenSize.x > 0)) return 0.0f;
    const Vec3 at = cam->WorldToScreenPoint(g->Player->Position());
    if (!(at.z > 0)) return 0.0f;
    // Maps 0..width to -1..1: on a screen 1280 wide, x 960 gives 0.5.
    const float place = at.x / engine.screenSize.x * 2.0f - 1.0f;
    return std::isfinite(place) ? std::clamp(place, -1.0f, 1.0f) : 0.0f;
}
