// Scene::ForEachObject walks every live object depth first: an object, then
// each child's whole tree in child order, roots in creation order. Objects
// created under one being visited are walked in the same pass.
#include <gtest/gtest.h>

#include <string>

#include "platform/Engine.h"
#include "platform/SceneObject.h"

namespace {

TEST(SceneWalk, VisitsEachObjectBeforeItsChildrenAndChildrenInOrder) {
    Engine engine;
    Scene& s = engine.scene;
    SceneObject* a = s.Create("a");
    SceneObject* b = s.Create("b");
    SceneObject* a1 = s.Create("a1", a);
    s.Create("a2", a);
    s.Create("a1x", a1);
    s.Create("b1", b);
    std::string order;
    s.ForEachObject([&](SceneObject& o) { order += o.name + " "; });
    EXPECT_EQ(order, "a a1 a1x a2 b b1 ");
}

TEST(SceneWalk, ChildrenCreatedDuringTheWalkAreVisitedInTheSamePass) {
    Engine engine;
    Scene& s = engine.scene;
    SceneObject* a = s.Create("a");
    s.Create("b");
    std::string order;
    s.ForEachObject([&](SceneObject& o) {
        order += o.name + " ";
        if (o.name == "a") s.Create("a-new", a);
    });
    EXPECT_EQ(order, "a a-new b ");
}

}  // namespace
