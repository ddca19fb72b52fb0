// Loading a scene file: every field kind lands where it should, materials are
// shared, nothing runs until the scene is whole, and a reload rebuilds it.
#include <gtest/gtest.h>

#include <filesystem>

#include "Probes.h"
#include "platform/Engine.h"
#include "platform/Physics.h"
#include "platform/SceneLoader.h"

namespace {

// Each axis is compared on its own, so a failure shows which one is off. The tolerance is
// absolute, which suits the small coordinates used here.
void ExpectNear(Vec3 a, Vec3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

// A quaternion and its negative describe the same rotation, so comparing components could fail on
// equal turns. For unit quaternions the dot product is 1 or -1 exactly when the rotations agree,
// hence the absolute value. Both arguments must have unit length.
void ExpectSameRotation(Quat a, Quat b) {
    EXPECT_NEAR(std::fabs(Dot(a, b)), 1.0f, 1e-5f);
}

// Every test loads the fixture file into an Engine of its own, so changes made by one test cannot
// reach another. No frame is run here: tests see the scene built but not yet awake, and one that
// needs creation handlers must run a frame itself.
class FixtureScene : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes gtest skip the test body, so the bodies use player and
        // probe without checking them again.
        ASSERT_TRUE(LoadSceneFile(engine, FixturePath("fixture.json"), errors))
            << ::testing::PrintToString(errors);
        player = At(engine.scene, "Player");
        ASSERT_NE(player, nullptr);
        probe = player->Get<Probe>();
        ASSERT_NE(probe, nullptr);
    }
    // Must end with its test: SceneCheck below asserts that no Engine exists, so a static or
    // shared one would break it.
    Engine engine;
    std::vector<std::string> errors;
    // This and probe point into engine.scene and own nothing.
    SceneObject* player = nullptr;
    Probe* probe = nullptr;
};

TEST_F(FixtureScene, ObjectsGetNameTagLayerActiveAndPlacement) {
    EXPECT_EQ(player->tag, "Player");
    EXPECT_EQ(player->Layer(), 3);
    ExpectNear(player->LocalPosition(), {1, 0, 2});
    ExpectSameRotation(player->LocalRotation(), FromEuler({0, 90, 0}));
    ExpectNear(player->LocalScale(), {1, 2, 1});
    // Asks for the object's own flag, so each of the two siblings under Canvas answers for itself.
    EXPECT_FALSE(At(engine.scene, "Canvas/Panel")->ActiveSelf());
    EXPECT_TRUE(At(engine.scene, "Canvas/Score")->ActiveSelf());
    // Children keep the file's order.
    ASSERT_EQ(player->ChildCount(), 3);
    EXPECT_EQ(player->Child(0)->name, "Tower");
    EXPECT_EQ(player->Child(1)->name, "Held");
    EXPECT_EQ(player->Child(2)->name, "Crate");  // a placement without a name keeps the template's
}

TEST_F(FixtureScene, BehaviourFieldsOfEveryKind) {
    EXPECT_TRUE(probe->Flag);
    EXPECT_EQ(probe->Count, -3);
    EXPECT_FLOAT_EQ(probe->Speed, 2.5f);
    ExpectNear(probe->Offset, {1, 2, 3});
    ExpectSameRotation(probe->Turn, FromEuler({0, 90, 0}));
    // The expected channels are hex bytes scaled to 0..1: 0x33 is 51, and 51 / 255 is 0.2;
    // likewise 0x66 gives 0.4 and 0x99 gives 0.6. Alpha is expected to be 1.
    EXPECT_NEAR(probe->Tint.r, 0x33 / 255.0f, 1e-6f);
    EXPECT_NEAR(probe->Tint.g, 0x66 / 255.0f, 1e-6f);
    EXPECT_NEAR(probe->Tint.b, 0x99 / 255.0f, 1e-6f);
    EXPECT_FLOAT_EQ(probe->Tint.a, 1.0f);
    ASSERT_EQ(probe->Curve.keys.size(), 3u);
    EXPECT_FLOAT_EQ(probe->Curve.keys[1].value, 10);
    EXPECT_FLOAT_EQ(probe->Curve.keys[1].inTangent, 1);
    EXPECT_FLOAT_EQ(probe->Curve.keys[0].outTangent, 1);
    EXPECT_FLOAT_EQ(probe->Curve.keys[2].time, 2);  // a two-number key has flat tangents
    EXPECT_FLOAT_EQ(probe->Curve.keys[2].inTangent, 0);
    EXPECT_EQ(probe->Label, "héllo \"tower\"");
    // Not in the registered field table, so loading leaves the default from the class.
    EXPECT_FLOAT_EQ(probe->hidden, 7);
}

