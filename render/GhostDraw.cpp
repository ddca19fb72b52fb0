#include "render/GhostDraw.h"

#include <algorithm>
#include <cmath>

#include "render/FrameBuilder.h"
#include "render/Font.h"

namespace {
// A box's visible size (the Box template's body) before its sideways widening.
constexpr Vec3 kBoxSize{0.96f, 0.48f, 0.96f};
// Stride length of the run cycle, so the ghost's legs keep pace with its ground speed.
constexpr float kUnitsPerCycle = 2.6f;

InstanceData Instance(Vec3 p, Quat q, Vec3 s, Color c, float edge) {
    return {{p.x, p.y, p.z}, {q.x, q.y, q.z, q.w}, {s.x, s.y, s.z}, {c.r, c.g, c.b, c.a}, edge};
}

Color Ghostly(Color c, Color tint, float alpha) {
    // Mostly the ghost's tint, a little of the part's own colour so limbs read apart.
    return {c.r * 0.35f + tint.r * 0.65f, c.g * 0.35f + tint.g * 0.65f, c.b * 0.35f + tint.b * 0.65f, alpha};
}
}  // namespace

void AddGhosts(const GhostFigures& ghosts, const Font* font, FigureParts& parts, FrameData& out) {
    for (int g = 0; g < std::min(ghosts.count, GhostFigures::kMax); ++g) {
        const GhostFigure& f = ghosts.figures[g];
        const float alpha = std::clamp(f.alpha, 0.0f, 1.0f);
        if (alpha <= 0.004f || !IsFinite(f.runner.position) || !IsFinite(f.runner.rotation)) continue;
        const Pose body{f.runner.position, Normalize(f.runner.rotation), Vec3::One()};
        const int state = f.boxCount > 0 ? 2 : 1;
        BuildFigure(PoseForState(state, f.runner.position.z / kUnitsPerCycle, 0), parts);
        for (const FigurePart& p : parts) {
            const Vec3 position = body.TransformPoint(p.position);
            const Quat rotation = Normalize(body.rotation * p.rotation);
            out.batches[static_cast<size_t>(p.mesh)].transparent.push_back(
                Instance(position, rotation, p.scale, Ghostly(FrameBuilder::FigurePalette(p.color), f.tint, alpha),
                         0));
        }
        float top = f.runner.position.y + 2.1f;
        for (uint32_t i = 0; f.boxes && i < f.boxCount; ++i) {
            const GhostPose& b = f.boxes[i];
            if (!IsFinite(b.position) || !IsFinite(b.rotation)) continue;
            const Vec3 size{kBoxSize.x * std::clamp(b.width, 0.1f, 10.0f), kBoxSize.y, kBoxSize.z};
            out.batches[static_cast<size_t>(MeshPrimitive::Box)].transparent.push_back(
                Instance(b.position, Normalize(b.rotation), size, {f.tint.r, f.tint.g, f.tint.b, alpha * 0.85f}, 1));
            top = std::max(top, b.position.y + 0.6f);
        }
        if (!font || !f.label || !*f.label) continue;
        // The name floats above the tower and turns to the camera.
        const float s = 0.016f;
        UiPlacement at{Pose{Vec3{f.runner.position.x, top + 0.3f, f.runner.position.z}, out.camera.rotation,
                            Vec3{s, s, s}},
                       false};
        AddText(out.worldUi, *font, at, f.label, 30, TextAlign::Center, {1, 1, 1, std::min(1.0f, alpha * 2.0f)},
                {0.05f, 0.1f, 0.25f, std::min(1.0f, alpha * 1.5f)}, false);
    }
}
