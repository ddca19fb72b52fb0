// Bodies: velocity-driven motion, resting, teleports, kinematic switching and
// following, surface materials.
#include <cmath>

#include "physics/PhysicsFixture.h"

namespace {

TEST_F(PhysicsTest, VelocityDrivenBodyMovesExactlyVelocityTimesStep) {
    SceneObject* o = Box("mover", {1, 5, -2}, Vec3::One(), Kind::Dynamic);
    PhysicsBody& body = BodyOf(o);
    body.SetUseGravity(false);
    body.SetVelocity({0, 0, 3});  // set before the body enters the world
    Steps(1);
    // 3 m/s over one 0.02 s step: z -2 -> -1.94.
    EXPECT_FLOAT_EQ(o->Position().x, 1);
    EXPECT_FLOAT_EQ(o->Position().y, 5);
    EXPECT_FLOAT_EQ(o->Position().z, -1.94f);

    // Each velocity for one step, and where the body is after it (v * 0.02 s added each time).
    struct Leg {
        Vec3 velocity;
        Vec3 after;
    };
    const Leg legs[] = {
        {{5, 0, 0}, {1.1f, 5, -1.94f}},                             // x + 0.1
        {{-2.5f, 1.25f, 26.333f}, {1.05f, 5.025f, -1.41334f}},      // x - 0.05, y + 0.025, z + 0.52666
        {{0, -7, 0}, {1.05f, 4.885f, -1.41334f}},                   // y - 0.14
        {{0, 0, 0}, {1.05f, 4.885f, -1.41334f}},                    // stays
        {{100, 0, -100}, {3.05f, 4.885f, -3.41334f}},               // x + 2, z - 2
    };
    for (const Leg& leg : legs) {
        const Vec3 v = leg.velocity;
        body.SetVelocity(v);
        Steps(1);
        const Vec3 after = o->Position();
        EXPECT_NEAR(after.x, leg.after.x, 1e-5f) << "v=" << v.x << "," << v.y << "," << v.z;
        EXPECT_NEAR(after.y, leg.after.y, 1e-5f) << "v=" << v.x << "," << v.y << "," << v.z;
        EXPECT_NEAR(after.z, leg.after.z, 1e-5f) << "v=" << v.x << "," << v.y << "," << v.z;
        EXPECT_EQ(body.Position(), after);
    }
}

TEST_F(PhysicsTest, WritingTheObjectPoseTeleportsTheBodyKeepingItsVelocity) {
    SceneObject* o = Box("mover", {0, 5, 0}, Vec3::One(), Kind::Dynamic);
    PhysicsBody& body = BodyOf(o);
    body.SetUseGravity(false);
    Steps(1);
    body.SetVelocity({2, 0, 0});
    o->SetPosition({10, 1, 10});
    o->SetEulerAngles({0, 90, 0});
    Steps(1);
    EXPECT_FLOAT_EQ(o->Position().x, 10.04f);  // 10 + 2 m/s * 0.02 s
    EXPECT_FLOAT_EQ(o->Position().z, 10);
    EXPECT_NEAR(AngleBetween(o->Rotation(), FromEuler({0, 90, 0})), 0, 1e-3f);
    EXPECT_FLOAT_EQ(body.Velocity().x, 2);
}

TEST_F(PhysicsTest, FallingBoxComesToRestOnTheGround) {
    SceneObject* ground = Ground();
    SceneObject* box = Box("box", {0, 3, 0}, Vec3::One(), Kind::Dynamic);
    Steps(150);
    EXPECT_NEAR(box->Position().y, 0.5f, 0.05f);
    EXPECT_LT(Length(BodyOf(box).Velocity()), 0.05f);
    EXPECT_LT(AngleBetween(box->Rotation(), Quat::Identity()), 1.0f);
    // Landing is one begin on each side, however long it rests.
    ASSERT_EQ(LogOf(box).collisions.size(), 1u);
    EXPECT_EQ(LogOf(box).collisions[0].object, ground);
    EXPECT_GT(LogOf(box).collisions[0].impulse.y, 0);
    ASSERT_EQ(LogOf(ground).collisions.size(), 1u);
    EXPECT_EQ(LogOf(ground).collisions[0].object, box);
    EXPECT_EQ(LogOf(ground).collisions[0].otherBody, &BodyOf(box));
}

TEST_F(PhysicsTest, GravitySwitchAndDrag) {
    SceneObject* floating = Box("floating", {0, 5, 0}, Vec3::One(), Kind::Dynamic);
    SceneObject* falling = Box("falling", {5, 5, 0}, Vec3::One(), Kind::Dynamic);
    SceneObject* dragged = Box("dragged", {10, 5, 0}, Vec3::One(), Kind::Dynamic);
    BodyOf(floating).SetUseGravity(false);
    BodyOf(dragged).SetUseGravity(false);
    BodyOf(dragged).SetDrag(5);
    BodyOf(dragged).SetVelocity({0, 0, 10});
    Steps(50);
    EXPECT_FLOAT_EQ(floating->Position().y, 5);
    // One second of free fall: v = g t.
    EXPECT_NEAR(BodyOf(falling).Velocity().y, -9.81f, 0.01f);
    // Drag 5 keeps 1 / (1 + 5 * 0.02) = 1 / 1.1 per step: 10 / 1.1^50 = 10 / 117.39 = 0.0852 after 50 steps.
    EXPECT_NEAR(BodyOf(dragged).Velocity().z, 0.0852f, 0.001f);
}

TEST_F(PhysicsTest, KinematicBodyFollowsItsObjectAndCarriesDynamicOnes) {
    Ground();
    SceneObject* platform = Box("platform", {0, 2, 0}, {4, 1, 4}, Kind::Kinematic);
    SceneObject* rider = Box("rider", {0, 3.5f, 0}, Vec3::One(), Kind::Dynamic);
    Steps(50);
    EXPECT_FLOAT_EQ(platform->Position().y, 2);  // no gravity, no push from the rider
    EXPECT_NEAR(rider->Position().y, 3, 0.05f);
    platform->SetPosition({0, 4, 0});
    Steps(1);
    EXPECT_FLOAT_EQ(BodyOf(platform).Position().y, 4);
}

TEST_F(PhysicsTest, SwitchingKinematicAndBackKeepsContactsWorking) {
    SceneObject* ground = Ground();
    SceneObject* box = Box("box", {0, 1, 0}, Vec3::One(), Kind::Dynamic);
    Steps(60);
    ASSERT_NEAR(box->Position().y, 0.5f, 0.05f);
    ASSERT_EQ(LogOf(box).collisions.size(), 1u);

    // Kinematic: held where game code puts it, still solid for dynamic bodies.
    BodyOf(box).SetKinematic(true);
    box->SetPosition({0, 3, 0});
    SceneObject* dropped = Box("dropped", {0, 5, 0}, Vec3::One(), Kind::Dynamic);
    Steps(100);
    EXPECT_FLOAT_EQ(box->Position().y, 3);
    EXPECT_NEAR(dropped->Position().y, 4, 0.05f);
    ASSERT_EQ(LogOf(dropped).collisions.size(), 1u);
    EXPECT_EQ(LogOf(dropped).collisions[0].object, box);

    // Dynamic again: falls, lands on the ground rather than through it, and says so.
    BodyOf(box).SetKinematic(false);
    dropped->SetPosition({5, 0.5f, 0});
    Steps(100);
    EXPECT_NEAR(box->Position().y, 0.5f, 0.05f);
    ASSERT_EQ(LogOf(box).collisions.size(), 3u);
    EXPECT_EQ(LogOf(box).collisions[2].object, ground);

    // And kinematic once more while resting: no fall, and a trigger still sees it.
    BodyOf(box).SetKinematic(true);
    SceneObject* zone = Box("zone", {0, 0.5f, 0}, {2, 2, 2}, Kind::Static, true);
    Steps(5);
    EXPECT_EQ(LogOf(zone).triggers, Names({"box"}));
    EXPECT_EQ(LogOf(box).triggers, Names({"zone"}));
}

TEST_F(PhysicsTest, KinematicChildFollowsItsParentAfterAReparent) {
    SceneObject* a = engine.scene.Create("a");
    SceneObject* b = engine.scene.Create("b");
    b->SetPosition({10, 0, 0});
    SceneObject* child = Box("child", {1, 0, 0}, Vec3::One(), Kind::Kinematic, false, a);
    Steps(1);
    EXPECT_FLOAT_EQ(BodyOf(child).Position().x, 1);
    child->SetParent(b);  // keeps its world place
    b->SetPosition({20, 2, 0});
    Steps(1);
    EXPECT_FLOAT_EQ(BodyOf(child).Position().x, 11);
    EXPECT_FLOAT_EQ(BodyOf(child).Position().y, 2);
    a->SetPosition({-50, 0, 0});
    b->SetPosition({30, 0, 5});
    Steps(1);
    EXPECT_EQ(BodyOf(child).Position(), Vec3(21, 0, 5));
}

TEST_F(PhysicsTest, ColliderOnAChildBelongsToTheBodyAbove) {
    Ground();
    SceneObject* parent = Make("parent", {0, 3, 0}, Kind::Dynamic);
    SceneObject* foot = Box("foot", {0, 2, 0}, Vec3::One(), Kind::Static, false, parent);
    Collider* c = foot->Get<Collider>();
    EXPECT_EQ(c->AttachedBody(), &BodyOf(parent));
    Steps(100);
    // The body rests on its child's collider.
    EXPECT_NEAR(foot->Position().y, 0.5f, 0.05f);
    EXPECT_NEAR(parent->Position().y, 1.5f, 0.05f);
    EXPECT_EQ(c->AttachedBody(), &BodyOf(parent));
    // The landing reaches the collider's object and the body's object.
    ASSERT_EQ(LogOf(foot).collisions.size(), 1u);
    ASSERT_EQ(LogOf(parent).collisions.size(), 1u);
    EXPECT_EQ(LogOf(parent).collisions[0].object->name, "ground");

    // Re-parented away from the body it becomes a static collider of its own.
    foot->SetParent(nullptr);
    Steps(50);
    EXPECT_EQ(c->AttachedBody(), nullptr);
    EXPECT_NEAR(foot->Position().y, 0.5f, 1e-4f);
    EXPECT_LT(parent->Position().y, 0.0f);  // nothing holds the body up any more
}

TEST_F(PhysicsTest, ColliderScalesWithItsObject) {
    Ground();
    SceneObject* box = Box("box", {0, 3, 0}, Vec3::One(), Kind::Dynamic);
    box->SetLocalScale({2, 3, 2});
    Steps(100);
    EXPECT_NEAR(box->Position().y, 1.5f, 0.05f);
    box->SetLocalScale({1, 1, 1});
    Steps(100);
    EXPECT_NEAR(box->Position().y, 0.5f, 0.05f);
}

TEST_F(PhysicsTest, OffsetCapsuleStandsOnItsEndAndKeepsItsObjectInPlace) {
    Ground();
    SceneObject* figure = Make("figure", {2, 3, 0}, Kind::Dynamic);
    auto* cap = figure->Add<CapsuleCollider>();
    cap->center = {0, 1, 0};  // the object's origin at the feet
    cap->radius = 0.4f;
    cap->height = 2;
    PhysicsBody& body = BodyOf(figure);
    body.SetFreezeRotation(true, true, true);
    Steps(100);
    EXPECT_NEAR(figure->Position().y, 0, 0.05f);
    EXPECT_NEAR(body.Position().y, figure->Position().y, 1e-5f);
    EXPECT_FLOAT_EQ(figure->Position().x, 2);
    // Driven along on a frictionless sole, the object moves by v dt although Bullet holds the capsule's
    // centre.
    cap->SetMaterial(PhysicsMaterial{0, 0});
    figure->Add<Driver>()->velocity = {0, 0, 5};
    Steps(10);
    float z = figure->Position().z;
    Steps(1);
    EXPECT_NEAR(figure->Position().z - z, 0.1f, 1e-5f);  // 5 m/s * 0.02 s
}

TEST_F(PhysicsTest, BouncinessAndClearingTheMaterial) {
    Ground();
    SceneObject* ball = Ball("ball", {0, 2, 0}, 0.5f, Kind::Dynamic);
    Collider* c = ball->Get<Collider>();
    c->SetMaterial(PhysicsMaterial{0.6f, 1.0f});
    // How high the ball climbs again after first touching the ground.
    auto rebound = [&] {
        bool landed = false;
        float best = 0;
        for (int i = 0; i < 80; ++i) {
            Steps(1);
            landed = landed || BodyOf(ball).Velocity().y > 0;
            if (landed) best = std::max(best, ball->Position().y - 0.5f);
        }
        return best;
    };
    // The bouncier surface decides: a clear rebound from the default floor.
    EXPECT_GT(rebound(), 0.5f);
    c->ClearMaterial();
    EXPECT_FALSE(c->Material().has_value());
    ball->SetPosition({0, 2, 0});
    BodyOf(ball).SetVelocity({});
    EXPECT_LT(rebound(), 0.05f);
    // Nonsense is refused and the surface stays as it was.
    c->SetMaterial(PhysicsMaterial{-1, 0.5f});
    c->SetMaterial(PhysicsMaterial{0.5f, 2});
    EXPECT_FALSE(c->Material().has_value());
}

TEST_F(PhysicsTest, NonFiniteInputKeepsTheOldValues) {
    SceneObject* o = Box("mover", {0, 5, 0}, Vec3::One(), Kind::Dynamic);
    PhysicsBody& body = BodyOf(o);
    body.SetUseGravity(false);
    Steps(1);
    body.SetVelocity({1, 0, 0});
    const float nan = std::nanf("");
    const float inf = INFINITY;
    body.SetVelocity({nan, 0, 0});
    body.SetVelocity({0, inf, 0});
    body.SetAngularVelocity({0, nan, 0});
    body.SetMass(nan);
    body.SetMass(-1);
    body.SetDrag(-3);
    body.SetDrag(nan);
    o->SetPosition({nan, 0, 0});
    Steps(1);
    EXPECT_EQ(body.Velocity(), Vec3(1, 0, 0));
    EXPECT_EQ(body.AngularVelocity(), Vec3{});
    EXPECT_EQ(body.Mass(), 1);
    EXPECT_EQ(body.Drag(), 0);
    EXPECT_FLOAT_EQ(o->Position().x, 0.02f);  // 1 m/s * 0.02 s
    EXPECT_TRUE(IsFinite(o->Rotation()));
}

TEST_F(PhysicsTest, FrozenRotationStaysUpright) {
    Ground();
    SceneObject* o = Box("o", {0, 0.5f, 0}, Vec3::One(), Kind::Dynamic);
    BodyOf(o).SetFreezeRotation(true, true, true);
    Steps(1);
    BodyOf(o).SetAngularVelocity({3, 3, 3});
    BodyOf(o).SetVelocity({4, 0, 0});  // friction would tip a free box
    Steps(30);
    EXPECT_EQ(BodyOf(o).AngularVelocity(), Vec3{});
    EXPECT_LT(AngleBetween(o->Rotation(), Quat::Identity()), 1e-3f);
}

}  // namespace
