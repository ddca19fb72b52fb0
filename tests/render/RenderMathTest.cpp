#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>

#include "platform/Engine.h"
#include "platform/Render.h"
#include "render/RenderMath.h"

namespace {

struct ProjectionCase {
    const char* name;
    Vec3 cameraPosition;
    Vec3 cameraEuler;
    float fov;
    Vec2 screen;
    // Where the four offsets below land, worked as a pinhole: x = w/2 (1 + (ox/oz) / (tan(fov/2) w/h)),
    // y = h/2 (1 + (oy/oz) / tan(fov/2)); the offsets are in the camera's frame, so its place and turn drop out.
    std::array<Vec2, 4> onScreen;
};
// Printed by name, so a test's listing says which case it is.
void PrintTo(const ProjectionCase& c, std::ostream* os) { *os << c.name; }

// 60 degrees on a 720 x 1280 portrait screen: tan 30 = 0.57735, so (3, 1, 12) lands at
// x = 360 (1 + 0.25 / 0.32476) = 637.13, y = 640 (1 + 0.08333 / 0.57735) = 732.38.
constexpr std::array<Vec2, 4> kPortrait60{{{360, 640}, {637.13f, 732.38f}, {212.20f, 566.10f}, {567.85f, 1471.38f}}};

class ProjectionTest : public ::testing::TestWithParam<ProjectionCase> {};

// The GL matrices must put every point where the engine's camera says it is,
// or presses, world labels and the image would disagree.
TEST_P(ProjectionTest, MatchesTheEngineCamera) {
    const ProjectionCase c = GetParam();
    Engine engine;
    engine.screenSize = c.screen;
    SceneObject* o = engine.scene.Create("cam");
    o->SetLocalPosition(c.cameraPosition);
    o->SetLocalEuler(c.cameraEuler);
    Camera* cam = o->Add<Camera>();
    cam->fieldOfView = c.fov;
    const Mat4 view = ViewMatrix(c.cameraPosition, FromEuler(c.cameraEuler));
    const Mat4 viewProj = Perspective(c.fov, c.screen.x / c.screen.y, 0.3f, 1000.0f) * view;
    const Vec3 offsets[4] = {{0, 0, 10}, {3, 1, 12}, {-4, -2, 30}, {1.5f, 6, 8}};
    for (int i = 0; i < 4; ++i) {
        const Vec3 offset = offsets[i];
        SCOPED_TRACE(::testing::Message() << "offset " << offset.x << "," << offset.y << "," << offset.z);
        const Vec3 world = c.cameraPosition + FromEuler(c.cameraEuler) * offset;
        const Vec3 engineSays = cam->WorldToScreenPoint(world);
        const Vec3 got = ProjectToScreen(viewProj, view, world, c.screen.x, c.screen.y);
        EXPECT_NEAR(got.x, c.onScreen[i].x, 0.05f);
        EXPECT_NEAR(got.y, c.onScreen[i].y, 0.05f);
        EXPECT_NEAR(engineSays.x, c.onScreen[i].x, 0.05f);
        EXPECT_NEAR(engineSays.y, c.onScreen[i].y, 0.05f);
        EXPECT_NEAR(got.z, offset.z, 1e-3f);  // depth along the view is the offset's forward part
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cameras, ProjectionTest,
    ::testing::Values(ProjectionCase{"AtTheOrigin", {0, 0, 0}, {0, 0, 0}, 60, {720, 1280}, kPortrait60},
                      ProjectionCase{"BehindTheRunner", {0, 8.5f, -11}, {24, 0, 0}, 60, {720, 1280}, kPortrait60},
                      ProjectionCase{"TurnedAndRolled", {3, 2, 5}, {-10, 35, 8}, 45, {1280, 720},
                                     {{{640, 360}, {857.28f, 432.43f}, {524.12f, 302.06f}, {802.96f, 1011.84f}}}},
                      ProjectionCase{"SteepOnHighDpi", {-2, 20, 40}, {60, -120, 0}, 75, {1440, 2560},
                                     {{{720, 1280}, {1137.03f, 1419.01f}, {497.58f, 1168.79f}, {1032.77f, 2531.10f}}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RenderMathTest, WorldRightAppearsOnTheRightWhenLookingDownTheTrack) {
    const Mat4 view = ViewMatrix({0, 0, 0}, Quat::Identity());
    const Mat4 vp = Perspective(60, 0.5625f, 0.3f, 100) * view;
    const Vec3 right = ProjectToScreen(vp, view, {2, 0, 10}, 720, 1280);
    const Vec3 left = ProjectToScreen(vp, view, {-2, 0, 10}, 720, 1280);
    const Vec3 up = ProjectToScreen(vp, view, {0, 2, 10}, 720, 1280);
    EXPECT_GT(right.x, 360);
    EXPECT_LT(left.x, 360);
    EXPECT_GT(up.y, 640);
    // In front of the camera is inside GL's depth range.
    float clip[4];
    vp.TransformPoint({0, 0, 10}, clip);
    EXPECT_GT(clip[3], 0);
    EXPECT_LT(std::fabs(clip[2] / clip[3]), 1.0f);
}

TEST(RenderMathTest, OrthoMapsItsBoxOntoClipSpace) {
    const Mat4 o = Ortho(0, 720, 0, 1280, -1, 1);
    float a[4], b[4];
    o.TransformPoint({0, 0, 0}, a);
    o.TransformPoint({720, 1280, 0}, b);
    EXPECT_FLOAT_EQ(a[0], -1);
    EXPECT_FLOAT_EQ(a[1], -1);
    EXPECT_FLOAT_EQ(b[0], 1);
    EXPECT_FLOAT_EQ(b[1], 1);
}

}  // namespace
