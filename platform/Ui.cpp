/*
 * Sizes a canvas to the window, shifts its anchored children towards the real screen edges and
 * works out the pixels an element covers. On entering a scene, with an engine present, the layout
 * runs at the current screen size, and a canvas then applies the anchors of its direct children.
 */
#include "platform/Ui.h"

#include <algorithm>
#include <cmath>

#include "platform/Engine.h"
#include "platform/SceneObject.h"

void Canvas::Layout(Vec2 screen) {
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0) return;
    _scale = std::min(screen.x / referenceResolution.x, screen.y / referenceResolution.y);
    SceneObject& o = Object();
    o.SetRotation(Quat::Identity());
    o.SetPosition({screen.x * 0.5f, screen.y * 0.5f, 0.0f});
    Vec3 parentScale = o.Parent() ? o.Parent()->LossyScale() : Vec3::One();
    // Dividing by the parent's scale leaves the canvas at _scale in the world; a parent scale near
    // zero is left out of the division.
    auto safe = [](float v, float s) { return std::fabs(s) > 1e-12f ? v / s : v; };
    o.SetLocalScale({safe(_scale, parentScale.x), safe(_scale, parentScale.y), 1.0f});
    for (SceneObject* child : o.Children())
        if (child)
            if (auto* a = child->Get<UiAnchor>()) a->Apply(screen);
}

Vec2 Canvas::Margin(Vec2 screen) const {
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0) return {0, 0};
    const float scale = std::min(screen.x / referenceResolution.x, screen.y / referenceResolution.y);
    if (!(scale > 0)) return {0, 0};
    // A 1080x1280 screen with a 720x1280 reference has scale min(1.5, 1) = 1, so the margin is
    // (1080 - 720) / 2 = 180 across and 0 down.
    return {std::max(0.0f, (screen.x / scale - referenceResolution.x) * 0.5f),
            std::max(0.0f, (screen.y / scale - referenceResolution.y) * 0.5f)};
}

void UiAnchor::Apply(Vec2 screen) {
    SceneObject& o = Object();
    const Canvas* canvas = o.Parent() ? o.Parent()->Get<Canvas>() : nullptr;
    if (!canvas) return;
    const Vec2 margin = canvas->Margin(screen);
    const Vec2 shift{Clamp(anchor.x, -1.0f, 1.0f) * margin.x, Clamp(anchor.y, -1.0f, 1.0f) * margin.y};
    const Vec3 p = o.LocalPosition();
    // Only the change since the last shift is added: going from 180 to 60 moves the child by -120,
    // and a repeated call by 0.
    o.SetLocalPosition({p.x + shift.x - _applied.x, p.y + shift.y - _applied.y, p.z});
    _applied = shift;
}

void UiAnchor::OnEnterScene() {
    if (Engine::Exists()) Apply(Engine::Get().screenSize);
}

void Canvas::OnEnterScene() {
    if (Engine::Exists()) Layout(Engine::Get().screenSize);
}

bool FillRect(Vec3 position, Vec2 screen, UiRect& out) {
    // The negated test also refuses a NaN coordinate.
    if (!(position.x >= 0 && position.x <= screen.x && position.y >= 0 && position.y <= screen.y)) return false;
    out = {0, 0, screen.x, screen.y};
    return true;
}

bool UiScreenRect(const SceneObject& o, Vec2 screen, UiRect& out) {
    Vec2 size{-1, -1};
    if (const auto* img = o.Get<Image>(); img && img->Enabled()) {
        if (img->fillScreen) return FillRect(o.Position(), screen, out);
        size = img->size;
    } else if (const auto* spr = o.Get<Sprite>(); spr && spr->Enabled()) {
        size = spr->size;
    } else if (const auto* pause = o.Get<PauseButton>(); pause && pause->Enabled()) {
        size = pause->size;
    }
    if (!(size.x > 0 && size.y > 0)) return false;
    const Pose p = o.WorldPose();
    const float hw = size.x * std::fabs(p.scale.x) * 0.5f, hh = size.y * std::fabs(p.scale.y) * 0.5f;
    out = {p.position.x - hw, p.position.y - hh, p.position.x + hw, p.position.y + hh};
    return true;
}
