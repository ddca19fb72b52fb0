// World placements are cached per object: every change of an object's own
// placement, of an ancestor's or of the parent chain must show in the world
// pose of the whole subtree on the next read.
#include <gtest/gtest.h>

#include "platform/Engine.h"
#include "platform/SceneObject.h"

namespace {

void ExpectNear(Vec3 a, Vec3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

// root (at 10, 0, 0) -> mid (1 up) -> leaf (1 along +z); every read below caches.
class WorldPoseCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = engine.scene.Create("root");
        mid = engine.scene.Create("mid", root);
        leaf = engine.scene.Create("leaf", mid);
        root->SetLocalPosition({10, 0, 0});
        mid->SetLocalPosition({0, 1, 0});
        leaf->SetLocalPosition({0, 0, 1});
        ExpectNear(leaf->Position(), {10, 1, 1});
    }
    Engine engine;
    SceneObject *root = nullptr, *mid = nullptr, *leaf = nullptr;
};

TEST_F(WorldPoseCacheTest, MovingAnAncestorMovesTheWholeSubtree) {
    root->SetLocalPosition({0, 5, 0});
    ExpectNear(leaf->Position(), {0, 6, 1});
    ExpectNear(mid->Position(), {0, 6, 0});
}

TEST_F(WorldPoseCacheTest, TurningAndScalingAnAncestorShowsBelowIt) {
    // A quarter turn about y takes local +z to world +x; a scale of 2 doubles the offsets.
    root->SetLocalRotation(FromEuler({0, 90, 0}));
    ExpectNear(leaf->Position(), {11, 1, 0});
    root->SetLocalScale({2, 2, 2});
    ExpectNear(leaf->Position(), {12, 2, 0});
    ExpectNear(leaf->LossyScale(), {2, 2, 2});
    ExpectNear(leaf->Rotation() * Vec3::Forward(), {1, 0, 0});
}

TEST_F(WorldPoseCacheTest, ReadingAChildFirstDoesNotHideALaterParentChange) {
    // The child's cache is filled, then only the middle object moves.
    ExpectNear(leaf->Position(), {10, 1, 1});
    mid->SetPosition({0, 0, 0});
    ExpectNear(leaf->Position(), {0, 0, 1});
    ExpectNear(mid->LocalPosition(), {-10, 0, 0});
}

TEST_F(WorldPoseCacheTest, ReparentingFollowsTheNewParent) {
    SceneObject* other = engine.scene.Create("other");
    other->SetLocalPosition({0, 0, 100});
    leaf->SetParent(other, false);  // keeps its local offset of 1 along z
    ExpectNear(leaf->Position(), {0, 0, 101});
    other->SetLocalPosition({0, 0, 200});
    ExpectNear(leaf->Position(), {0, 0, 201});
    root->SetLocalPosition({50, 0, 0});  // no longer an ancestor
    ExpectNear(leaf->Position(), {0, 0, 201});
    mid->SetParent(other, true);  // keeps its world place
    ExpectNear(mid->Position(), {50, 1, 0});
}

TEST_F(WorldPoseCacheTest, ACopyTakesItsOwnPlaceAndLeavesTheSourceAlone) {
    SceneObject* copy = Instantiate(*mid, Vec3(0, 0, -5), Quat::Identity());
    ExpectNear(copy->Child(0)->Position(), {0, 0, -4});
    ExpectNear(leaf->Position(), {10, 1, 1});
    copy->SetPosition({3, 0, 0});
    ExpectNear(copy->Child(0)->Position(), {3, 0, 1});
    ExpectNear(leaf->Position(), {10, 1, 1});
}

}  // namespace
