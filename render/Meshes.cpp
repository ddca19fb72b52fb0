/*
 * Builds the unit meshes as vertex and index lists. Flat faces go through AddQuad; round shapes
 * are profiles of rings that Revolve turns into a skin, with Cap closing a cylinder's ends. The
 * helpers append to a MeshData and offset their indices by the vertices already there, so several
 * can share one mesh. Indices are 16 bits wide, so a mesh must stay within 65536 vertices; the
 * largest here, the full sphere, has 425.
 */
#include "render/Meshes.h"

#include <cmath>
#include <utility>

namespace {

// Corners must run counter-clockwise seen from the side n points to; triangles a b c and a c d
// then both face it. Quads share no vertices, so a box has 24 and keeps its hard edges.
void AddQuad(MeshData& m, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 n) {
    auto base = static_cast<uint16_t>(m.vertices.size());
    for (Vec3 p : {a, b, c, d}) m.vertices.push_back({p, n});
    for (int i : {0, 1, 2, 0, 2, 3}) m.indices.push_back(static_cast<uint16_t>(base + i));
}

MeshData Box() {
    MeshData m;
    const float h = 0.5f;
    // Each face: four corners counter-clockwise seen from outside.
    AddQuad(m, {h, -h, -h}, {h, h, -h}, {h, h, h}, {h, -h, h}, {1, 0, 0});
    AddQuad(m, {-h, -h, h}, {-h, h, h}, {-h, h, -h}, {-h, -h, -h}, {-1, 0, 0});
    AddQuad(m, {-h, h, -h}, {-h, h, h}, {h, h, h}, {h, h, -h}, {0, 1, 0});
    AddQuad(m, {-h, -h, h}, {-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {0, -1, 0});
    AddQuad(m, {h, -h, h}, {h, h, h}, {-h, h, h}, {-h, -h, h}, {0, 0, 1});
    AddQuad(m, {-h, -h, -h}, {-h, h, -h}, {h, h, -h}, {h, -h, -h}, {0, 0, -1});
    return m;
}

// A surface of revolution about y from a profile of (radius, y, normal radial, normal y) rings.
struct Ring {
    float radius, y, nr, ny;
};
void Revolve(MeshData& m, const std::vector<Ring>& rings, int segments) {
    auto base = static_cast<uint16_t>(m.vertices.size());
    // Each ring repeats its first point at the full turn, so seg + 1 never has to wrap: 24
    // segments take 25 vertices.
    for (const Ring& r : rings)
        for (int s = 0; s <= segments; ++s) {
            float a = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
            float cx = std::cos(a), sz = std::sin(a);
            m.vertices.push_back(
                {{r.radius * cx, r.y, r.radius * sz}, Normalize(Vec3{r.nr * cx, r.ny, r.nr * sz})});
        }
    const int stride = segments + 1;
    for (size_t i = 0; i + 1 < rings.size(); ++i)
        for (int s = 0; s < segments; ++s) {
            auto v = [&](size_t ring, int seg) { return static_cast<uint16_t>(base + ring * stride + seg); };
            // Rings run from the bottom up; angle runs from +x toward +z, which
            // is clockwise seen from above, so this order faces outward.
            uint16_t a = v(i, s), b = v(i, s + 1), c = v(i + 1, s + 1), d = v(i + 1, s);
            for (uint16_t idx : {a, d, c, a, c, b}) m.indices.push_back(idx);
        }
}

// The rim is made anew, not shared with Revolve's ring, because a cap's normals point along y and
// the wall's point outward.
void Cap(MeshData& m, float y, float radius, int segments, bool up) {
    auto centre = static_cast<uint16_t>(m.vertices.size());
    Vec3 n{0, up ? 1.0f : -1.0f, 0};
    m.vertices.push_back({{0, y, 0}, n});
    for (int s = 0; s <= segments; ++s) {
        float a = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
        m.vertices.push_back({{radius * std::cos(a), y, radius * std::sin(a)}, n});
    }
    for (int s = 0; s < segments; ++s) {
        auto a = static_cast<uint16_t>(centre + 1 + s), b = static_cast<uint16_t>(centre + 2 + s);
        if (up) std::swap(a, b);  // seen from above the ring runs clockwise
        for (uint16_t idx : {centre, a, b}) m.indices.push_back(idx);
    }
}

// Hemisphere rings from the equator toward a pole, offset along y.
void AddHemisphere(std::vector<Ring>& rings, float radius, float yOffset, bool top, int steps,
                   bool skipEquator) {
    // Both halves come out in rising y, as Revolve needs: the bottom runs from pole to equator,
    // the top from equator to pole. skipEquator drops i = 0, which is the equator only for the top
    // half.
    for (int i = skipEquator ? 1 : 0; i <= steps; ++i) {
        int k = top ? i : steps - i;
        float phi = 0.5f * kPi * static_cast<float>(k) / static_cast<float>(steps);
        float c = std::cos(phi), s = std::sin(phi) * (top ? 1.0f : -1.0f);
        rings.push_back({radius * c, yOffset + radius * s, c, s});
    }
}

MeshData Sphere(int steps, int segments) {
    MeshData m;
    std::vector<Ring> rings;
    // The lower half ends on the equator ring, so the upper half leaves it out: 8 steps give 9 + 8
    // = 17 rings.
    AddHemisphere(rings, 0.5f, 0, false, steps, false);
    AddHemisphere(rings, 0.5f, 0, true, steps, true);
    Revolve(m, rings, segments);
    return m;
}

MeshData Cylinder() {
    MeshData m;
    Revolve(m, {{0.5f, -1.0f, 1, 0}, {0.5f, 1.0f, 1, 0}}, 24);
    Cap(m, 1.0f, 0.5f, 24, true);
    Cap(m, -1.0f, 0.5f, 24, false);
    return m;
}

MeshData Capsule() {
    MeshData m;
    std::vector<Ring> rings;
    const int steps = 6;
    // Both equators are kept, at y -0.5 and 0.5: the strip Revolve puts between them is the
    // straight wall.
    AddHemisphere(rings, 0.5f, -0.5f, false, steps, false);
    AddHemisphere(rings, 0.5f, 0.5f, true, steps, false);
    Revolve(m, rings, 20);
    return m;
}

MeshData Plane() {
    MeshData m;
    m.closed = false;
    AddQuad(m, {-0.5f, 0, -0.5f}, {-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, -0.5f}, {0, 1, 0});
    return m;
}

MeshData Quad() {
    MeshData m;
    m.closed = false;
    AddQuad(m, {-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}, {0, 0, -1});
    return m;
}

}  // namespace

MeshData BuildPrimitiveMesh(MeshPrimitive primitive) {
    switch (primitive) {
        case MeshPrimitive::Box:
            return Box();
        case MeshPrimitive::Cylinder:
            return Cylinder();
        case MeshPrimitive::Capsule:
            return Capsule();
        case MeshPrimitive::Sphere:
            return Sphere(8, 24);
        case MeshPrimitive::Plane:
            return Plane();
        case MeshPrimitive::Quad:
            return Quad();
    }
    // Reached only by a value that no case names.
    return Box();
}

// 8 bands of 12 segments give 192 triangles against the full sphere's 768. A segment spans 30
// degrees, so its middle falls short by 1 - cos 15 degrees, about 0.034 of the radius.
MeshData BuildCoarseSphere() {
    return Sphere(4, 12);
}
