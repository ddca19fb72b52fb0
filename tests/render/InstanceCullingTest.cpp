/*
 * Checks both halves of sphere culling: that a primitive's bounding radius covers its scaled
 * vertices, and that a view volume made from a projection matrix keeps or rejects spheres as
 * expected. The radius test measures the real mesh data, so it fails if the radius and the
 * geometry drift apart. The volume tests place spheres inside, across and outside the edges of a
 * perspective camera's view and of an orthographic box. A radius too small or a volume too tight
 * would make visible things vanish.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "render/InstanceCulling.h"
#include "render/Meshes.h"

namespace {

// Every vertex of a primitive, scaled unevenly and turned, stays inside its
// bounding sphere; unscaled, the farthest one reaches it.
class BoundingRadiusTest : public ::testing::TestWithParam<MeshPrimitive> {};

TEST_P(BoundingRadiusTest, HoldsEveryVertexOfItsMesh) {
    const MeshPrimitive mesh = GetParam();
    const MeshData data = BuildPrimitiveMesh(mesh);
    const float unit[3] = {1, 1, 1};
    // The negative factor mirrors the mesh, so a radius worked from signed factors could come out
    // too small. A box corner at (0.5, 0.5, 0.5) goes to (1, -0.25, 1.75), which is 2.03 from the
    // centre.
    const float uneven[3] = {2.0f, -0.5f, 3.5f};
    const Quat turn = Normalize(Quat{0.3f, -0.5f, 0.2f, 0.8f});
    float farthest = 0;
    for (const MeshVertex& v : data.vertices) {
        farthest = std::max(farthest, Length(v.position));
        const Vec3 p =
            turn * Vec3{v.position.x * uneven[0], v.position.y * uneven[1], v.position.z * uneven[2]};
        EXPECT_LE(Length(p), BoundingRadius(mesh, uneven));
    }
    EXPECT_LE(farthest, BoundingRadius(mesh, unit));
    // Limits the slack to about one percent: a box whose corners lie 0.866 out may have a radius
    // of at most 0.875.
    EXPECT_GT(farthest, BoundingRadius(mesh, unit) * 0.99f)
        << "a sphere much larger than the mesh culls little";
}

INSTANTIATE_TEST_SUITE_P(Primitives, BoundingRadiusTest,
                         ::testing::Values(MeshPrimitive::Box, MeshPrimitive::Cylinder,
                                           MeshPrimitive::Capsule, MeshPrimitive::Sphere,
                                           MeshPrimitive::Plane, MeshPrimitive::Quad),
                         [](const auto& info) { return std::string(MeshPrimitiveName(info.param)); });

struct VolumeCase {
    const char* name;
    Vec3 centre;  // in the camera's frame: +x right, +y up, +z ahead
    float radius;
    bool touches;
};
void PrintTo(const VolumeCase& c, std::ostream* os) {
    *os << c.name;
}

// A camera at (2, 3, -5) looking along +z, 60 degrees high, portrait, clip 0.3 to 100.
class ViewVolumeTest : public ::testing::TestWithParam<VolumeCase> {
protected:
    const Vec3 eye{2, 3, -5};
    // Must stay declared after eye: members are initialised in declaration order and this one
    // reads it.
    const Mat4 viewProj = Perspective(60, 0.5625f, 0.3f, 100) * ViewMatrix(eye, Quat{});
};

TEST_P(ViewVolumeTest, KeepsWhatTheCameraCanSee) {
    const VolumeCase c = GetParam();
    // The camera is not turned, so adding eye is enough to move a case into the world. At 10 ahead
    // the left edge is at x = -3.25: a centre at -3.5 is about 0.24 from that plane, within its
    // radius of 0.5, while one at -5 is too far out.
    EXPECT_EQ(ViewVolume(viewProj).Touches(eye + c.centre, c.radius), c.touches);
}

// tan(30 degrees) = 0.577 up and down, 0.325 to the sides (per unit ahead).
INSTANTIATE_TEST_SUITE_P(
    Perspective, ViewVolumeTest,
    ::testing::Values(VolumeCase{"Ahead", {0, 0, 10}, 0.5f, true},
                      VolumeCase{"Behind", {0, 0, -3}, 0.5f, false},
                      VolumeCase{"BehindButReachingPastTheNearPlane", {0, 0, -0.3f}, 0.8f, true},
                      VolumeCase{"BeyondTheFarPlane", {0, 0, 101}, 0.5f, false},
                      VolumeCase{"OverlappingTheFarPlane", {0, 0, 100.4f}, 0.5f, true},
                      VolumeCase{"JustPastTheLeftEdge", {-3.5f, 0, 10}, 0.5f, true},
                      VolumeCase{"WellPastTheLeftEdge", {-5.0f, 0, 10}, 0.5f, false},
                      VolumeCase{"WellPastTheRightEdge", {5.0f, 0, 10}, 0.5f, false},
                      VolumeCase{"AboveTheTopEdge", {0, 7, 10}, 0.5f, false},
                      VolumeCase{"ALargeOneStraddlingTheTopEdge", {0, 7, 10}, 3.0f, true},
                      VolumeCase{"BelowTheBottomEdge", {0, -7, 10}, 0.5f, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The sun's orthographic box: 20 wide, 20 high, 1 to 50 deep.
TEST(OrthographicVolumeTest, KeepsWhatItsBoxHolds) {
    const ViewVolume box(Ortho(-10, 10, -10, 10, 1, 50));
    // GL's orthographic projection looks down -z.
    EXPECT_TRUE(box.Touches({0, 0, -20}, 0.5f));
    EXPECT_TRUE(box.Touches({10.3f, 0, -20}, 0.5f));
    // The nearest point of this sphere is at x = 10.1, outside the box; the one before it reaches
    // in to 9.8.
    EXPECT_FALSE(box.Touches({10.6f, 0, -20}, 0.5f));
    EXPECT_FALSE(box.Touches({0, -11, -20}, 0.5f));
    EXPECT_FALSE(box.Touches({0, 0, 0}, 0.5f)) << "in front of its near plane";
    EXPECT_FALSE(box.Touches({0, 0, -51}, 0.5f)) << "past its far plane";
}

}  // namespace
