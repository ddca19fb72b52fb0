// The primitive meshes a MeshRenderer names, built once on the CPU.
//
// Sizes follow the colliders so that a renderer and a collider on the same
// object agree: Box is a unit cube, Sphere has diameter 1, Cylinder and Capsule
// have diameter 1 and height 2 along y (as CapsuleCollider's defaults), Plane is
// 1x1 in xz facing +y, Quad is 1x1 in xy facing -z (toward a camera looking
// along +z). All are centred on the origin and scaled by the object's scale.
//
// Triangles wind counter-clockwise seen from outside in the math's right-handed
// sense; the renderer's view mirrors that into clockwise on screen.
#pragma once

#include <cstdint>
#include <vector>

#include "common/Math.h"
#include "platform/Render.h"

struct MeshVertex {
    Vec3 position;
    Vec3 normal;
};

struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;
    bool closed = true;  // false: seen from both sides (no back-face culling)
};

constexpr int kMeshPrimitiveCount = 6;
MeshData BuildPrimitiveMesh(MeshPrimitive primitive);

// The Sphere with a quarter of its triangles, for spheres seen small (a tree's
// crown down the track): its outline strays from the round one's by 3.4 % of
// the radius, under a pixel while the radius covers less than 24.
MeshData BuildCoarseSphere();
inline constexpr float kCoarseSphereMaxPixels = 24.0f;  // radius on screen, in pixels