TEST_F(FixtureScene, ReferencesResolveByPath) {
    EXPECT_EQ(probe->Target.Get(), At(engine.scene, "Player/Tower"));
    // Text is a component reference: what it holds is the TextLabel on the object, not the object
    // itself.
    EXPECT_EQ(probe->Text.Get(), At(engine.scene, "Canvas/Score")->Get<TextLabel>());
    ASSERT_EQ(probe->Targets.size(), 3u);
    EXPECT_EQ(probe->Targets[0].Get(), At(engine.scene, "Main Camera"));
    EXPECT_EQ(probe->Targets[1].Get(), player);  // "." is the root of the tree it is written in
    EXPECT_EQ(probe->Targets[2].Get(), At(engine.scene, "Player/Held/Visual"));
    ASSERT_EQ(probe->Peers.size(), 1u);
    // The only peer is the probe itself, so a component must be able to refer to itself while its
    // own fields are being filled.
    EXPECT_EQ(probe->Peers[0].Get(), probe);
    // A component added by a placement resolves relative paths from the tree the placement is in.
    Probe* added = At(engine.scene, "Player/Crate")->Get<Probe>();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->Target.Get(), At(engine.scene, "Player/Tower"));
    EXPECT_FLOAT_EQ(added->Speed, 9);
}

TEST_F(FixtureScene, RecordListsFillEachRecord) {
    ASSERT_EQ(probe->Keys.size(), 2u);
    ExpectNear(probe->Keys[0].Pos, {0, 1, 2});
    ExpectSameRotation(probe->Keys[0].Rot, FromEuler({0, 90, 0}));
    // An unset reference converts to false; it is a legal state for a single reference field,
    // while a list of references may not hold null.
    EXPECT_FALSE(probe->Keys[0].Marker);
    EXPECT_FLOAT_EQ(probe->Keys[1].Height, 45);
    ExpectNear(probe->Keys[1].Pos, {0, 0, 0});  // left out: the record's default
    // The last argument makes At search the template roots. The marker must be the template's own
    // part, not the "Visual" of a placed copy, so that the game can copy from it later.
    SceneObject* templateVisual = At(engine.scene, "Crate/Visual", true);
    ASSERT_NE(templateVisual, nullptr);
    EXPECT_TRUE(templateVisual->IsTemplate());
    EXPECT_EQ(probe->Keys[1].Marker.Get(), templateVisual);
}

TEST_F(FixtureScene, EngineComponentsTakeTheirFields) {
    auto* cam = At(engine.scene, "Main Camera")->Get<Camera>();
    ASSERT_NE(cam, nullptr);
    EXPECT_FLOAT_EQ(cam->fieldOfView, 50);
    EXPECT_FLOAT_EQ(cam->nearClip, 0.1f);
    EXPECT_FLOAT_EQ(cam->farClip, 300);
    EXPECT_EQ(cam->background, Color(0.1f, 0.2f, 0.3f, 1));

    auto* canvas = At(engine.scene, "Canvas")->Get<Canvas>();
    EXPECT_EQ(canvas->referenceResolution, Vec2(1080, 1920));  // the file's default
    EXPECT_EQ(canvas->sortOrder, 2);
    // Wide gives its own resolution, which wins over the file-wide value that Canvas falls back
    // on.
    EXPECT_EQ(At(engine.scene, "Canvas/Wide")->Get<Canvas>()->referenceResolution, Vec2(1920, 1080));

    auto* label = At(engine.scene, "Canvas/Score")->Get<TextLabel>();
    EXPECT_EQ(label->text, "0 pts");
    EXPECT_EQ(label->color, Color(0, 1, 0, 1));
    EXPECT_FLOAT_EQ(label->fontSize, 48);
    EXPECT_EQ(label->align, TextAlign::Left);
    EXPECT_EQ(label->outline, Color(0, 0, 0, 1));

    auto* image = At(engine.scene, "Canvas/Panel")->Get<Image>();
    EXPECT_EQ(image->color, Color(1, 1, 1, 0.5f));
    EXPECT_EQ(image->size, Vec2(300, 100));
    EXPECT_FLOAT_EQ(image->cornerRadius, 12);

    // The value is applied after the range whatever the file's key order.
    auto* slider = At(engine.scene, "Canvas/Bar")->Get<Slider>();
    EXPECT_FLOAT_EQ(slider->minValue, 2);
    EXPECT_FLOAT_EQ(slider->maxValue, 8);
    EXPECT_FLOAT_EQ(slider->Value(), 5);
    EXPECT_EQ(slider->size, Vec2(500, 20));
    EXPECT_EQ(slider->fillColor, Color(1, 0, 0, 1));

    auto* sprite = At(engine.scene, "Canvas/Star")->Get<Sprite>();
    EXPECT_EQ(sprite->shape, "star");
    // A component that is switched off is still attached and still found by Get; the collider on
    // Tower below is checked in the same way.
    EXPECT_FALSE(sprite->Enabled());
    EXPECT_EQ(sprite->size, Vec2(2, 2));

    EXPECT_FLOAT_EQ(player->Get<Animator>()->GetFloat("RunFactor"), 0.5f);
    auto* capsule = player->Get<CapsuleCollider>();
    EXPECT_FLOAT_EQ(capsule->radius, 0.4f);
    EXPECT_FLOAT_EQ(capsule->height, 1.8f);
    ExpectNear(capsule->center, {0, 0.9f, 0});
    auto* sphere = At(engine.scene, "Player/Tower")->Get<SphereCollider>();
    EXPECT_FLOAT_EQ(sphere->radius, 0.25f);
    EXPECT_FALSE(sphere->Enabled());
}

