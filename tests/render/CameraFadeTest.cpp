#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "platform/Engine.h"
#include "platform/Render.h"
#include "render/CameraFade.h"
#include "render/FrameBuilder.h"
#include "TestFont.h"

namespace {

struct BoxDistanceCase {
    const char* name;
    Vec3 point, centre, euler, scale;
    float distance;
};
void PrintTo(const BoxDistanceCase& c, std::ostream* os) { *os << c.name; }

class BoxDistance : public ::testing::TestWithParam<BoxDistanceCase> {};

TEST_P(BoxDistance, IsTheGapToTheNearestFaceEdgeOrCorner) {
    const BoxDistanceCase& c = GetParam();
    EXPECT_NEAR(DistanceToInstanceBox(c.point, c.centre, FromEuler(c.euler), c.scale), c.distance, 1e-4f);
}

// Worked by hand. A 4 x 1 x 2 bar at (0, 6, 10): faces at x = +-2, y = 5.5 / 6.5, z = 9 / 11.
INSTANTIATE_TEST_SUITE_P(
    Cases, BoxDistance,
    ::testing::Values(
        BoxDistanceCase{"inside", {1, 6.2f, 10.5f}, {0, 6, 10}, {0, 0, 0}, {4, 1, 2}, 0.0f},
        BoxDistanceCase{"below_the_face", {0, 4.5f, 10}, {0, 6, 10}, {0, 0, 0}, {4, 1, 2}, 1.0f},
        BoxDistanceCase{"before_the_face", {0.5f, 6, 6}, {0, 6, 10}, {0, 0, 0}, {4, 1, 2}, 3.0f},
        // Off the corner (2, 6.5, 9) by (1, 2, -2): sqrt(1 + 4 + 4) = 3.
        BoxDistanceCase{"off_a_corner", {3, 8.5f, 7}, {0, 6, 10}, {0, 0, 0}, {4, 1, 2}, 3.0f},
        // Turned 90 degrees about y the bar runs along z: its x faces are at +-1.
        BoxDistanceCase{"turned_about_y", {2.5f, 6, 10}, {0, 6, 10}, {0, 90, 0}, {4, 1, 2}, 1.5f},
        // A mirrored scale is the same box.
        BoxDistanceCase{"negative_scale", {0, 4.5f, 10}, {0, 6, 10}, {0, 0, 0}, {-4, -1, 2}, 1.0f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CameraFade, IsGoneNearTheEyeWholeFartherAndSmoothBetween) {
    EXPECT_EQ(CameraFade(0.0f), 0.0f);
    EXPECT_EQ(CameraFade(0.5f), 0.0f);
    EXPECT_EQ(CameraFade(2.5f), 1.0f);
    EXPECT_EQ(CameraFade(40.0f), 1.0f);
    // Half way (1.5) is a half; a quarter of the way (1.0) is 0.25^2 * (3 - 0.5) = 0.15625.
    EXPECT_NEAR(CameraFade(1.5f), 0.5f, 1e-6f);
    EXPECT_NEAR(CameraFade(1.0f), 0.15625f, 1e-6f);
    EXPECT_EQ(CameraFade(std::nanf("")), 0.0f);
}

class CameraFadeFrame : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(TestFont().Loaded()); }
    SceneObject* Bar(float y, Color c) {
        SceneObject* o = engine.scene.Create("bar");
        auto* r = o->Add<MeshRenderer>();
        r->GetMaterial()->color = c;
        o->SetLocalPosition({0, y, 10});
        o->SetLocalScale({6, 0.6f, 0.6f});
        return o;
    }
    void Build() { builder.Build(engine, 720, 1280, 1.0f / 60.0f, frame); }
    const PrimitiveBatch& Boxes() const { return frame.batches[static_cast<size_t>(MeshPrimitive::Box)]; }
    Engine engine;
    FrameBuilder builder{&TestFont()};
    FrameData frame;
};

TEST_F(CameraFadeFrame, APropTheCameraIsPassingFadesAndCastsNoShadow) {
    SceneObject* cam = engine.scene.Create("Main Camera");
    cam->tag = "MainCamera";
    cam->Add<Camera>();
    cam->SetLocalPosition({0, 8.5f, 10});
    Bar(8.5f + 0.3f + 1.0f, Color::Red());  // its underside 1.0 above the eye
    Bar(2.0f, Color::Blue());               // far below: drawn as it is
    Build();
    ASSERT_EQ(Boxes().casters.size(), 1u);
    EXPECT_EQ(Boxes().casters[0].color[2], 1.0f);
    ASSERT_EQ(Boxes().transparent.size(), 1u);
    EXPECT_NEAR(Boxes().transparent[0].color[3], 0.15625f, 1e-5f);

    // Once the eye is inside the bar it is not drawn at all.
    cam->SetLocalPosition({0, 9.8f, 10});
    Build();
    EXPECT_EQ(Boxes().transparent.size(), 0u);
    EXPECT_EQ(Boxes().casters.size(), 1u);
}

TEST_F(CameraFadeFrame, WithoutACameraNothingFades) {
    // With no camera the frame uses a neutral view from (0, 5, -10); a prop standing there is
    // still drawn whole, since no real eye is passing through it.
    SceneObject* bar = Bar(5.0f, Color::Red());
    bar->SetLocalPosition({0, 5, -10});
    Build();
    ASSERT_FALSE(frame.camera.valid);
    EXPECT_EQ(Boxes().casters.size(), 1u);
    EXPECT_EQ(Boxes().transparent.size(), 0u);
}

}  // namespace
