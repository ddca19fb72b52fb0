// World placements are cached per object: every change of an object's own
// placement, of an ancestor's or of the parent chain must show in the world
// pose of the whole subtree on the next read.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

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

// The stamp tells a reader (the physics sync) whether the world pose could have changed
// since it last looked: a new stamp after any change on the way up, the same one otherwise.
TEST_F(WorldPoseCacheTest, TheStampChangesWithTheWorldPoseAndOnlyThen) {
    SceneObject* other = engine.scene.Create("other");
    const uint64_t first = leaf->WorldPoseStamp();
    EXPECT_NE(first, 0u);
    other->SetLocalPosition({0, 0, 100});  // not on the way up
    ExpectNear(leaf->Position(), {10, 1, 1});
    EXPECT_EQ(leaf->WorldPoseStamp(), first);

    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    const std::vector<Change> changes{
        {"the leaf's own position", [&] { leaf->SetLocalPosition({0, 0, 2}); }},
        {"the leaf's own rotation", [&] { leaf->SetLocalRotation(FromEuler({0, 30, 0})); }},
        {"the leaf's own scale", [&] { leaf->SetLocalScale({1, 3, 1}); }},
        {"the middle object's position", [&] { mid->SetLocalPosition({0, 2, 0}); }},
        {"the root's rotation", [&] { root->SetLocalRotation(FromEuler({0, 0, 45})); }},
        {"a new parent", [&] { leaf->SetParent(other, false); }},
    };
    uint64_t before = leaf->WorldPoseStamp();
    for (const Change& c : changes) {
        c.apply();
        const uint64_t after = leaf->WorldPoseStamp();
        EXPECT_NE(after, before) << c.what;
        EXPECT_EQ(leaf->WorldPoseStamp(), after) << "read twice after " << c.what;
        before = after;
    }
}

}  // namespace
