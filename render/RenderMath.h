// Matrices for the GL side of the front end. The world is y up and z forward
// with +x to the right of a camera looking along +z; GL's view space looks down
// -z. The view matrix below mirrors the camera's forward axis so that the image
// is not flipped left to right (+x world appears to the right on screen).
#pragma once

#include "common/Math.h"

// Column-major 4x4 matrix, as GL expects it: m[column * 4 + row].
struct Mat4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    static Mat4 Identity() { return {}; }
    float& At(int row, int col) { return m[col * 4 + row]; }
    float At(int row, int col) const { return m[col * 4 + row]; }
    Mat4 operator*(const Mat4& o) const;
    // Transforms a point (w = 1) and returns the homogeneous result's xyz and w.
    void TransformPoint(Vec3 p, float out[4]) const;
};

// World to GL view space for a camera at `position` with `rotation`: the
// camera's local +x stays +x, +y stays +y and its +z (forward) becomes -z.
Mat4 ViewMatrix(Vec3 position, Quat rotation);
// Standard GL perspective; fovY in degrees.
Mat4 Perspective(float fovYDegrees, float aspect, float nearClip, float farClip);
// Standard GL orthographic projection.
Mat4 Ortho(float left, float right, float bottom, float top, float nearClip, float farClip);

// World point to pixels from the bottom left of a viewport; z is the distance in
// front of the camera (negative behind it).
Vec3 ProjectToScreen(const Mat4& viewProj, const Mat4& view, Vec3 world, float width, float height);
