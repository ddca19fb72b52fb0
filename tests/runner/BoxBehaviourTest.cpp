// Box objects: widening at creation, the flight onto the tower, landing, and
// falling off; and the spinning triangle marker.
#include <gtest/gtest.h>

#include <ostream>

#include <cmath>

#include "runner/TriangleOnBoxBehaviour.h"
#include "tower/TowerFixture.h"

namespace {

// A fresh world is built and started for every test, since the test framework creates a new
// fixture object each time, so towers, fever and haptic counts never carry over.
class BoxBehaviourTest : public ::testing::Test {
protected:
    void SetUp() override { world.Start(); }
    TowerController& tower() { return *world.tower; }
    // A pick-up of a box standing at z on the track.
    BoxBehaviour* PickUp(float z) {
        SceneObject* o = world.SpawnLooseBox(Vec3(0, 0.5f, z));
        // The tower's trigger handler is called directly, so the pick-up happens at once without
        // waiting for a physics step to find the overlap.
        tower().OnTriggerBegin(*o->Get<BoxCollider>());
        return o->Get<BoxBehaviour>();
    }
    fixture::World world;
};

TEST_F(BoxBehaviourTest, AboutHalfOfTheBoxesAreWidenedAndTheirMarkersKeepTheirWidth) {
    int widened = 0;
    for (int i = 0; i < 60; ++i) {
        SceneObject* o = world.SpawnLooseBox(Vec3(static_cast<float>(i), 0.5f, 50));
        const float sx = o->LocalScale().x;
        EXPECT_GE(sx, 1.0f);
        EXPECT_LE(sx, 2.0f);
        // The marker is a child and inherits the box's scale, so its own x scale has to be the
        // reciprocal: a box widened to 1.6 needs a marker at 0.625.
        EXPECT_NEAR(sx * o->Child(2)->LocalScale().x, 1.0f, 1e-5f);
        if (sx > 1) ++widened;
    }
    // The widening is random. An even chance gives 30 of 60 with a spread of about 4, so these
    // bounds leave ample room for an unlucky draw.
    EXPECT_GT(widened, 15);
    EXPECT_LT(widened, 45);
}

struct FlightCase {
    float height;
    float duration;
};
// Printed by name, so a test's listing says which case it is.
void PrintTo(const FlightCase& c, std::ostream* os) { *os << "height " << c.height; }

class FlightLengthTest : public BoxBehaviourTest, public ::testing::WithParamInterface<FlightCase> {};

TEST_P(FlightLengthTest, HigherPlacesFlyLongerAndSpinFaster) {
    const FlightCase& c = GetParam();
    SceneObject* o = world.SpawnLooseBox(Vec3(0, 0.5f, 4));
    auto* bb = o->Get<BoxBehaviour>();
    // The record is made by hand instead of through a pick-up, so the test can choose the target
    // height freely.
    bb->AddToTower(std::make_shared<Box>(Vec3(0, c.height, 1), *o, 0), tower());
    EXPECT_NEAR(bb->Duration(), c.duration, 1e-5f);
    EXPECT_NEAR(bb->Timer(), c.duration, 1e-5f);
    const float spin = std::fabs(bb->RandomRotationSpeed());
    // Both bounds grow with height: at 12.5 the speed lies between 500 and 750, and at 0 they
    // meet, so the box must not spin. The sign is random, hence the absolute value.
    EXPECT_GE(spin, 40 * c.height - 1e-3f);
    EXPECT_LE(spin, 60 * c.height + 1e-3f);
    EXPECT_TRUE(bb->inTower);
    EXPECT_EQ(o->Layer(), Layers::OnTower);
    auto* body = o->Get<PhysicsBody>();
    EXPECT_FALSE(body->IsKinematic());
    EXPECT_FALSE(body->UseGravity());
    EXPECT_EQ(body->Drag(), 0);
    world.Frames(1);
    EXPECT_EQ(o->ChildCount(), 2);  // the loose-box marker is gone
}

// The durations fit 0.72 + 1.28 * t * (2 - t), with t = height / 25 capped at 1. Height 12.5 gives
// t = 0.5 and 0.72 + 0.96 = 1.68; from 25 upwards the flight stays at 2 seconds.
INSTANTIATE_TEST_SUITE_P(Heights, FlightLengthTest,
                         ::testing::Values(FlightCase{0, 0.72f}, FlightCase{12.5f, 1.68f}, FlightCase{25, 2},
                                           FlightCase{40, 2}));

TEST_F(BoxBehaviourTest, SpinDirectionIsDrawnBothWays) {
    int negative = 0;
    for (int i = 0; i < 50; ++i) {
        SceneObject* o = world.SpawnLooseBox(Vec3(0, 0.5f, 4));
        auto* bb = o->Get<BoxBehaviour>();
        // The height must not be zero here, or there would be no spin to take a sign from; at 5
        // the speed is at least 200 either way.
        bb->AddToTower(std::make_shared<Box>(Vec3(0, 5, 1), *o, 0), tower());
        if (bb->RandomRotationSpeed() < 0) ++negative;
    }
    // The accepted range is not centred on 25, so this shows that both directions turn up
    // regularly, not that they are equally likely.
    EXPECT_GT(negative, 8);
    EXPECT_LT(negative, 35);
}

TEST_F(BoxBehaviourTest, FlightEndsOnTheRecordAndLandsOnceOnTheNextFrame) {
    BoxBehaviour* bb = PickUp(3);
    Box& rec = *bb->box;
    SceneObject& o = bb->Object();
    // Read after the pick-up, so the later comparison measures only what the landing adds.
    const float fever0 = world.fever->FeverSlider->Get<Slider>()->Value();
    float peak = 0;
    int frames = 0;
    // The cap of 200 frames is over three seconds, longer than the longest flight, so a timer that
    // never runs out fails the assertion below instead of hanging.
    while (bb->Timer() > 0 && frames < 200) {
        world.Frames(1);
        ++frames;
        peak = std::max(peak, o.Position().y - rec.position.y);
    }
    ASSERT_EQ(bb->Timer(), 0);
    EXPECT_NEAR(frames / 60.0f, bb->Duration(), 1.0f / 60);
    EXPECT_GT(peak, 1.0f);  // it rose on the way
    EXPECT_NEAR(Length(o.Position() - rec.position), 0, 1e-4f);
    EXPECT_LT(AngleBetween(o.Rotation(), world.towerRoot->Rotation()), 0.01f);
    // Arriving and landing are separate steps: in the frame where the timer reaches zero the box
    // is in place, but the record's flag, the haptic and the fever gain wait for the next one.
    EXPECT_FALSE(rec.update);
    EXPECT_EQ(world.haptics.Count(HapticKind::HeavyImpact), 0);

    world.Frames(1);
    EXPECT_TRUE(rec.update);
    EXPECT_TRUE(bb->HasLanded());
    EXPECT_EQ(world.haptics.Count(HapticKind::HeavyImpact), 1);
    EXPECT_FLOAT_EQ(world.fever->FeverSlider->Get<Slider>()->Value(), fever0 + 0.05f);
    EXPECT_FALSE(rec.updateZError);

    // The second flag is delayed: it must still be off 0.25 seconds after the landing frame and on
    // by 0.35.
    world.engine.RunSeconds(0.25);
    EXPECT_FALSE(rec.updateZError);
    world.engine.RunSeconds(0.1);
    EXPECT_TRUE(rec.updateZError);

    world.engine.RunSeconds(1);
    // The landing effect: the sprite shrinks and fades.
    SceneObject* sprite = o.Child(1);
    EXPECT_NEAR(sprite->LocalScale().x, 0.65f, 1e-3f);
    EXPECT_NEAR(sprite->Get<Sprite>()->Alpha(), 0, 1e-3f);
    // Checked again over a second later, because a landing that repeated each frame would keep
    // adding impacts and fever.
    EXPECT_EQ(world.haptics.Count(HapticKind::HeavyImpact), 1);
    EXPECT_FLOAT_EQ(world.fever->FeverSlider->Get<Slider>()->Value(), fever0 + 0.05f);
}

TEST_F(BoxBehaviourTest, BoxKnockedOffInFlightFallsAndNeverLands) {
    world.BuildTower(4);
    // Picked up from a ledge, so that it has somewhere to fall.
    SceneObject* ledgeBox = world.SpawnLooseBox(Vec3(3, 5, 3));
    tower().OnTriggerBegin(*ledgeBox->Get<BoxCollider>());
    BoxBehaviour* flying = ledgeBox->Get<BoxBehaviour>();
    Box& rec = *flying->box;
    world.global->StartGame();
    world.player->Zspeed = 0;
    world.Steps(3);
    // The break must catch the box in mid-flight; if it had already landed, the checks below would
    // prove nothing.
    ASSERT_GT(flying->Timer(), 0);
    // Box 3 is pushed back hard: the tower breaks there, taking the flying box with it.
    SceneObject& third = tower().boxes[3]->obj->Object();
    third.SetPosition(third.Position() - Vec3(0, 0, 3));
    world.Steps(1);
    // The break is at index 3, so boxes 0 to 2 stay and everything above goes, including the box
    // still in the air.
    ASSERT_EQ(tower().NumberOfBox(), 3);
    EXPECT_EQ(rec.idx, -1);
    EXPECT_FALSE(flying->inTower);
    EXPECT_EQ(flying->Object().Layer(), Layers::Default);
    const float y0 = flying->Object().Position().y;
    const int impacts = world.haptics.Count(HapticKind::HeavyImpact);
    // Longer than the 2-second maximum flight, so a landing left pending by the break would have
    // shown itself by now.
    world.engine.RunSeconds(2.5);
    EXPECT_FALSE(rec.update);
    EXPECT_FALSE(flying->HasLanded());
    EXPECT_EQ(world.haptics.Count(HapticKind::HeavyImpact), impacts);
    EXPECT_LT(flying->Object().Position().y, y0 - 2);
    // It can never be picked up again.
    tower().OnTriggerBegin(*flying->Object().Get<BoxCollider>());
    EXPECT_EQ(tower().NumberOfBox(), 3);
}

TEST_F(BoxBehaviourTest, RemoveFromTowerDropsTheBoxAsAnOrdinaryBody) {
    BoxBehaviour* bb = PickUp(3);
    world.engine.RunSeconds(1.5);
    bb->RemoveFromTower();
    SceneObject& o = bb->Object();
    auto* body = o.Get<PhysicsBody>();
    EXPECT_FALSE(bb->inTower);
    EXPECT_FALSE(body->IsKinematic());
    EXPECT_TRUE(body->UseGravity());
    EXPECT_EQ(body->Drag(), 0);
    EXPECT_EQ(o.Layer(), Layers::Default);
    EXPECT_FALSE(o.Get<BoxCollider>()->Material().has_value());
    EXPECT_TRUE(world.fever->Draining());
}

TEST_F(BoxBehaviourTest, LooseBoxAndRecordlessBoxDoNothingPerFrame) {
    SceneObject* o = world.SpawnLooseBox(Vec3(1, 0.5f, 7));
    auto* bb = o->Get<BoxBehaviour>();
    // The record's place is far from the box, so any step towards it would break the exact
    // position check below.
    bb->box = std::make_shared<Box>(Vec3(0, 9, 0), *o, 0);
    bb->box->idx = -1;  // a record left over from the scene data
    world.Frames(30);
    EXPECT_EQ(o->Position(), Vec3(1, 0.5f, 7));
    EXPECT_FALSE(bb->box->update);
}

TEST(TriangleOnBoxTest, TurnsEightyDegreesPerSecondOfGameTime) {
    Engine engine;
    SceneObject* o = engine.scene.Create("Triangle");
    o->SetLocalRotation(FromEuler(Vec3(0, 10, 0)));
    o->Add<TriangleOnBoxBehaviour>();
    engine.RunFrames(30);  // half a second
    // The start angle of 10 shows that the turn adds to the existing rotation: 10 + 80 * 0.5 = 50
    // degrees.
    EXPECT_NEAR(ToEuler(o->LocalRotation()).y, 10 + 80 * 0.5f, 0.05f);
    // With game time stopped, frames still run but the marker must hold its angle.
    engine.time.timeScale = 0;
    const Quat before = o->LocalRotation();
    engine.RunFrames(30);
    EXPECT_LT(AngleBetween(o->LocalRotation(), before), 1e-4f);
}

}  // namespace