TEST_F(FixtureScene, TemplatePlacementsCopyTheTemplateAndTakeOverrides) {
    SceneObject* held = At(engine.scene, "Player/Held");
    // A copy placed in the scene must lose the template mark, although everything it was copied
    // from carries it.
    EXPECT_FALSE(held->IsTemplate());
    EXPECT_EQ(held->tag, "Box");
    EXPECT_EQ(held->Layer(), 9);
    ExpectNear(held->LocalScale(), {0.5f, 0.5f, 0.5f});
    ExpectNear(held->LocalPosition(), {0, 1, 0});
    auto* body = held->Get<PhysicsBody>();
    ASSERT_NE(body, nullptr);
    EXPECT_FLOAT_EQ(body->Mass(), 2);
    EXPECT_FLOAT_EQ(body->Drag(), 0.5f);
    EXPECT_FLOAT_EQ(body->AngularDrag(), 0.2f);
    EXPECT_FALSE(body->UseGravity());
    EXPECT_TRUE(body->IsKinematic());
    EXPECT_TRUE(body->FreezeRotationX());
    EXPECT_FALSE(body->FreezeRotationY());
    EXPECT_TRUE(body->FreezeRotationZ());
    auto* box = held->Get<BoxCollider>();
    ExpectNear(box->size, {1, 2, 3});
    ExpectNear(box->center, {0, 0.5f, 0});
    EXPECT_TRUE(box->IsTrigger());
    // Material() is an optional, so this must hold before the two reads below dereference it.
    ASSERT_TRUE(box->Material().has_value());
    EXPECT_FLOAT_EQ(box->Material()->friction, 0.1f);
    EXPECT_FLOAT_EQ(box->Material()->bounciness, 0.3f);
    auto* look = held->Child(0)->Get<MeshRenderer>();
    EXPECT_EQ(look->mesh, MeshPrimitive::Cylinder);
    EXPECT_FALSE(look->castShadow);

    // An override changes that placement only.
    SceneObject* other = At(engine.scene, "Player/Crate");
    EXPECT_EQ(other->Layer(), 8);
    // Mass 5 is this placement's override, while Drag 0.5 still comes from the template:
    // overriding one field must leave the component's other fields as copied.
    EXPECT_FLOAT_EQ(other->Get<PhysicsBody>()->Mass(), 5);
    EXPECT_FLOAT_EQ(other->Get<PhysicsBody>()->Drag(), 0.5f);
    // The placement added a Probe and changed the mass. Neither may leak back into the template,
    // or every later copy would carry them.
    EXPECT_EQ(At(engine.scene, "Crate", true)->Get<Probe>(), nullptr);
    EXPECT_FLOAT_EQ(At(engine.scene, "Crate", true)->Get<PhysicsBody>()->Mass(), 2);
}

