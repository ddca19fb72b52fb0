#include "platform/Ui.h"

#include <algorithm>

#include "platform/Engine.h"
#include "platform/SceneObject.h"

void Canvas::Layout(Vec2 screen) {
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0) return;
    _scale = std::min(screen.x / referenceResolution.x, screen.y / referenceResolution.y);
    SceneObject& o = Object();
    o.SetRotation(Quat::Identity());
    o.SetPosition({screen.x * 0.5f, screen.y * 0.5f, 0.0f});
    Vec3 parentScale = o.Parent() ? o.Parent()->LossyScale() : Vec3::One();
    auto safe = [](float v, float s) { return std::fabs(s) > 1e-12f ? v / s : v; };
    o.SetLocalScale({safe(_scale, parentScale.x), safe(_scale, parentScale.y), 1.0f});
}

void Canvas::OnEnterScene() {
    if (Engine::Exists()) Layout(Engine::Get().screenSize);
}
