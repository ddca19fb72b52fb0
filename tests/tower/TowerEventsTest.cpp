// The tower's events around the step: pick-up, the collision check and game
// over, the score tick, freezing, and the character kept under the bottom box.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <ostream>
#include <string>

#include "tower/TowerFixture.h"

namespace {

// Gives each test its own world but does not start it, so a test picks world.Start, which leaves
// the game stopped, or world.StartRun. Events are injected either by calling the tower's handlers
// or by setting the player's collision fields and stepping, and the results are read back from the
// scene objects, the Global values and the log.
class TowerEventsTest : public ::testing::Test {
protected:
    TowerController& tower() { return *world.tower; }
    // Calls the trigger handler directly, without needing physical contact. The result is true
    // only when the count grew by exactly one, so an ignored box gives false. The object must
    // carry a BoxCollider, because the pointer is dereferenced.
    bool PickUp(SceneObject* box) {
        const int before = tower().NumberOfBox();
        tower().OnTriggerBegin(*box->Get<BoxCollider>());
        return tower().NumberOfBox() == before + 1;
    }
    fixture::World world;
};

TEST_F(TowerEventsTest, FirstPickUpStartsTheCarryAnimationOnce) {
    world.Start();
    ASSERT_TRUE(PickUp(world.SpawnLooseBox(Vec3(0, 0.5f, 3))));
    EXPECT_EQ(world.animator->GetInteger("CharAnimStat"), 2);
    // Overwriting the 2 makes a repeated start visible: if the second pick-up set the state again,
    // it would read 2 instead of 1.
    world.animator->SetInteger("CharAnimStat", 1);
    ASSERT_TRUE(PickUp(world.SpawnLooseBox(Vec3(0, 0.5f, 4))));
    EXPECT_EQ(world.animator->GetInteger("CharAnimStat"), 1);
    EXPECT_EQ(world.log.Count("DoneAnim"), 1);
}

TEST_F(TowerEventsTest, PickUpJoinsTheTopAsASolidBoxAndRefreshesTheCount) {
    world.Start();
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(PickUp(world.SpawnLooseBox(Vec3(0, 0.5f, 3.0f + i))));
    // The current top box gets a distinctive velocity, which the fifth box is expected to inherit.
    // The components are exact in binary, so they can be compared with plain equality.
    tower().boxes[3]->vel = Vec3(0.25f, -0.5f, 0.125f);
    const float scoreBefore = Global::CurrentScore;
    SceneObject* fifth = world.SpawnLooseBox(Vec3(2, 0.5f, 9));
    ASSERT_TRUE(PickUp(fifth));

    const Box& rec = *tower().boxes[4];
    EXPECT_EQ(rec.idx, 4);
    EXPECT_FALSE(rec.update);
    // Index 4 sits four box offsets above the base of the tower, wherever the loose box was lying
    // when touched.
    const Vec3 place = world.towerRoot->Position() + tower().towerOffset + tower().boxOffset * 4.0f;
    EXPECT_NEAR(Length(rec.position - place), 0, 1e-5f);
    EXPECT_EQ(rec.vel, Vec3(0.25f, -0.5f, 0.125f));
    EXPECT_FALSE(fifth->Get<BoxCollider>()->IsTrigger());
    EXPECT_EQ(fifth->Layer(), Layers::OnTower);
    // The behaviour on the object and the tower's list must share one record; a copy would stop
    // following the tower's updates.
    EXPECT_EQ(fifth->Get<BoxBehaviour>()->box.get(), &rec);
    EXPECT_FLOAT_EQ(Global::CurrentScore, scoreBefore + 1);
    // The follow value is one more than the count: five boxes give 6.
    EXPECT_FLOAT_EQ(world.follow->BoxNumber, 6);
}

TEST_F(TowerEventsTest, PickUpIgnoresBoxesOnOtherLayersInATowerOrWithoutABehaviour) {
    world.Start();
    // The three refused objects fail for different reasons: the first has the wrong layer, the
    // second is already marked as in a tower, and the third has the right layer and a collider but
    // no BoxBehaviour.
    SceneObject* knocked = world.SpawnLooseBox(Vec3(0, 0.5f, 3));
    knocked->SetLayer(Layers::Default);
    EXPECT_FALSE(PickUp(knocked));

    SceneObject* held = world.SpawnLooseBox(Vec3(0, 0.5f, 4));
    held->Get<BoxBehaviour>()->inTower = true;
    EXPECT_FALSE(PickUp(held));

    SceneObject* plain = world.engine.scene.Create("Crate");
    plain->SetLayer(Layers::OffTower);
    auto* c = plain->Add<BoxCollider>();
    world.engine.scene.Awaken(plain);
    tower().OnTriggerBegin(*c);
    // Asserted after all three attempts, so a refusal must leave both the count and the carry
    // animation untouched.
    EXPECT_EQ(tower().NumberOfBox(), 0);
    EXPECT_EQ(world.log.Count("DoneAnim"), 0);
    // The game-stop flag does not gate pick-ups.
    EXPECT_TRUE(Global::GameStop);
    EXPECT_TRUE(PickUp(world.SpawnLooseBox(Vec3(0, 0.5f, 5))));
}

TEST_F(TowerEventsTest, TouchingALooseBoxPicksItUp) {
    world.StartRun();
    SceneObject* box = world.SpawnLooseBox(Vec3(0, 0.5f, 4));
    // Here the pick-up has to come from the running simulation, since the test does not call the
    // handler itself.
    world.Steps(20);
    // Stops the test when nothing was picked up, because the next statement indexes the first box.
    ASSERT_EQ(tower().NumberOfBox(), 1);
    EXPECT_EQ(tower().boxes[0]->obj->ObjectPtr(), box);
}

// Holds the impulse fed to the player, the exact text expected in the log and whether the run
// should end.
struct HitCase {
    const char* name;
    Vec3 impulse;
    const char* line;
    bool gameOver;
};
// Printed by name, so a test's listing says which case it is.
void PrintTo(const HitCase& c, std::ostream* os) { *os << c.name; }

class CollisionCheckTest : public TowerEventsTest, public ::testing::WithParamInterface<HitCase> {};

TEST_P(CollisionCheckTest, OnlyABackwardHitHarderThanFourEndsTheRun) {
    const HitCase& c = GetParam();
    world.StartRun();
    // Setting the flag and the force imitates what a contact would report, and the next step picks
    // them up.
    world.player->isCollision = true;
    world.player->CollisionForce = c.impulse;
    world.Steps(1);
    // The flag is cleared for harmless hits too; otherwise one contact would be handled again on
    // later steps.
    EXPECT_FALSE(world.player->isCollision);
    EXPECT_EQ(world.log.Count(c.line), 1);
    EXPECT_EQ(Global::GameStop, c.gameOver);
    EXPECT_EQ(world.gameOverCanvas->ActiveSelf(), c.gameOver);
}

// The limit is strict and looks at z alone: -4 passes, -4.01 ends the run, and -10 on y does
// nothing. Negative infinity is below -4, whereas a NaN compares false and so does not end the
// run. The text has seven decimals, which exposes float rounding: -4.01 prints as -4.0100002.
// Negative zero prints without its sign.
INSTANTIATE_TEST_SUITE_P(
    Hits, CollisionCheckTest,
    ::testing::Values(HitCase{"ExactlyFour", Vec3(0, 0, -4), "(0.0000000, 0.0000000, -4.0000000)", false},
                      HitCase{"JustOverFour", Vec3(0, 0, -4.01f), "(0.0000000, 0.0000000, -4.0100002)", true},
                      HitCase{"StraightDown", Vec3(0, -10, 0), "(0.0000000, -10.0000000, 0.0000000)", false},
                      HitCase{"SidewaysAndBack", Vec3(12.5f, 0.25f, -30),
                              "(12.5000000, 0.2500000, -30.0000000)", true},
                      // Impulses of any size fit the line whole; these overran a 128-byte buffer.
                      HitCase{"HugeOnEveryAxis", Vec3(1e32f, 1e32f, -2.5e35f),
                              "(100000003318135351409612647563264.0000000, "
                              "100000003318135351409612647563264.0000000, "
                              "-249999990422579061341353900052054016.0000000)",
                              true},
                      HitCase{"LargestFloats", Vec3(-FLT_MAX, -FLT_MAX, -FLT_MAX),
                              "(-340282346638528859811704183484516925440.0000000, "
                              "-340282346638528859811704183484516925440.0000000, "
                              "-340282346638528859811704183484516925440.0000000)",
                              true},
                      HitCase{"NonFinite", Vec3(INFINITY, NAN, -INFINITY), "(inf, nan, -inf)", true},
                      HitCase{"NotANumberBackward", Vec3(-0.0f, 0, NAN), "(0.0000000, 0.0000000, nan)", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TowerEventsTest, GameOverWithBoxesLetsThemFallAndStopsTheCharacter) {
    world.Start();
    world.BuildTower(3);
    world.global->StartGame();
    // A few steps of normal running come first, so the hit interrupts a tower that is already
    // being driven.
    world.Steps(5);
    world.player->isCollision = true;
    world.player->CollisionForce = Vec3(0, 0, -20);
    world.Steps(1);

    EXPECT_TRUE(Global::GameStop);
    EXPECT_EQ(world.animator->GetInteger("CharAnimStat"), 5);
    EXPECT_TRUE(world.characterBody->IsKinematic());
    EXPECT_EQ(world.characterBody->Velocity(), Vec3{});
    EXPECT_EQ(world.haptics.Count(HapticKind::Failure), 1);
    EXPECT_TRUE(world.fever->IsGameOver());
    EXPECT_TRUE(world.gameOverCanvas->ActiveSelf());
    EXPECT_FALSE(world.inGameCanvas->ActiveSelf());
    EXPECT_FALSE(world.progressBar->ActiveSelf());
    std::vector<float> heights;
    for (auto& rec : tower().boxes) {
        SceneObject& o = rec->obj->Object();
        EXPECT_EQ(o.Parent(), world.towerRoot);
        EXPECT_EQ(o.Layer(), Layers::OffTower);
        // Both settings are needed for the fall: a kinematic body ignores gravity, and the box
        // records switch gravity off when they are constructed.
        EXPECT_FALSE(rec->obj->IsKinematic());
        EXPECT_TRUE(rec->obj->UseGravity());
        EXPECT_FALSE(o.Get<BoxCollider>()->Material().has_value());
        EXPECT_TRUE(o.Get<BoxBehaviour>()->inTower);  // never picked up again
        heights.push_back(o.Position().y);
    }
    // The fallen boxes stay in the list, which is why the loop below can still reach them by
    // index.
    EXPECT_EQ(tower().NumberOfBox(), 3);

    // The two waits bracket the delayed animation change: state 5 still holds after 0.45 s, and
    // state 6 has taken over by 0.55 s.
    world.engine.RunSeconds(0.45);
    EXPECT_EQ(world.animator->GetInteger("CharAnimStat"), 5);
    world.engine.RunSeconds(0.1);
    EXPECT_EQ(world.animator->GetInteger("CharAnimStat"), 6);
    for (int i = 0; i < 3; ++i) EXPECT_LT(tower().boxes[i]->obj->Object().Position().y, heights[i] - 0.5f);
}

TEST_F(TowerEventsTest, GameOverWithAnEmptyTowerOnlyStopsTheCharacter) {
    world.StartRun();
    world.Steps(3);
    world.player->isCollision = true;
    world.player->CollisionForce = Vec3(0, 0, -20);
    world.Steps(1);
    EXPECT_TRUE(Global::GameStop);
    // Unlike the case with boxes, the body stays dynamic here and just has its velocity zeroed.
    EXPECT_FALSE(world.characterBody->IsKinematic());
    EXPECT_EQ(world.characterBody->Velocity(), Vec3{});
}

TEST_F(TowerEventsTest, ScoreTicksEveryFourthQuarterSecondFrame) {
    world.Start();
    world.BuildTower(1);
    world.global->StartGame();
    // Zero forward speed keeps the character from running into anything that could change the box
    // count, and with it the points per tick.
    world.player->Zspeed = 0;
    std::vector<int> tickFrames;
    int last = tower().score;
    for (int frame = 1; frame <= 13; ++frame) {
        world.engine.Frame(0.25f);
        if (tower().score != last) tickFrames.push_back(frame);
        last = tower().score;
    }
    // The numbers fit a counter that starts at 1, loses the frame time and ticks when it falls
    // below zero, gaining 1 back. Frame 4 brings it to exactly 0, which is not yet a tick; frame 5
    // reaches -0.25, ticks and leaves 0.75.
    EXPECT_EQ(tickFrames, (std::vector<int>{5, 9, 13}));
    // One box in the tower, so each of the three ticks adds 1.
    EXPECT_EQ(tower().score, 3);
    EXPECT_EQ(world.towerScoreLabel->text, "- 3 -");
}

TEST_F(TowerEventsTest, LongFrameTicksOnceAndCarriesTheDebt) {
    world.Start();
    world.BuildTower(2);
    world.global->StartGame();
    world.player->Zspeed = 0;
    // Raises the cap on frame time so that the two-second frames below arrive at full length.
    world.engine.time.maxDeltaTime = 2;
    world.engine.Frame(0.25f);
    world.engine.Frame(0.25f);
    ASSERT_FLOAT_EQ(tower().ScoreTick(), 0.5f);
    const int before = tower().score;
    world.engine.Frame(2);
    EXPECT_EQ(tower().score, before + 2);
    // The long frame takes 0.5 down to -1.5, and a single tick adds 1 back, leaving -0.5. The
    // remaining debt makes the next frame tick as well, but again just once, for 2 points with two
    // boxes.
    EXPECT_FLOAT_EQ(tower().ScoreTick(), -0.5f);
    world.engine.Frame(2);
    EXPECT_EQ(tower().score, before + 4);
}

TEST_F(TowerEventsTest, NoScoreWhileTheGameIsStopped) {
    world.Start();
    world.BuildTower(2);
    // The game is never started here, so the score has to stay at 0 even with boxes in the tower.
    world.Frames(120);
    EXPECT_EQ(tower().score, 0);
}

TEST_F(TowerEventsTest, FreezeBoxesKeepsTheLeanAndCarriesTheStack) {
    world.Start();
    world.BuildTower(4);
    world.global->StartGame();
    world.player->Zspeed = 10;
    for (int i = 0; i < 15; ++i) {
        // Set again before each step, because the lean has to persist long enough to bend the
        // whole stack.
        tower().topPosition = world.towerRoot->Position() + Vec3(3, 4, 0);  // held leaning
        world.Steps(1);
    }
    tower().FreezeBoxes();
    std::vector<Vec3> local;
    std::vector<Quat> turn;
    for (auto& rec : tower().boxes) {
        SceneObject& o = rec->obj->Object();
        EXPECT_EQ(o.Parent(), world.towerRoot);
        EXPECT_TRUE(rec->obj->IsKinematic());
        // Poses are stored relative to the tower root, so they can be compared later even though
        // the whole stack has moved.
        local.push_back(o.LocalPosition());
        turn.push_back(o.LocalRotation());
    }
    // Guards against an empty result: a straight stack would also keep its pose, without showing
    // that the lean survives.
    EXPECT_GT(std::fabs(local[3].x - local[0].x), 0.2f);  // the tower leans
    // With the game stopped and the character's velocity set by hand, the boxes have to be carried
    // by their parent rather than driven by the chain.
    Global::GameStop = true;
    world.characterBody->SetVelocity(Vec3(0, 0, 10));
    world.Steps(20);
    for (int i = 0; i < 4; ++i) {
        SceneObject& o = tower().boxes[i]->obj->Object();
        EXPECT_NEAR(Length(o.LocalPosition() - local[i]), 0, 1e-3f) << i;
        EXPECT_LT(AngleBetween(o.LocalRotation(), turn[i]), 0.01f) << i;
    }
    // Proves that the character really travelled; otherwise unchanged local poses would say
    // nothing about carrying.
    EXPECT_GT(world.character->Position().z, 5.0f);
}

TEST_F(TowerEventsTest, CharacterModelStaysUnderTheBottomBox) {
    world.Start();
    world.BuildTower(2);
    world.global->StartGame();
    world.player->Zspeed = 0;
    SceneObject& bottom = tower().boxes[0]->obj->Object();
    // Moves the bottom box sideways behind the tower's back, so the character model has a gap to
    // close within one frame.
    bottom.SetPosition(bottom.Position() + Vec3(0.4f, 0, 0));
    world.engine.Frame(0.02f);
    // Read after the frame, since the box itself may have moved during it. The tower offset is
    // subtracted because the box rests that far from the point the model stands on.
    const float expected = tower().boxes[0]->obj->Position().x - tower().towerOffset.x;
    EXPECT_NEAR(world.visual->Position().x, expected, 1e-4f);
}

}  // namespace
