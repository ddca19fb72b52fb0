/*
 * Builds primitive meshes and checks their geometry directly, with no graphics device. One set of
 * tests runs per primitive and compares the extent, the winding, the normals and the index range
 * with what a renderer needs. A further test holds the coarse sphere against the full one, so that
 * swapping them changes the triangle count but hardly the outline. Collapsed triangles are skipped
 * throughout, because they have no facing to judge.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

#include "render/Meshes.h"

namespace {

struct MeshCase {
    MeshPrimitive primitive;
    Vec3 min, max;  // the documented extent
};
// Printed by name, so a test's listing says which case it is.
void PrintTo(const MeshCase& c, std::ostream* os) { *os << MeshPrimitiveName(c.primitive); }

class MeshesTest : public ::testing::TestWithParam<MeshCase> {};

TEST_P(MeshesTest, HasItsDocumentedSize) {
    const MeshCase c = GetParam();
    MeshData m = BuildPrimitiveMesh(c.primitive);
    ASSERT_FALSE(m.vertices.empty());
    // Starts with the bounds inside out and far away, so the first vertex replaces all six values.
    Vec3 mn{1e9f, 1e9f, 1e9f}, mx{-1e9f, -1e9f, -1e9f};
    for (const MeshVertex& v : m.vertices) {
        mn = {std::min(mn.x, v.position.x), std::min(mn.y, v.position.y), std::min(mn.z, v.position.z)};
        mx = {std::max(mx.x, v.position.x), std::max(mx.y, v.position.y), std::max(mx.z, v.position.z)};
    }
    for (int i = 0; i < 3; ++i) {
        const float* a = &mn.x;
        const float* b = &mx.x;
        EXPECT_NEAR(a[i], (&c.min.x)[i], 1e-3f) << "axis " << i;
        EXPECT_NEAR(b[i], (&c.max.x)[i], 1e-3f) << "axis " << i;
    }
}

// Back-face culling and lighting both rely on triangles that face where their normals point.
TEST_P(MeshesTest, TrianglesFaceOutwardWithUnitNormals) {
    MeshData m = BuildPrimitiveMesh(GetParam().primitive);
    // Ends the test on failure, since the loop reads indices three at a time and a leftover one
    // would take it past the end.
    ASSERT_EQ(m.indices.size() % 3, 0u);
    int checked = 0;
    for (size_t i = 0; i < m.indices.size(); i += 3) {
        const MeshVertex& a = m.vertices[m.indices[i]];
        const MeshVertex& b = m.vertices[m.indices[i + 1]];
        const MeshVertex& c = m.vertices[m.indices[i + 2]];
        // Points to the side from which a, b, c run counter-clockwise. Its length is twice the
        // triangle's area, so it is near zero for a collapsed triangle.
        const Vec3 face = Cross(b.position - a.position, c.position - a.position);
        if (Length(face) < 1e-6f) continue;  // the pole of a sphere
        const Vec3 n = Normalize(a.normal + b.normal + c.normal);
        EXPECT_GT(Dot(face, n), 0.0f) << "triangle " << i / 3;
        // Agreeing with the normals is not enough: a mesh turned wholly inside out, normals
        // included, would pass that. A closed mesh surrounds the origin, so the direction to a
        // triangle's middle serves as a second opinion on which way is out.
        if (m.closed) {
            const Vec3 centre = (a.position + b.position + c.position) / 3.0f;
            EXPECT_GE(Dot(n, centre), -1e-4f) << "triangle " << i / 3 << " faces inward";
        }
        ++checked;
    }
    // Without this, a mesh made only of collapsed triangles would pass.
    EXPECT_GT(checked, 0);
    for (const MeshVertex& v : m.vertices) EXPECT_NEAR(Length(v.normal), 1.0f, 1e-3f);
    for (uint16_t idx : m.indices) EXPECT_LT(idx, m.vertices.size());
}

INSTANTIATE_TEST_SUITE_P(
    Primitives, MeshesTest,
    ::testing::Values(MeshCase{MeshPrimitive::Box, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
                      MeshCase{MeshPrimitive::Sphere, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
                      MeshCase{MeshPrimitive::Cylinder, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}},
                      MeshCase{MeshPrimitive::Capsule, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}},
                      MeshCase{MeshPrimitive::Plane, {-0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}},
                      MeshCase{MeshPrimitive::Quad, {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}}),
    [](const auto& info) { return std::string(MeshPrimitiveName(info.param.primitive)); });

}  // namespace

namespace {

// The coarse sphere stands in for the round one: the same size, outward
// faces, every vertex on the surface, a quarter of the triangles.
TEST(CoarseSphereTest, IsTheSphereWithAQuarterOfItsTriangles) {
    const MeshData fine = BuildPrimitiveMesh(MeshPrimitive::Sphere);
    const MeshData coarse = BuildCoarseSphere();
    ASSERT_FALSE(coarse.vertices.empty());
    EXPECT_TRUE(coarse.closed);
    // Multiplying the coarse count keeps the comparison exact, where dividing the fine one could
    // round.
    EXPECT_EQ(coarse.indices.size() * 4, fine.indices.size());
    for (const MeshVertex& v : coarse.vertices) {
        EXPECT_NEAR(Length(v.position), 0.5f, 1e-4f);
        EXPECT_NEAR(Dot(v.normal, Normalize(v.position)), 1.0f, 1e-4f);
    }
    for (uint16_t idx : coarse.indices) ASSERT_LT(idx, coarse.vertices.size());
    for (size_t i = 0; i < coarse.indices.size(); i += 3) {
        const Vec3 a = coarse.vertices[coarse.indices[i]].position;
        const Vec3 b = coarse.vertices[coarse.indices[i + 1]].position;
        const Vec3 c = coarse.vertices[coarse.indices[i + 2]].position;
        const Vec3 face = Cross(b - a, c - a);
        if (Length(face) < 1e-6f) continue;  // at a pole
        EXPECT_GT(Dot(face, (a + b + c) / 3.0f), 0.0f) << "triangle " << i / 3 << " faces inward";
    }
    // Around the equator (the outline seen from the side) a segment's middle
    // lies within 3.5 % of the radius.
    float lowest = 1;
    // Edge k runs from corner k to corner (k + 1) % 3, so k = 2 closes the triangle. With n equal
    // segments the middle of an equator edge lies at cos(180 / n degrees) of the radius: 0.9659
    // for twelve, which passes, and 0.9595 for eleven, which does not.
    for (size_t i = 0; i < coarse.indices.size(); i += 3)
        for (int k = 0; k < 3; ++k) {
            const Vec3 a = coarse.vertices[coarse.indices[i + k]].position;
            const Vec3 b = coarse.vertices[coarse.indices[i + (k + 1) % 3]].position;
            if (std::fabs(a.y) < 1e-4f && std::fabs(b.y) < 1e-4f)
                lowest = std::min(lowest, Length((a + b) * 0.5f) / 0.5f);
        }
    // The starting value of 1 is still there if no edge matched, which would make the next check
    // pass without testing anything.
    EXPECT_LT(lowest, 1.0f) << "no edge runs along the equator";
    EXPECT_GT(lowest, 0.965f);
}

}  // namespace
