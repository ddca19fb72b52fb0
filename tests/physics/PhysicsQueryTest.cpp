// Ray casts and box overlaps, filtered by layers, triggers on request.
#include <algorithm>

#include "physics/PhysicsFixture.h"

namespace {

// Checks ray casts and box overlaps against a small scene laid out along z, where the answers can
// be worked out by hand. The sensor spans z 1.5 to 2.5, near 4.5 to 5.5 and far 9.5 to 10.5, with
// sensor and near sharing layer 1 and far on layer 2. SetUp steps the world once before a test
// queries it, and tests that add or move objects step again first. Shape tests use layers of their
// own, so the mask keeps other colliders out of their counts.
class QueryTest : public PhysicsTest {
protected:
    void SetUp() override {
        near = Box("near", {0, 0, 5}, Vec3::One(), Kind::Static);
        near->SetLayer(1);
        far = Box("far", {0, 0, 10}, Vec3::One(), Kind::Dynamic);
        far->SetLayer(2);
        // With gravity on, far would start to drop off the z axis that the rays run along.
        BodyOf(far).SetUseGravity(false);
        sensor = Box("sensor", {0, 0, 2}, Vec3::One(), Kind::Static, true);
        sensor->SetLayer(1);
        Steps(1);
    }
    SceneObject *near = nullptr, *far = nullptr, *sensor = nullptr;
};

TEST_F(QueryTest, RaycastHitsTheNearestColliderOnTheMaskedLayers) {
    struct Case {
        uint32_t mask;
        bool triggers;
        const char* expect;  // null: no hit
        float distance;
    };
    // With triggers off, the full mask passes over the sensor at 1.5 and finds near at 4.5. The
    // layer 2 mask reaches past both to far at 9.5, even with triggers on.
    const Case cases[] = {
        {~0u, false, "near", 4.5f},   {~0u, true, "sensor", 1.5f}, {1u << 2, false, "far", 9.5f},
        {1u << 2, true, "far", 9.5f}, {1u << 7, true, nullptr, 0},
    };
    for (const Case& c : cases) {
        RaycastHit hit;
        // The direction has length 2, yet near is expected at 4.5, not 2.25: distances are in
        // world units, whatever the direction's length.
        bool got = engine.physics.Raycast({0, 0, 0}, {0, 0, 2}, 50, c.mask, hit, c.triggers);
        ASSERT_EQ(got, c.expect != nullptr) << c.mask;
        if (!got) continue;
        EXPECT_EQ(hit.collider->Object().name, c.expect);
        EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
        EXPECT_NEAR(hit.point.z, c.distance, 1e-3f);
        EXPECT_NEAR(hit.normal.z, -1, 1e-3f);
    }
    RaycastHit hit;
    // Near's face is at 4.5, beyond the reach of 4. The sensor at 1.5 is within it, but triggers
    // are skipped when the last argument is left out.
    EXPECT_FALSE(engine.physics.Raycast({0, 0, 0}, {0, 0, 1}, 4, ~0u, hit));   // out of reach
    EXPECT_FALSE(engine.physics.Raycast({0, 0, 0}, {0, 0, 0}, 50, ~0u, hit));  // no direction
}

TEST_F(QueryTest, RaycastSeesABodyWhereItIsNow) {
    BodyOf(far).SetVelocity({0, 0, 50});
    // 50 per second over 10 steps of 0.02 s puts the centre at z 20 and the near face at 19.5.
    Steps(10);  // 10 units further
    RaycastHit hit;
    ASSERT_TRUE(engine.physics.Raycast({0, 0, 0}, {0, 0, 1}, 50, 1u << 2, hit));
    EXPECT_NEAR(hit.distance, 19.5f, 1e-3f);
}

TEST_F(QueryTest, OverlapBoxAppendsTheCollidersItOverlaps) {
    std::vector<Collider*> out{nullptr};  // appended to, not replaced
    // The query takes half extents, unlike Box, which takes full sizes: 7.5 ± 3 spans z 4.5 to
    // 10.5.
    int n = engine.physics.OverlapBox({0, 0, 7.5f}, {1, 1, 3}, Quat::Identity(), ~0u, out);
    EXPECT_EQ(n, 2);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0], nullptr);
    std::vector<std::string> names{out[1]->Object().name, out[2]->Object().name};
    // Sorted so the test does not depend on the order of the results.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, Names({"far", "near"}));

    out.clear();
    EXPECT_EQ(engine.physics.OverlapBox({0, 0, 7.5f}, {1, 1, 3}, Quat::Identity(), 1u << 1, out), 1);
    EXPECT_EQ(out[0]->Object().name, "near");
    out.clear();
    EXPECT_EQ(engine.physics.OverlapBox({0, 0, 2}, {1, 1, 1}, Quat::Identity(), ~0u, out), 0);
    EXPECT_EQ(engine.physics.OverlapBox({0, 0, 2}, {1, 1, 1}, Quat::Identity(), ~0u, out, true), 1);
}

