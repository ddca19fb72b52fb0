/*
 * Fills an engine's scene with meshes, an animator and canvases, lets FrameBuilder turn it into
 * FrameData, and checks the instance batches and UI vertices that come out, with no drawing
 * involved. The tests share one fixture, whose engine, builder and frame live for a single test.
 * Scene changes reach the checks only through a Build call, and tests that depend on canvas layout
 * run engine.Frame first, because that is what lays the canvas out. The plate tests extend the
 * fixture with window sizes and stamp scales, and the last test counts allocations once the
 * buffers are warm.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "TestFont.h"
#include "bench/AllocCounter.h"
#include "platform/Engine.h"
#include "platform/Render.h"
#include "platform/Ui.h"
#include "render/Font.h"
#include "render/FrameBuilder.h"
#include "render/RenderTestScene.h"

namespace {

class FrameBuilderTest : public ::testing::Test {
protected:
    // Runs once before the suite's tests, so a font that fails to load is reported here and not as
    // odd text quads later.
    static void SetUpTestSuite() { ASSERT_TRUE(TestFont().Loaded()); }
    // Reuses the same frame object on each call, so a test that builds twice also checks that the
    // second result replaces the first. Only dt moves time here; the engine itself is not stepped.
    void Build(float dt = 1.0f / 60.0f) { builder.Build(engine, 720, 1280, dt, frame); }
    const PrimitiveBatch& Batch(MeshPrimitive m) const { return frame.batches[static_cast<size_t>(m)]; }
    // Returns the object so the caller can place it afterwards; without a parent it is created
    // with a null one.
    SceneObject* MeshObject(const char* name, MeshPrimitive m, Color c, SceneObject* parent = nullptr) {
        SceneObject* o = engine.scene.Create(name, parent);
        auto* r = o->Add<MeshRenderer>();
        r->mesh = m;
        r->GetMaterial()->color = c;
        return o;
    }
    Engine engine;
    FrameBuilder builder{&TestFont()};
    FrameData frame;
};

bool Near(const float* a, Vec3 b, float eps = 1e-4f) {
    return std::fabs(a[0] - b.x) < eps && std::fabs(a[1] - b.y) < eps && std::fabs(a[2] - b.z) < eps;
}

TEST_F(FrameBuilderTest, InstancesSitAtTheObjectsWorldPlacement) {
    SceneObject* parent = engine.scene.Create("parent");
    parent->SetLocalPosition({3, 1, 5});
    parent->SetLocalEuler({10, 40, -20});
    parent->SetLocalScale({2, 0.5f, 1.5f});
    SceneObject* child = MeshObject("child", MeshPrimitive::Sphere, Color::Red(), parent);
    child->SetLocalPosition({1, 2, -1});
    child->SetLocalEuler({0, 30, 5});
    child->SetLocalScale({0.5f, 3, 1});
    Build();
    ASSERT_EQ(Batch(MeshPrimitive::Sphere).casters.size(), 1u);
    const InstanceData& d = Batch(MeshPrimitive::Sphere).casters[0];
    // Worked by hand (Euler order y, then x, then z): the child's offset scaled by the parent is
    // (2, 1, -1.5); the parent's turn takes it to (0.78070, 0.51224, -2.52549), added to (3, 1, 5).
    // Scales multiply: (2, 0.5, 1.5) * (0.5, 3, 1). The turns compose to the quaternion
    // (x, y, z, w) = (0.09545, 0.57149, -0.14496, 0.80204).
    EXPECT_TRUE(Near(d.position, {3.78070f, 1.51224f, 2.47451f}))
        << d.position[0] << ", " << d.position[1] << ", " << d.position[2];
    EXPECT_TRUE(Near(d.scale, {1, 1.5f, 1.5f})) << d.scale[0] << ", " << d.scale[1] << ", " << d.scale[2];
    // A quaternion and its negative describe the same turn, so the test takes the absolute value
    // of their dot product, which is 1 for equal unit quaternions whichever sign the builder
    // produced.
    const Quat turn{0.09545f, 0.57149f, -0.14496f, 0.80204f};
    EXPECT_NEAR(std::fabs(d.rotation[0] * turn.x + d.rotation[1] * turn.y + d.rotation[2] * turn.z +
                          d.rotation[3] * turn.w),
                1.0f, 1e-4f);
}

TEST_F(FrameBuilderTest, AColourWrittenDuringAFrameShowsInThatFramesImage) {
    SceneObject* box = MeshObject("box", MeshPrimitive::Box, Color::White());
    // This build puts a white box in the frame first, so a colour or instance kept from it would
    // show in the checks after the second build.
    Build();
    box->Get<MeshRenderer>()->GetMaterial()->color = Color(1, 0.84f, 0, 1);  // fever gold
    Build();
    ASSERT_EQ(Batch(MeshPrimitive::Box).casters.size(), 1u);
    // Blue tells the two colours apart most clearly: 1 for the white box, 0 for the gold one.
    EXPECT_FLOAT_EQ(Batch(MeshPrimitive::Box).casters[0].color[2], 0.0f);
    EXPECT_FLOAT_EQ(Batch(MeshPrimitive::Box).casters[0].color[1], 0.84f);
}

TEST_F(FrameBuilderTest, OnlyActiveEnabledOpaqueRenderersAreDrawnOpaque) {
    MeshObject("shown", MeshPrimitive::Box, Color::White());
    SceneObject* hiddenParent = engine.scene.Create("hidden parent");
    MeshObject("under hidden", MeshPrimitive::Box, Color::White(), hiddenParent);
    // Only the parent is switched off; the child's own flag is untouched, so the builder has to
    // respect the state of the parent too.
    hiddenParent->SetActive(false);
    SceneObject* disabled = MeshObject("disabled", MeshPrimitive::Box, Color::White());
    disabled->Get<MeshRenderer>()->SetEnabled(false);
    // With alpha 0 this box must land in none of the three lists, not even the transparent one.
    MeshObject("clear", MeshPrimitive::Box, Color(1, 1, 1, 0));
    // The near box is created before the far one, so plain scene order would put z = 1 first and
    // fail the order check below.
    MeshObject("glass near", MeshPrimitive::Box, Color(1, 1, 1, 0.5f))->SetLocalPosition({0, 0, 1});
    MeshObject("glass far", MeshPrimitive::Box, Color(1, 1, 1, 0.5f))->SetLocalPosition({0, 0, 50});
    SceneObject* flat = MeshObject("no shadow", MeshPrimitive::Box, Color::White());
    flat->Get<MeshRenderer>()->castShadow = false;
    Build();
    const PrimitiveBatch& b = Batch(MeshPrimitive::Box);
    // Only "shown" is left here. The box with castShadow off goes to others, and the two
    // half-clear boxes go to transparent.
    EXPECT_EQ(b.casters.size(), 1u);
    EXPECT_EQ(b.others.size(), 1u);
    ASSERT_EQ(b.transparent.size(), 2u);
    EXPECT_FLOAT_EQ(b.transparent[0].position[2], 50.0f) << "see-through instances draw far to near";
}

TEST_F(FrameBuilderTest, AnAnimatorBecomesTheFigureInItsPose) {
    SceneObject* runner = engine.scene.Create("runner");
    runner->SetLocalPosition({2, 0, 30});
    auto* anim = runner->Add<Animator>();
    auto* r = runner->Add<MeshRenderer>();  // its colour dresses the figure; its own mesh is not drawn
    r->mesh = MeshPrimitive::Cylinder;
    r->GetMaterial()->color = Color(0.9f, 0.1f, 0.5f, 1);
    anim->SetInteger("CharAnimStat", 1);
    Build();
    EXPECT_EQ(frame.figures, 1);
    // The total equals the figure's parts exactly, so a cylinder drawn for the renderer as well
    // would make it one too many.
    EXPECT_EQ(frame.InstanceCount(), static_cast<size_t>(kFigurePartCount));
    EXPECT_TRUE(Batch(MeshPrimitive::Cylinder).casters.empty());
    bool shirt = false;
    float top = -1e9f;
    for (const auto& b : frame.batches)
        for (const InstanceData& d : b.casters) {
            EXPECT_NEAR(d.position[0], 2.0f, 1.0f);
            EXPECT_NEAR(d.position[2], 30.0f, 1.5f);
            top = std::max(top, d.position[1]);
            // Compared exactly, without a tolerance: the material's red and blue must arrive in a
            // part unchanged.
            shirt = shirt || (d.color[0] == 0.9f && d.color[2] == 0.5f);
        }
    EXPECT_TRUE(shirt);
    EXPECT_GT(top, 1.4f);
    anim->SetInteger("CharAnimStat", 6);
    // Sixty builds of 1/60 s give the pose one second to change, since the builder advances it by
    // the dt it is given.
    for (int i = 0; i < 60; ++i) Build();
    // Starts again from far below, or the standing figure's height would survive as the maximum.
    top = -1e9f;
    for (const auto& b : frame.batches)
        for (const InstanceData& d : b.casters) top = std::max(top, d.position[1]);
    EXPECT_LT(top, 0.6f) << "the figure should lie on the ground";
}

TEST_F(FrameBuilderTest, CanvasElementsAreInScreenPixelsAndWorldLabelsInTheWorld) {
    RenderScene s = BuildRenderScene(engine, 3, 1);
    engine.Frame(0);  // lays out the canvas
    Build();
    ASSERT_GT(frame.screenUi.QuadCount(), 0);
    // One pixel of slack on each side of the 720 x 1280 window leaves room for edges that reach
    // slightly past it.
    for (const UiVertex& v : frame.screenUi.vertices) {
        EXPECT_GE(v.x, -1);
        EXPECT_LE(v.x, 721);
        EXPECT_GE(v.y, -1);
        EXPECT_LE(v.y, 1281);
        EXPECT_EQ(v.z, 0);
    }
    // The score label sits 420 reference pixels above the screen centre.
    float minY = 1e9f, maxY = -1e9f;
    // Picks out the score label by its look: text with full blue and a visible outline. The middle
    // of its lowest and highest vertex is then compared with 640 + 420 = 1060, so y grows upwards.
    for (const UiVertex& v : frame.screenUi.vertices)
        if (static_cast<int>(v.mode) == static_cast<int>(UiMode::Text) && v.color[2] == 255 &&
            v.outline[3] > 0) {
            minY = std::min(minY, v.y);
            maxY = std::max(maxY, v.y);
        }
    EXPECT_NEAR((minY + maxY) * 0.5f, 640 + 420, 20);
    ASSERT_GT(frame.worldUi.QuadCount(), 0);
    // A depth near 40 shows that these vertices are world coordinates, unlike the screen list,
    // where z is 0.
    for (const UiVertex& v : frame.worldUi.vertices) EXPECT_NEAR(v.z, 40, 0.5f);
}

// A plate with its text, stamped in from several times its size at a point of
// a narrow window: drawn at most as wide as the window and inside it, and
// still larger than at rest while it is stamped.
struct StampCase {
    const char* name;
    float scale;
    float x;  // reference pixels from the canvas centre
    int width = 390, height = 844;
};
void PrintTo(const StampCase& c, std::ostream* os) { *os << c.name; }
class StampedPlate : public FrameBuilderTest, public ::testing::WithParamInterface<StampCase> {
protected:
    // The plate's drawn left and right edges in pixels.
    std::pair<float, float> Draw(float scale) {
        const float w = static_cast<float>(GetParam().width);
        // Must be set before engine.Frame below, which lays the canvas out for this size.
        engine.screenSize = {w, static_cast<float>(GetParam().height)};
        // The objects are made on the first call only; later calls move and scale the same plate,
        // so rest and stamped widths belong to one scene.
        if (!plate) {
            SceneObject* cv = engine.scene.Create("canvas");
            canvas = cv->Add<Canvas>();
            plate = engine.scene.Create("Plate", cv);
            auto* img = plate->Add<Image>();
            img->size = {300, 110};
            img->color = Color::Red();
            render_scene::Label(engine, plate, "Height", {0, 10, 0}, "110M", 90, Color::White());
            // A panel parked far off the screen, waiting to slide in.
            SceneObject* parked = engine.scene.Create("Parked", cv);
            parked->SetLocalPosition({3000, 0, 0});
            parked->Add<Image>()->size = {600, 400};
        }
        plate->SetLocalPosition({GetParam().x, 300, 0});
        plate->SetLocalScale({scale, scale, 1});
        engine.Frame(0);
        builder.Build(engine, GetParam().width, GetParam().height, 1.0f / 60, frame);
        float x0 = 1e9f, x1 = -1e9f;
        for (int q = 0; q < frame.screenUi.QuadCount(); ++q) {
            const UiVertex* v = &frame.screenUi.vertices[static_cast<size_t>(q) * 4];
            float qx0 = v[0].x, qx1 = v[0].x;
            for (int i = 1; i < 4; ++i) qx0 = std::min(qx0, v[i].x), qx1 = std::max(qx1, v[i].x);
            // Skips only quads that start beyond the right edge. A plate quad that merely sticks
            // out still starts inside the window, so it reaches the checks below and fails them.
            if (qx0 > w) continue;  // the parked panel
            // The plate's width is taken from its image alone, while the text quads still have to
            // pass the window checks.
            if (static_cast<int>(v[0].mode) != static_cast<int>(UiMode::Text)) x0 = std::min(x0, qx0), x1 = std::max(x1, qx1);
            EXPECT_GE(qx0, 0) << "scale " << scale;
            EXPECT_LE(qx1, w) << "scale " << scale;
        }
        return {x0, x1};
    }
    SceneObject* plate = nullptr;
    Canvas* canvas = nullptr;
};

TEST_P(StampedPlate, ComesInNoWiderThanTheWindowAndInsideIt) {
    const auto rest = Draw(1);
    const float restWidth = rest.second - rest.first;
    // At rest the plate has its own size at the window's scale, whatever else the canvas holds.
    EXPECT_NEAR(restWidth, 300 * canvas->ScaleFactor(), 1.0f);
    const auto stamped = Draw(GetParam().scale);
    const float width = stamped.second - stamped.first;
    // All cases scale by 2 or more, so the minimum is 1.2: the plate must stay over 1.2 times its
    // rest width even when the window keeps it from reaching full scale. At scale 5 it would be
    // 1500 reference pixels wide.
    EXPECT_GT(width, restWidth * std::min(GetParam().scale, 1.2f)) << "the stamp lost its size";
    EXPECT_LE(width, static_cast<float>(GetParam().width));
}

// Offsets to both sides make the plate overrun the left or the right edge. The phone window is 390
// x 844 times three, so it has the same shape with more pixels.
INSTANTIATE_TEST_SUITE_P(FrameBuilderTest, StampedPlate,
                         ::testing::Values(StampCase{"TwiceAtTheCentre", 2, 0}, StampCase{"FiveTimesAtTheCentre", 5, 0},
                                           StampCase{"FiveTimesLeftOfCentre", 5, -120},
                                           StampCase{"ThreeTimesRightOfCentre", 3, 150},
                                           // A phone's pixels: the canvas itself scaled up past the reference.
                                           StampCase{"FiveTimesOnA1170x2532Phone", 5, 0, 1170, 2532},
                                           StampCase{"TwiceOnA1170x2532Phone", 2, -100, 1170, 2532}),
                         [](const ::testing::TestParamInfo<StampCase>& i) { return std::string(i.param.name); });

TEST_F(FrameBuilderTest, CanvasesDrawInSortOrderThenSceneOrder) {
    auto canvasWithImage = [&](const char* name, int order, Color c) {
        SceneObject* cv = engine.scene.Create(name);
        cv->Add<Canvas>()->sortOrder = order;
        SceneObject* img = engine.scene.Create("img", cv);
        img->Add<Image>()->color = c;
    };
    // The top canvas is created first, so scene order alone would draw it at the bottom. The other
    // two share order 0, and there creation order decides: blue before green.
    canvasWithImage("top", 5, Color::Red());
    canvasWithImage("bottom", 0, Color::Blue());
    canvasWithImage("middle", 0, Color::Green());
    Build();
    ASSERT_EQ(frame.screenUi.QuadCount(), 3);
    // A quad has four vertices, so indices 0, 4 and 8 are the first vertices of the three images
    // in draw order.
    EXPECT_EQ(frame.screenUi.vertices[0].color[2], 255);  // blue first
    EXPECT_EQ(frame.screenUi.vertices[4].color[1], 255);  // then green
    EXPECT_EQ(frame.screenUi.vertices[8].color[0], 255);  // red on top
}

TEST_F(FrameBuilderTest, ASteadyFrameAllocatesNothing) {
    BuildRenderScene(engine, 150, 12);
    engine.Frame(1.0f / 60.0f);
    // Two builds let the frame's and builder's buffers grow to the size this scene needs; the
    // count starts only after them, so growth at the start is not charged to the steady frame.
    Build();
    Build();
    const uint64_t before = AllocCount();
    Build();
    EXPECT_EQ(AllocCount() - before, 0u);
    // Guards against an empty pass: a build that drew nothing would allocate nothing either.
    EXPECT_GE(Batch(MeshPrimitive::Box).casters.size(), 150u);
}

}  // namespace
