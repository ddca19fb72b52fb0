// Kinematic bodies that hold still are left asleep in Bullet (it stops working
// them out every step); to the game they must behave exactly as when awake:
// moved, they are found where they went, carry what stands on them and report
// the speed of their moves; still, they still meet whatever comes to them,
// static or not.
#include "physics/PhysicsFixture.h"

namespace {

class RestingBodyTest : public PhysicsTest {
protected:
    // A crate held by game code, as the tower's boxes are at the finish.
    void SetUp() override {
        crate = Box("crate", {5, 0.5f, 0}, Vec3::One(), Kind::Kinematic);
        Steps(10);  // long enough to rest
    }
    SceneObject* crate = nullptr;
};

TEST_F(RestingBodyTest, AStaticZoneMovedOntoAStillCrateBeginsForBoth) {
    // Static colliders sleep too; the pair must still be looked at.
    SceneObject* coin = Ball("coin", {0, 0.5f, 0}, 0.5f, Kind::Static, true);
    Steps(5);
    EXPECT_TRUE(LogOf(crate).triggers.empty());
    coin->SetPosition({5, 0.5f, 0});
    Steps(1);
    EXPECT_EQ(LogOf(coin).triggers, Names({"crate"}));
    EXPECT_EQ(LogOf(crate).triggers, Names({"coin"}));
}

TEST_F(RestingBodyTest, AStillCrateMovedIntoAZoneBeginsThere) {
    SceneObject* zone = Ball("zone", {0, 0.5f, 0}, 1.0f, Kind::Static, true);
    Steps(10);
    EXPECT_TRUE(LogOf(zone).triggers.empty());
    // The crate spans x 0.7 to 1.7: its near face is 0.7 from the zone's centre.
    crate->SetPosition({1.2f, 0.5f, 0});
    Steps(1);
    EXPECT_EQ(LogOf(zone).triggers, Names({"crate"}));
    RaycastHit hit;  // beside the zone, over the crate's new place
    ASSERT_TRUE(engine.physics.Raycast({1.5f, 5, 0}, {0, -1, 0}, 10, ~0u, hit, true));
    EXPECT_EQ(hit.collider->ObjectPtr(), crate);
}

TEST_F(RestingBodyTest, AStillCrateReportsTheSpeedOfItsMovesAndNoneOnceStill) {
    EXPECT_FLOAT_EQ(BodyOf(crate).Velocity().x, 0);
    // 0.1 a step at 0.02 s a step: 5 per second.
    for (int i = 1; i <= 3; ++i) {
        crate->SetPosition({5 + 0.1f * static_cast<float>(i), 0.5f, 0});
        Steps(1);
        EXPECT_NEAR(BodyOf(crate).Velocity().x, 5, 1e-3f) << "move " << i;
    }
    Steps(1);
    EXPECT_FLOAT_EQ(BodyOf(crate).Velocity().x, 0);
    // A speed set on a kinematic body lasts until the next step, resting or not.
    Steps(10);
    BodyOf(crate).SetVelocity({3, 0, 0});
    EXPECT_FLOAT_EQ(BodyOf(crate).Velocity().x, 3);
    Steps(1);
    EXPECT_FLOAT_EQ(BodyOf(crate).Velocity().x, 0);
}

TEST_F(RestingBodyTest, AStillPlatformThatRisesLiftsItsRider) {
    Ground();
    SceneObject* platform = Box("platform", {0, 2, 0}, {4, 1, 4}, Kind::Kinematic);
    SceneObject* rider = Box("rider", {0, 3.5f, 0}, Vec3::One(), Kind::Dynamic);
    Steps(60);  // the rider settles on top (y = 3) while the platform rests
    ASSERT_NEAR(rider->Position().y, 3, 0.05f);
    // Up 0.02 a step for 50 steps: one unit higher.
    for (int i = 1; i <= 50; ++i) {
        platform->SetPosition({0, 2 + 0.02f * static_cast<float>(i), 0});
        Steps(1);
    }
    Steps(20);
    EXPECT_NEAR(platform->Position().y, 3, 1e-5f);
    EXPECT_NEAR(rider->Position().y, 4, 0.05f);
}

}  // namespace