TEST_F(FixtureScene, RenderersNamingAMaterialShareItUntilOneTakesAPrivateCopy) {
    auto* a = At(engine.scene, "Player/Held/Visual")->Get<MeshRenderer>();
    auto* b = At(engine.scene, "Player/Crate/Visual")->Get<MeshRenderer>();
    auto* t = At(engine.scene, "Crate/Visual", true)->Get<MeshRenderer>();
    // Compares the material handles, not colours: both placements and the template itself must
    // hold the very same material, not equal copies.
    EXPECT_EQ(a->SharedMaterial(), b->SharedMaterial());
    EXPECT_EQ(a->SharedMaterial(), t->SharedMaterial());
    EXPECT_EQ(a->GetMaterial()->name, "Crate");
    EXPECT_EQ(a->GetMaterial()->color, Color(0.8f, 0.5f, 0.2f, 1));

    a->GetMaterial()->color = Color::Red();  // a shared change shows on every sharer
    EXPECT_EQ(b->GetMaterial()->color, Color::Red());
    // From here on a has its own material. The blue must not reach b, which keeps the red set
    // through the shared one, and the handles must now differ.
    a->MakeMaterialPrivate()->color = Color::Blue();
    EXPECT_EQ(b->GetMaterial()->color, Color::Red());
    EXPECT_NE(a->SharedMaterial(), b->SharedMaterial());
}

TEST_F(FixtureScene, LayerMatrixComesFromTheFile) {
    // The pair is checked in both orders because ignoring it has to work whichever layer comes
    // first. A layer may also ignore itself, as 8 does. The last two checks show that pairs
    // outside the list, even those involving 8 or 9, still collide.
    EXPECT_FALSE(engine.physics.LayersCollide(8, 9));
    EXPECT_FALSE(engine.physics.LayersCollide(9, 8));
    EXPECT_FALSE(engine.physics.LayersCollide(8, 8));
    EXPECT_TRUE(engine.physics.LayersCollide(8, 10));
    EXPECT_TRUE(engine.physics.LayersCollide(0, 9));
}

TEST_F(FixtureScene, CreationHandlersRunOnlyOnceTheWholeSceneIsBuilt) {
    // A root placement too: its copy is not awoken inside the copy call.
    Probe* loose = At(engine.scene, "Loose")->Get<Probe>();
    // Loading alone must not wake anything. A handler run during the build could find references
    // that are not set yet.
    EXPECT_EQ(probe->creates, 0);
    EXPECT_EQ(loose->creates, 0);
    engine.RunFrames(1);
    // Exactly one call each: waking an object both when it is copied and again with the scene
    // would give 2. The flag checks show that Target was already set when the handler ran.
    EXPECT_EQ(probe->creates, 1);
    EXPECT_TRUE(probe->targetSetAtCreate);
    EXPECT_EQ(loose->creates, 1);
    EXPECT_TRUE(loose->targetSetAtCreate);
    // The placement's own copy of the template was left dormant too and woke with the scene.
    EXPECT_EQ(At(engine.scene, "Player/Crate")->Get<Probe>()->creates, 1);
}

// Spoils both the objects and the layer matrix between two loads of the same scene, then expects
// the second load to bring back what the file says.
TEST(SceneRegistration, LoadSceneRebuildsFromTheDataReadAtRegistration) {
    Engine engine;
    std::vector<std::string> errors;
    ASSERT_TRUE(RegisterSceneFile(engine, "Fixture", FixturePath("fixture.json"), errors));
    EXPECT_TRUE(errors.empty());
    engine.LoadSceneNow("Fixture");
    engine.RunFrames(1);
    Probe* first = At(engine.scene, "Player")->Get<Probe>();
    first->Count = 99;
    // The file makes 8 and 9 ignore each other, so this contradicts it, while the next line
    // touches a pair the file does not mention. A reload has to undo both kinds of change, which
    // takes a reset of the matrix as well as applying the file's pairs.
    engine.physics.SetLayersCollide(8, 9, true);
    engine.physics.SetLayersCollide(1, 2, false);  // not the file's: a reload forgets it

    engine.LoadSceneNow("Fixture");
    engine.RunFrames(1);
    // Four roots, not eight: the reload replaces the scene instead of adding to it. The pointer
    // first belongs to the old scene and must not be used past the second load.
    ASSERT_EQ(engine.scene.Roots().size(), 4u);  // the old objects are gone
    ASSERT_EQ(engine.scene.TemplateRoots().size(), 1u);
    Probe* second = At(engine.scene, "Player")->Get<Probe>();
    EXPECT_EQ(second->Count, -3);
    EXPECT_EQ(second->Target.Get(), At(engine.scene, "Player/Tower"));
    EXPECT_FALSE(engine.physics.LayersCollide(8, 9));
    EXPECT_TRUE(engine.physics.LayersCollide(1, 2));
}

