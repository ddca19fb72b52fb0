/*
 * Builds the camera and projection matrices and maps world points to pixels. Matrices act on
 * column vectors, so projection * view applies the view first. A new Mat4 starts as the identity,
 * and the builders set only the entries that differ.
 */
#include "render/RenderMath.h"

#include <cmath>

Mat4 Mat4::operator*(const Mat4& o) const {
    Mat4 r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += At(row, k) * o.At(k, c);
            r.At(row, c) = s;
        }
    return r;
}

void Mat4::TransformPoint(Vec3 p, float out[4]) const {
    for (int row = 0; row < 4; ++row)
        out[row] = At(row, 0) * p.x + At(row, 1) * p.y + At(row, 2) * p.z + At(row, 3);
}

Mat4 ViewMatrix(Vec3 position, Quat rotation) {
    Quat q = Normalize(rotation);
    Vec3 right = q * Vec3::Right(), up = q * Vec3::Up(), forward = q * Vec3::Forward();
    Mat4 v;
    // Rows are the camera axes; forward is negated for GL's -z viewing direction.
    const Vec3 rows[3] = {right, up, -forward};
    for (int r = 0; r < 3; ++r) {
        v.At(r, 0) = rows[r].x;
        v.At(r, 1) = rows[r].y;
        v.At(r, 2) = rows[r].z;
        // Moves the camera to the origin, measured along its own axes. For an unrotated camera at
        // (0, 0, -10) the z row gets -10, so the world origin lands 10 units in front.
        v.At(r, 3) = -Dot(rows[r], position);
    }
    return v;
}

Mat4 Perspective(float fovYDegrees, float aspect, float nearClip, float farClip) {
    float f = 1.0f / std::tan(fovYDegrees * kDeg2Rad * 0.5f);
    Mat4 p;
    p.At(0, 0) = f / aspect;
    p.At(1, 1) = f;
    // Together with the next entry this maps near to -1 and far to 1 after the divide by w.
    p.At(2, 2) = (farClip + nearClip) / (nearClip - farClip);
    p.At(2, 3) = 2.0f * farClip * nearClip / (nearClip - farClip);
    p.At(3, 2) = -1.0f;
    // Makes w the distance in front of the camera, which needs the identity's last 1 cleared.
    p.At(3, 3) = 0.0f;
    return p;
}

Mat4 Ortho(float left, float right, float bottom, float top, float nearClip, float farClip) {
    Mat4 o;
    o.At(0, 0) = 2.0f / (right - left);
    o.At(1, 1) = 2.0f / (top - bottom);
    o.At(2, 2) = -2.0f / (farClip - nearClip);
    o.At(0, 3) = -(right + left) / (right - left);
    o.At(1, 3) = -(top + bottom) / (top - bottom);
    o.At(2, 3) = -(farClip + nearClip) / (farClip - nearClip);
    return o;
}

Vec3 ProjectToScreen(const Mat4& viewProj, const Mat4& view, Vec3 world, float width, float height) {
    float clip[4], eye[4];
    viewProj.TransformPoint(world, clip);
    view.TransformPoint(world, eye);
    // Keeps the division finite for points level with the camera.
    float w = std::fabs(clip[3]) > 1e-6f ? clip[3] : 1e-6f;
    return {(clip[0] / w * 0.5f + 0.5f) * width, (clip[1] / w * 0.5f + 0.5f) * height, -eye[2]};
}
