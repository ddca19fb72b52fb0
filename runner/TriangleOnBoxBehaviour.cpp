/*
 * Scales each frame's turn by that frame's deltaTime, so at 60 frames per second one step is about
 * 1.33 degrees.
 */
#include "runner/TriangleOnBoxBehaviour.h"

#include "platform/Engine.h"
#include "platform/Registry.h"
#include "platform/SceneObject.h"

REGISTER_BEHAVIOUR(TriangleOnBoxBehaviour);

namespace {
constexpr float kDegreesPerSecond = 80.0f;
}

void TriangleOnBoxBehaviour::OnFrame() {
    Object().RotateLocal(Vec3::Up(), kDegreesPerSecond * Time().deltaTime);
}