TEST(SceneRegistration, CheckedDataIsBuiltWithoutReadingTheFileAgain) {
    // The game checks its scene before it touches stored data and builds from that one reading:
    // the file may be gone by the time the scene is registered and loaded.
    const std::filesystem::path copy = std::filesystem::temp_directory_path() / "swaystack-read-once.json";
    // Overwriting is needed because a copy left by an interrupted run would otherwise make
    // copy_file throw.
    std::filesystem::copy_file(FixturePath("fixture.json"), copy, std::filesystem::copy_options::overwrite_existing);
    std::vector<std::string> errors;
    std::shared_ptr<const SceneData> data = CheckedSceneFile(copy.string(), errors);
    // Removed before the assertion, so a failed check does not leave the file behind, and before
    // registering, so a second read could not succeed.
    std::filesystem::remove(copy);
    ASSERT_TRUE(data) << ::testing::PrintToString(errors);
    Engine engine;
    // The shared data is const: building a scene reads it and leaves it fit for the next load.
    RegisterSceneData(engine, "Fixture", data);
    engine.LoadSceneNow("Fixture");
    engine.RunFrames(1);
    EXPECT_EQ(engine.scene.Roots().size(), 4u);
    EXPECT_EQ(At(engine.scene, "Player")->Get<Probe>()->Count, -3);
    EXPECT_TRUE(errors.empty());
}

// Refusal shows as a null pointer plus a message, so callers can test the pointer alone. The
// message starts with the path exactly as it was passed in.
TEST(SceneRegistration, CheckedDataIsNullWhenAValidatorRefuses) {
    std::vector<std::string> errors;
    EXPECT_EQ(CheckedSceneFile(FixturePath("guarded.json"), errors), nullptr);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], FixturePath("guarded.json") + ": /Gate (Guarded): Limit must be positive");
}

TEST(SceneRegistration, ABadFileRegistersNothing) {
    Engine engine;
    std::vector<std::string> errors;
    EXPECT_FALSE(RegisterSceneFile(engine, "Guarded", FixturePath("guarded.json"), errors));
    // Registration is all or nothing: a refused file must not leave the name known, or the game
    // could ask to load a scene that has no usable data.
    EXPECT_FALSE(engine.HasScene("Guarded"));
    EXPECT_FALSE(errors.empty());
}

TEST(SceneLoadFailure, ValidatorProblemsBuildNothingAndNameObjectAndClass) {
    Engine engine;
    std::vector<std::string> errors;
    EXPECT_FALSE(LoadSceneFile(engine, FixturePath("guarded.json"), errors));
    ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
    EXPECT_EQ(errors[0], FixturePath("guarded.json") + ": /Gate (Guarded): Limit must be positive");
    // Validation has to finish before the first object is made, so a refused file leaves both the
    // live roots and the template roots empty.
    EXPECT_TRUE(engine.scene.Roots().empty());
    EXPECT_TRUE(engine.scene.TemplateRoots().empty());
}

TEST(SceneLoadFailure, AMissingFileIsReported) {
    std::vector<std::string> errors;
    EXPECT_FALSE(CheckSceneFile(FixturePath("no-such-scene.json"), errors));
    // A file that cannot be opened gives this one message and no follow-up complaint about empty
    // or broken JSON.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("no-such-scene.json: cannot open"), std::string::npos);
}

TEST(SceneCheck, ChecksWithoutAnEngine) {
    // A precondition of the test, not a result: an Engine still alive from elsewhere would make
    // the checks below prove nothing.
    ASSERT_FALSE(Engine::Exists());
    std::vector<std::string> errors;
    EXPECT_TRUE(CheckSceneFile(FixturePath("fixture.json"), errors)) << ::testing::PrintToString(errors);
    // The fault in this file is found by a validator, so validators too must run without an Engine
    // and may look only at the behaviour they are given.
    EXPECT_FALSE(CheckSceneFile(FixturePath("guarded.json"), errors));
    EXPECT_FALSE(Engine::Exists());
}

}  // namespace
