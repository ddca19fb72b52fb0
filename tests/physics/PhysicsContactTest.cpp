// Contact events: trigger begins on real overlap, collision begins with the
// impulse on the receiving body, the layer matrix, disabled and destroyed
// colliders.
#include "physics/PhysicsFixture.h"

namespace {

class TriggerTest : public PhysicsTest {
protected:
    void SetUp() override {
        zone = Ball("zone", {0, 0, 0}, 1.0f, Kind::Static, true);
        probe = Box("probe", {5, 0, 0}, {0.2f, 0.2f, 0.2f}, Kind::Dynamic);
        BodyOf(probe).SetUseGravity(false);
        Steps(1);
    }
    void Place(Vec3 p) { probe->SetPosition(p); }
    SceneObject* zone = nullptr;
    SceneObject* probe = nullptr;
};

TEST_F(TriggerTest, BeginsOnceForBothSidesOnRealOverlapAndAgainAfterReentering) {
    // Bounding boxes overlap at the sphere's corner, the shapes do not.
    Place({0.9f, 0.9f, 0});
    Steps(5);
    EXPECT_TRUE(LogOf(zone).triggers.empty());
    EXPECT_TRUE(LogOf(probe).triggers.empty());

    Place({0.5f, 0.5f, 0});
    Steps(1);
    EXPECT_EQ(LogOf(zone).triggers, Names({"probe"}));
    EXPECT_EQ(LogOf(probe).triggers, Names({"zone"}));
    Steps(20);  // staying inside is not a new begin
    EXPECT_EQ(LogOf(zone).triggers.size(), 1u);
    EXPECT_EQ(LogOf(probe).triggers.size(), 1u);
    EXPECT_FLOAT_EQ(probe->Position().x, 0.5f);  // a trigger never pushes

    Place({3, 0, 0});
    Steps(3);
    Place({0, 0.3f, 0});
    Steps(1);
    EXPECT_EQ(LogOf(zone).triggers, Names({"probe", "probe"}));
    EXPECT_EQ(LogOf(probe).triggers, Names({"zone", "zone"}));
    EXPECT_TRUE(LogOf(probe).collisions.empty());
}

TEST_F(TriggerTest, MovingIntoTheZoneBeginsInTheStepAfterTheOverlap) {
    BodyOf(probe).SetVelocity({-10, 0, 0});  // 0.2 per step from x = 5
    int steps = 0;
    while (LogOf(zone).triggers.empty() && steps < 40) {
        Steps(1);
        ++steps;
    }
    ASSERT_EQ(LogOf(zone).triggers.size(), 1u);
    // Contacts are found at the start of a step, from where the last step left the body.
    EXPECT_LT(probe->Position().x - 0.1f, 1.0f + 0.2f + 1e-4f);
    EXPECT_LT(probe->Position().x - 0.1f - 0.2f, 1.0f);
}

TEST_F(TriggerTest, DisabledColliderIsSilent) {
    Collider* c = zone->Get<Collider>();
    c->SetEnabled(false);
    Place({0, 0, 0});
    Steps(5);
    EXPECT_TRUE(LogOf(zone).triggers.empty());
    EXPECT_TRUE(LogOf(probe).triggers.empty());
    RaycastHit hit;
    EXPECT_FALSE(engine.physics.Raycast({0.7f, 5, 0}, {0, -1, 0}, 10, ~0u, hit, true));
    // Switched on while overlapping: a fresh begin.
    c->SetEnabled(true);
    EXPECT_TRUE(engine.physics.Raycast({0.7f, 5, 0}, {0, -1, 0}, 10, ~0u, hit, true));
    Steps(1);
    EXPECT_EQ(LogOf(zone).triggers, Names({"probe"}));
    EXPECT_EQ(LogOf(probe).triggers, Names({"zone"}));
}

TEST_F(TriggerTest, DeactivatedOrDestroyedObjectsSendNothingMore) {
    probe->SetActive(false);
    Place({0, 0, 0});
    Steps(3);
    EXPECT_TRUE(LogOf(zone).triggers.empty());
    probe->SetActive(true);
    Steps(1);
    EXPECT_EQ(LogOf(zone).triggers, Names({"probe"}));

    Place({4, 0, 0});
    Steps(2);
    Place({0, 0, 0});
    engine.scene.Destroy(zone);  // removed at the end of the frame; silent from now on
    Steps(1);
    EXPECT_EQ(LogOf(probe).triggers, Names({"zone"}));
}

// A handler that switches the other collider off; the event's other half must not arrive.
class SwitchOffOther : public BehaviourOf<SwitchOffOther> {
public:
    static constexpr const char* kClassName = "SwitchOffOther";
    void OnTriggerBegin(Collider& other) override { other.SetEnabled(false); }
};

TEST_F(TriggerTest, ColliderSwitchedOffByAHandlerHearsNoMore) {
    zone->Add<SwitchOffOther>();
    Place({0, 0, 0});
    Steps(1);
    EXPECT_EQ(LogOf(zone).triggers, Names({"probe"}));
    EXPECT_TRUE(LogOf(probe).triggers.empty());
}

TEST_F(PhysicsTest, TriggerOnAChildReachesTheChildAndTheBodyObject) {
    SceneObject* runner = Box("runner", {0, 0, -5}, Vec3::One(), Kind::Dynamic);
    BodyOf(runner).SetUseGravity(false);
    SceneObject* sensor = Box("sensor", {0, 2, -5}, Vec3::One(), Kind::Static, true, runner);
    SceneObject* pickup = Box("pickup", {0, 2, 0}, Vec3::One(), Kind::Static, true);
    runner->Add<Driver>()->velocity = {0, 0, 10};
    Steps(30);
    // The runner's own box passes below the pickup; only the sensor meets it.
    EXPECT_EQ(LogOf(sensor).triggers, Names({"pickup"}));
    EXPECT_EQ(LogOf(runner).triggers, Names({"pickup"}));
    EXPECT_EQ(LogOf(pickup).triggers, Names({"sensor"}));
    EXPECT_EQ(sensor->Get<Collider>()->AttachedBody(), &BodyOf(runner));
}

TEST_F(PhysicsTest, BodyDrivenIntoAWallGetsABackwardImpulseOfMassTimesSpeedChange) {
    SceneObject* runner = Box("runner", {0, 0, 0}, Vec3::One(), Kind::Dynamic);
    PhysicsBody& body = BodyOf(runner);
    body.SetUseGravity(false);
    body.SetMass(2);
    const float speed = 10;
    SceneObject* wall = Box("wall", {0, 0, 4}, {4, 4, 1}, Kind::Static);
    runner->Add<Driver>()->velocity = {0, 0, speed};
    int steps = 0;
    while (LogOf(runner).collisions.empty() && steps < 50) {
        Steps(1);
        ++steps;
    }
    ASSERT_EQ(LogOf(runner).collisions.size(), 1u);
    const Collision& hit = LogOf(runner).collisions[0];
    EXPECT_EQ(hit.object, wall);
    EXPECT_EQ(hit.collider, wall->Get<Collider>());
    EXPECT_EQ(hit.otherBody, nullptr);
    // The solver took the approach speed out in that step: impulse = m * dv.
    float dv = body.Velocity().z - speed;
    EXPECT_LT(hit.impulse.z, -0.8f * body.Mass() * speed);
    EXPECT_NEAR(hit.impulse.z, body.Mass() * dv, 0.05f * body.Mass() * speed);
    EXPECT_NEAR(hit.impulse.x, 0, 1e-3f);
    EXPECT_NEAR(hit.impulse.y, 0, 1e-3f);
    // The wall is told too, with the reaction.
    ASSERT_EQ(LogOf(wall).collisions.size(), 1u);
    EXPECT_EQ(LogOf(wall).collisions[0].object, runner);
    EXPECT_EQ(LogOf(wall).collisions[0].otherBody, &body);
    EXPECT_FLOAT_EQ(LogOf(wall).collisions[0].impulse.z, -hit.impulse.z);
    // Pressing on is not a new begin.
    Steps(10);
    EXPECT_EQ(LogOf(runner).collisions.size(), 1u);
    EXPECT_LT(runner->Position().z, 3.05f);  // held at the wall face
}

TEST_F(PhysicsTest, TwoKinematicBodiesMeetSilently) {
    SceneObject* a = Box("a", {0, 0, 0}, Vec3::One(), Kind::Kinematic);
    SceneObject* b = Box("b", {0.5f, 0, 0}, Vec3::One(), Kind::Kinematic);
    Steps(5);
    EXPECT_TRUE(LogOf(a).collisions.empty());
    EXPECT_TRUE(LogOf(b).collisions.empty());
}

struct LayerCase {
    bool collide;
    bool restsOnGround;
};
// Printed by name, so a test's listing says which case it is.
void PrintTo(const LayerCase& c, std::ostream* os) { *os << (c.collide ? "collide" : "blocked"); }

class LayerMatrixTest : public PhysicsTest, public ::testing::WithParamInterface<LayerCase> {};

TEST_P(LayerMatrixTest, MatrixBlocksOrAllowsThePair) {
    const LayerCase& lc = GetParam();
    engine.physics.SetLayersCollide(3, 5, lc.collide);
    EXPECT_EQ(engine.physics.LayersCollide(5, 3), lc.collide);
    Ground(3);
    SceneObject* box = Box("box", {0, 2, 0}, Vec3::One(), Kind::Dynamic);
    box->SetLayer(5);
    SceneObject* zone = Box("zone", {0, 1, 0}, {3, 0.5f, 3}, Kind::Static, true);
    zone->SetLayer(3);
    Steps(60);
    if (lc.restsOnGround) {
        EXPECT_NEAR(box->Position().y, 0.5f, 0.05f);
        EXPECT_EQ(LogOf(box).collisions.size(), 1u);
        EXPECT_EQ(LogOf(zone).triggers, Names({"box"}));
    } else {
        EXPECT_LT(box->Position().y, -1.0f);
        EXPECT_TRUE(LogOf(box).collisions.empty());
        EXPECT_TRUE(LogOf(zone).triggers.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Layers, LayerMatrixTest,
                         ::testing::Values(LayerCase{true, true}, LayerCase{false, false}),
                         [](const auto& info) { return std::string(info.param.collide ? "Collide" : "Blocked"); });

TEST_F(PhysicsTest, LayerChangeTakesEffectFromTheNextStep) {
    engine.physics.SetLayersCollide(3, 5, false);
    Ground(3);
    SceneObject* box = Box("box", {0, 0.5f, 0}, Vec3::One(), Kind::Dynamic);
    box->SetLayer(4);
    Steps(30);
    ASSERT_NEAR(box->Position().y, 0.5f, 0.05f);
    box->SetLayer(5);
    Steps(30);
    EXPECT_LT(box->Position().y, -1.0f);
    // Changing the matrix itself also applies to what is already in the world.
    engine.physics.SetLayersCollide(3, 5, true);
    box->SetPosition({0, 0.5f, 0});
    BodyOf(box).SetVelocity({});
    Steps(30);
    EXPECT_NEAR(box->Position().y, 0.5f, 0.05f);
}

TEST_F(PhysicsTest, TriggerTurnedSolidInItsHandlerCollidesFromThenOn) {
    Ground();
    SceneObject* box = Box("box", {0, 3, 0}, Vec3::One(), Kind::Dynamic, true);
    Steps(60);
    EXPECT_LT(box->Position().y, -1.0f);  // a falling trigger passes through
    EXPECT_EQ(LogOf(box).triggers, Names({"ground"}));
    box->Get<Collider>()->SetTrigger(false);
    box->SetPosition({0, 3, 0});
    BodyOf(box).SetVelocity({});
    Steps(100);
    EXPECT_NEAR(box->Position().y, 0.5f, 0.05f);
    EXPECT_EQ(LogOf(box).collisions.size(), 1u);
}

}  // namespace
