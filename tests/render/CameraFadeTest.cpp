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

TEST(PlantFade, IsGoneBesideTheEyeWholeFartherAndSmoothBetween) {
    EXPECT_EQ(PlantFade(0.0f), 0.0f);
    EXPECT_EQ(PlantFade(kPlantFadeGone), 0.0f);
    EXPECT_EQ(PlantFade(kPlantFadeFull), 1.0f);
    EXPECT_NEAR(PlantFade(0.5f * (kPlantFadeGone + kPlantFadeFull)), 0.5f, 1e-6f);
    EXPECT_EQ(PlantFade(std::nanf("")), 0.0f);
}

struct TreeCase {
    const char* name;
    Vec3 eye;
    float alpha;  // the one opacity both parts are drawn with; 0: neither is drawn
};
void PrintTo(const TreeCase& c, std::ostream* os) { *os << c.name; }

class TreeBesideTheCamera : public CameraFadeFrame, public ::testing::WithParamInterface<TreeCase> {};

// A tree at (10, 0, 10): a trunk up to 1.5 and a crown from 1.3 to 3.7, 2.2 wide.
TEST_P(TreeBesideTheCamera, FadesTrunkAndCrownTogether) {
    const TreeCase c = GetParam();
    SceneObject* cam = engine.scene.Create("Main Camera");
    cam->tag = "MainCamera";
    cam->Add<Camera>();
    cam->SetLocalPosition(c.eye);
    SceneObject* tree = engine.scene.Create("Tree");
    tree->SetLocalPosition({10, 0, 10});
    SceneObject* trunk = engine.scene.Create("Trunk", tree);
    trunk->Add<MeshRenderer>()->mesh = MeshPrimitive::Cylinder;
    trunk->SetLocalPosition({0, 0.75f, 0});
    trunk->SetLocalScale({0.4f, 1.5f, 0.4f});
    SceneObject* crown = engine.scene.Create("Crown", tree);
    crown->Add<MeshRenderer>()->mesh = MeshPrimitive::Sphere;
    crown->SetLocalPosition({0, 2.5f, 0});
    crown->SetLocalScale({2.2f, 2.4f, 2.2f});
    Build();
    auto drawn = [&](MeshPrimitive m) {
        const PrimitiveBatch& b = frame.batches[static_cast<size_t>(m)];
        std::vector<float> alphas;
        for (const auto* list : {&b.casters, &b.others, &b.transparent})
            for (const InstanceData& d : *list) alphas.push_back(d.color[3]);
        return alphas;
    };
    const std::vector<float> trunks = drawn(MeshPrimitive::Cylinder), crowns = drawn(MeshPrimitive::Sphere);
    if (c.alpha == 0) {
        EXPECT_TRUE(crowns.empty()) << "a crown without its trunk";
        EXPECT_TRUE(trunks.empty());
        return;
    }
    ASSERT_EQ(trunks.size(), 1u);
    ASSERT_EQ(crowns.size(), 1u);
    EXPECT_NEAR(crowns[0], c.alpha, 1e-5f);
    EXPECT_EQ(trunks[0], crowns[0]) << "trunk and crown fade apart";
}

INSTANTIATE_TEST_SUITE_P(
    Eyes, TreeBesideTheCamera,
    ::testing::Values(
        // The eye level with the crown, one unit beside it: a prop would still show (fade 0.16 at 1.0).
        TreeCase{"CrownAtArmsLength", {10 - 1.1f - 1.0f, 2.5f, 10}, 0.0f},
        // Four units beside the crown, half way through the fade; the trunk is farther.
        TreeCase{"HalfWayOut", {10 - 1.1f - 4.0f, 2.5f, 10}, 0.5f},
        TreeCase{"WellClear", {10 - 1.1f - 12.0f, 2.5f, 10}, 1.0f}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
