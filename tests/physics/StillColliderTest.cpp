// A collider whose object stands still is not placed in Bullet again every
// step; what changes on the collider itself (its size, its centre) while the
// object stays where it is must still reach Bullet at the next step, as must a
// move of the object's parent.
#include "physics/PhysicsFixture.h"

namespace {

class StillColliderTest : public PhysicsTest {
protected:
    // A static 1-unit box at x 5 and a ray straight down over a point, one step later.
    bool HitsAt(float x, SceneObject* expected) {
        Steps(1);
        RaycastHit hit;
        if (!engine.physics.Raycast({x, 10, 0}, {0, -1, 0}, 20, ~0u, hit, true)) return false;
        return hit.collider && hit.collider->ObjectPtr() == expected;
    }
    void SetUp() override {
        post = Box("post", {5, 0.5f, 0}, Vec3::One(), Kind::Static);
        Steps(10);
    }
    SceneObject* post = nullptr;
};

TEST_F(StillColliderTest, AGrownBoxIsFoundOutToItsNewFace) {
    // 1 wide: x 4.5 to 5.5. 3 wide: x 3.5 to 6.5.
    EXPECT_FALSE(HitsAt(6.2f, post));
    post->Get<BoxCollider>()->size = {3, 1, 1};
    EXPECT_TRUE(HitsAt(6.2f, post));
    EXPECT_TRUE(HitsAt(3.8f, post));
}

TEST_F(StillColliderTest, AMovedCentreMovesTheBox) {
    // Centre 2 along x: the box spans x 6.5 to 7.5, and no longer 4.5 to 5.5.
    post->Get<BoxCollider>()->center = {2, 0, 0};
    EXPECT_TRUE(HitsAt(7.0f, post));
    EXPECT_FALSE(HitsAt(5.0f, post));
}

TEST_F(StillColliderTest, AMovedParentMovesAStillChild) {
    SceneObject* stand = engine.scene.Create("stand");
    SceneObject* sign = Box("sign", {0, 0.5f, 0}, Vec3::One(), Kind::Static, false, stand);
    EXPECT_TRUE(HitsAt(0.0f, sign));
    stand->SetPosition({-3, 0, 0});  // the sign itself is never touched
    EXPECT_TRUE(HitsAt(-3.0f, sign));
    EXPECT_FALSE(HitsAt(0.0f, sign));
}

TEST_F(StillColliderTest, AStillSphereTakesANewRadius) {
    SceneObject* ball = Ball("ball", {-5, 0.5f, 0}, 0.5f, Kind::Static);
    EXPECT_FALSE(HitsAt(-6.2f, ball));
    ball->Get<SphereCollider>()->radius = 1.5f;  // reaches x -6.5 at its middle
    EXPECT_TRUE(HitsAt(-6.2f, ball));
}

}  // namespace

namespace {

// A collider turning in place (a coin's spin) keeps the box it had in the
// broadphase; one whose box grows with the turn is found out to its new reach.
class TurningColliderTest : public PhysicsTest {};

TEST_F(TurningColliderTest, ASpinningCoinStillMeetsACrateThatArrives) {
    SceneObject* coin = Ball("coin", {0, 0.5f, 0}, 0.5f, Kind::Static, true);
    SceneObject* crate = Box("crate", {5, 0.5f, 0}, Vec3::One(), Kind::Kinematic);
    for (int i = 0; i < 10; ++i) {
        coin->RotateLocal(Vec3::Up(), 17.0f);
        Steps(1);
    }
    EXPECT_TRUE(LogOf(coin).triggers.empty());
    crate->SetPosition({0.8f, 0.5f, 0});
    coin->RotateLocal(Vec3::Up(), 17.0f);
    Steps(1);
    EXPECT_EQ(LogOf(coin).triggers, Names({"crate"}));
    EXPECT_EQ(LogOf(crate).triggers, Names({"coin"}));
}

TEST_F(TurningColliderTest, ALongBarTurnedAboutItsMiddleIsFoundAtItsNewEnds) {
    // 6 long along x: x -3 to 3. A quarter turn about y lays it along z: z -3 to 3.
    SceneObject* bar = Box("bar", {0, 0.5f, 0}, {6, 1, 0.5f}, Kind::Static);
    Steps(10);
    auto hits = [&](Vec3 from) {
        RaycastHit hit;
        return engine.physics.Raycast(from, {0, -1, 0}, 20, ~0u, hit, true) && hit.collider &&
               hit.collider->ObjectPtr() == bar;
    };
    EXPECT_TRUE(hits({2.5f, 10, 0}));
    EXPECT_FALSE(hits({0, 10, 2.5f}));
    bar->RotateLocal(Vec3::Up(), 90.0f);
    Steps(1);
    EXPECT_FALSE(hits({2.5f, 10, 0}));
    EXPECT_TRUE(hits({0, 10, 2.5f}));
}

}  // namespace