TEST_F(QueryTest, OverlapBoxTestsShapesNotBounds) {
    // A thin box along the x = z diagonal: its bounds reach the cube, its shape passes it by.
    SceneObject* cube = Box("cube", {2.2f, 0, -2.2f}, Vec3::One(), Kind::Static);
    cube->SetLayer(4);
    Steps(1);
    std::vector<Collider*> out;
    // Turned, the thin box has bounds reaching about 2.19 in x and z, past the cube's near faces
    // at 1.7.
    EXPECT_EQ(engine.physics.OverlapBox({0, 0, 0}, {0.1f, 1, 3}, FromEuler({0, 45, 0}), 1u << 4, out), 0);
    EXPECT_EQ(engine.physics.OverlapBox({0, 0, 0}, {3, 1, 3}, Quat::Identity(), 1u << 4, out), 1);
    EXPECT_EQ(out[0]->Object().name, "cube");
}

TEST_F(PhysicsTest, OverlapBoxTestsEveryShapeKind) {
    // Each sits just off the query box [-1, 1]^3, its bounds meeting the box or not, by case.
    struct Case {
        const char* name;
        Vec3 pos;
        bool overlaps;
    };
    // Off the corner, the ball's centre is 0.71 from the box's edge against a radius of 0.6, and
    // the capsule's is 0.64 against 0.5.
    const Case cases[] = {
        {"sphere-off-corner", {1.5f, 1.5f, 0}, false},  // bounds meet, the ball does not
        {"sphere-on-face", {1.4f, 0, 0}, true},
        {"capsule-off-corner", {1.45f, 0, 1.45f}, false},
        {"capsule-on-face", {1.3f, 0, 0}, true},
        {"two-colliders", {0, 0, -1.5f}, true},  // a body whose second collider reaches in
    };
    for (const Case& c : cases) {
        std::string name = c.name;
        SceneObject* o = nullptr;
        Collider* expected = nullptr;
        if (name.rfind("sphere", 0) == 0) {
            o = Ball(name, c.pos, 0.6f, Kind::Static);
        } else if (name.rfind("capsule", 0) == 0) {
            o = Make(name, c.pos, Kind::Kinematic);
            o->Add<CapsuleCollider>()->radius = 0.5f;
        } else {
            o = Box(name, c.pos, {0.2f, 0.2f, 0.2f}, Kind::Kinematic);
            // The parent box ends at z -1.4, outside the query; this child, centred at z -0.5,
            // lies inside, so its collider is the one to be reported.
            SceneObject* near =
                Box(name + "-near", c.pos + Vec3(0, 0, 1), {0.2f, 0.2f, 0.2f}, Kind::Static, false, o);
            near->SetLayer(9);
            expected = near->Get<Collider>();
        }
        o->SetLayer(9);
        if (!expected) expected = o->Get<Collider>();
        Steps(1);
        std::vector<Collider*> out;
        int n = engine.physics.OverlapBox({0, 0, 0}, {1, 1, 1}, Quat::Identity(), 1u << 9, out);
        EXPECT_EQ(n, c.overlaps ? 1 : 0) << name;
        if (n == 1) {
            EXPECT_EQ(out[0], expected) << name;
        }
        engine.scene.Destroy(o);
        // Lets the removal go through before the next case, which counts on layer 9 too.
        Steps(1);
    }
}

}  // namespace
