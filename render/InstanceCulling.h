// InstanceCulling: which instances a pass can leave out because nothing of
// them falls inside its view. Every instance is bounded by a sphere around its
// centre (its primitive's unit mesh, scaled by the largest axis of its scale,
// whatever its rotation); a sphere wholly outside one plane of a view's
// frustum draws not a single pixel there, so leaving it out changes nothing
// in the picture. On a software rasteriser the vertices of every instance
// cost the drawing thread's time whether they land on screen or not: the
// trees behind the camera and beyond the far plane are most of a track's.
#pragma once

#include <array>

#include "platform/Render.h"
#include "render/RenderMath.h"

// The radius of the sphere around an instance of `mesh` at `scale`.
float BoundingRadius(MeshPrimitive mesh, const float scale[3]);

// The six planes of a view's clip volume (perspective or orthographic), from
// its world-to-clip matrix, pointing inward.
class ViewVolume {
public:
    explicit ViewVolume(const Mat4& viewProj);
    // False only when the sphere lies wholly outside the volume.
    bool Touches(Vec3 centre, float radius) const;

private:
    struct Plane {
        Vec3 normal;  // unit
        float offset;
    };
    std::array<Plane, 6> _planes{};
};
