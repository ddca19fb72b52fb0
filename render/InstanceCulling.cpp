#include "render/InstanceCulling.h"

#include <algorithm>
#include <cmath>

float BoundingRadius(MeshPrimitive mesh, const float scale[3]) {
    // The farthest point of each unit mesh from its centre (see Meshes.cpp).
    float unit = 0.8660254f;  // a box's corner
    switch (mesh) {
        case MeshPrimitive::Box:
            unit = 0.8660254f;
            break;
        case MeshPrimitive::Cylinder:
            unit = 1.1180340f;  // the rim of a cap: half a unit out, a unit up
            break;
        case MeshPrimitive::Capsule:
            unit = 1.0f;
            break;
        case MeshPrimitive::Sphere:
            unit = 0.5f;
            break;
        case MeshPrimitive::Plane:
        case MeshPrimitive::Quad:
            unit = 0.7071068f;
            break;
    }
    const float largest = std::max({std::fabs(scale[0]), std::fabs(scale[1]), std::fabs(scale[2])});
    // A little room for the rounding of the vertex shader's own arithmetic.
    return unit * largest * 1.001f + 1e-4f;
}

ViewVolume::ViewVolume(const Mat4& m) {
    // Inside the clip volume -w <= x, y, z <= w: each bound is a plane of the
    // rows of the matrix (w's row plus or minus the row of x, y or z).
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side) {
            const float sign = side == 0 ? 1.0f : -1.0f;
            Vec3 n{m.At(3, 0) + sign * m.At(axis, 0), m.At(3, 1) + sign * m.At(axis, 1),
                   m.At(3, 2) + sign * m.At(axis, 2)};
            float d = m.At(3, 3) + sign * m.At(axis, 3);
            const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
            Plane& p = _planes[static_cast<size_t>(axis * 2 + side)];
            if (!(length > 0) || !std::isfinite(length)) {
                p = {{0, 0, 0}, 1};  // a degenerate plane leaves out nothing
                continue;
            }
            p = {{n.x / length, n.y / length, n.z / length}, d / length};
        }
}

bool ViewVolume::Touches(Vec3 c, float radius) const {
    for (const Plane& p : _planes)
        if (p.normal.x * c.x + p.normal.y * c.y + p.normal.z * c.z + p.offset < -radius) return false;
    return true;
}
