// Templates placed inside templates: every copy's references stay inside that
// copy, at load and when the game copies the template later.
#include <gtest/gtest.h>

#include "Probes.h"
#include "platform/Engine.h"
#include "platform/SceneLoader.h"

namespace {

class TemplateScene : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(LoadSceneFile(engine, FixturePath("templates.json"), errors))
            << ::testing::PrintToString(errors);
    }

    // A copy of "Box": its references point at its own parts.
    static void ExpectBoxWired(SceneObject* box) {
        SCOPED_TRACE(box->name);
        auto* l = box->Get<Linker>();
        ASSERT_NE(l, nullptr);
        ASSERT_EQ(box->ChildCount(), 1);
        EXPECT_EQ(l->Part.Get(), box->Child(0));
        EXPECT_EQ(l->Look.Get(), box->Child(0)->Get<MeshRenderer>());
        EXPECT_EQ(l->Self.Get(), l);
    }

    // A copy of "Stack" (children Low and High, both copies of Box).
    void ExpectStackWired(SceneObject* stack) {
        SCOPED_TRACE(stack->name);
        auto* l = stack->Get<Linker>();
        ASSERT_NE(l, nullptr);
        SceneObject* low = stack->Child(0);
        SceneObject* high = stack->Child(1);
        ASSERT_EQ(low->name, "Low");
        ASSERT_EQ(high->name, "High");
        EXPECT_EQ(l->Part.Get(), low);
        EXPECT_EQ(l->Look.Get(), high->Child(0)->Get<MeshRenderer>());
        ASSERT_EQ(l->Others.size(), 2u);
        EXPECT_EQ(l->Others[0].Get(), low->Get<Linker>());
        EXPECT_EQ(l->Others[1].Get(), high->Get<Linker>());
        ExpectBoxWired(low);
        ExpectBoxWired(high);
        // The override on High only, pointing outside the template: shared by every copy.
        EXPECT_EQ(high->Get<Linker>()->Anchor.Get(), At(engine.scene, "Ground"));
        EXPECT_FALSE(low->Get<Linker>()->Anchor);
    }

    Engine engine;
    std::vector<std::string> errors;
};

TEST_F(TemplateScene, EachPlacedCopyKeepsItsReferencesInside) {
    ExpectStackWired(At(engine.scene, "Left"));
    ExpectStackWired(At(engine.scene, "Right"));
    EXPECT_NE(At(engine.scene, "Left")->Get<Linker>()->Part.Get(),
              At(engine.scene, "Right")->Get<Linker>()->Part.Get());
}

TEST_F(TemplateScene, AChildAddedToAPlacementDoesNotCaptureTheTemplatesReferences) {
    // Right gets an extra child also named "Low"; the copy's own Low stays the target.
    SceneObject* right = At(engine.scene, "Right");
    ASSERT_EQ(right->ChildCount(), 3);
    EXPECT_EQ(right->Child(2)->name, "Low");
    EXPECT_EQ(right->Get<Linker>()->Part.Get(), right->Child(0));
}

TEST_F(TemplateScene, TheTemplatesThemselvesAreWiredWithinThemselves) {
    SceneObject* stack = engine.scene.FindTemplate("Stack");
    ASSERT_NE(stack, nullptr);
    EXPECT_TRUE(stack->IsTemplate());
    EXPECT_TRUE(stack->Child(0)->IsTemplate());
    ExpectStackWired(stack);
    ExpectBoxWired(engine.scene.FindTemplate("Box"));
}

TEST_F(TemplateScene, ACopyMadeDuringPlayIsWiredToItself) {
    engine.RunFrames(1);
    SceneObject* copy = engine.scene.Instantiate(*engine.scene.FindTemplate("Stack"), Vec3{0, 0, 9}, Quat{});
    ExpectStackWired(copy);
    EXPECT_NE(copy->Get<Linker>()->Part.Get(), engine.scene.FindTemplate("Stack")->Child(0));
}

TEST_F(TemplateScene, CopiesShareTheNamedMaterial) {
    auto* a = At(engine.scene, "Left/Low/Visual")->Get<MeshRenderer>();
    auto* b = At(engine.scene, "Right/High/Visual")->Get<MeshRenderer>();
    EXPECT_EQ(a->SharedMaterial(), b->SharedMaterial());
    EXPECT_EQ(a->GetMaterial()->name, "Wood");
}

}  // namespace
