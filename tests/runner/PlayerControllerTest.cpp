// The character: steering after the drag, the lean animation, the finish with
// its braking, and the end sequence that reads off the reached height.
#include <gtest/gtest.h>

#include <ostream>

#include <climits>

#include <cmath>

#include "level/StoredKeys.h"
#include "tower/TowerFixture.h"

namespace {

// Drives a simulated world one 0.02 s frame at a time and checks what the character does with it.
// The steering tests press and move a scripted pointer, then compare the character's x with a
// mapping worked out here through the camera. The finish tests reuse the same world with a tower
// and a finish object, run the character into it, and follow the braking and the height read-out
// that come after contact. World state is built afresh for each test, while the global scores and
// the stored settings are reached through static accessors, so tests write the values they depend
// on.
class PlayerControllerTest : public ::testing::Test {
protected:
    PlayerController& player() { return *world.player; }
    float X() { return world.character->Position().x; }
    void Step() { world.engine.Frame(0.02f); }
    // The world x the pointer's screen x maps to at the character's depth.
    float PointerWorldX(float px) {
        // The depth is measured in camera space, because the same pixel maps to a different world
        // x at another distance from the camera.
        const float depth = world.camera->WorldToLocal(world.character->Position()).z;
        const float W = world.engine.screenSize.x, S = player().SensivityFactor;
        // At S = 1 the subtracted term vanishes and px is used as it is. At S = 2 it is W / 2,
        // giving 2 * px - W / 2, so the screen's centre maps to itself and other pixels move twice
        // as far from it. S is a divisor and must not be zero.
        return world.camera->ScreenToWorldPoint(Vec3(px * S - (S * W - W) / S, 0, depth)).x;
    }
    void StartSteering() {
        world.StartRun();
        world.follow->enableFollow = false;  // a still camera keeps the pointer mapping fixed
        // Has to follow StartRun, which leaves a forward speed set. Standing still keeps the
        // character's depth, and so PointerWorldX, constant.
        player().Zspeed = 0;
    }
    fixture::World world;
};

TEST_F(PlayerControllerTest, DragStartsWhereverThePointerIsThenFollowsItsMovement) {
    StartSteering();
    world.engine.feed.Press(Vec2(600, 300));
    Step();  // the press is seen after this frame's fixed steps
    Step();
    EXPECT_NEAR(X(), 0, 1e-4f);
    EXPECT_NEAR(world.characterBody->Velocity().x, 0, 1e-3f);
    // The offset is the character's x, here 0, minus the pointer's world x. Adding it back to the
    // pointer gives the character's own position, which is why a press alone moves nothing.
    EXPECT_NEAR(player().InputOffset(), 0 - PointerWorldX(600), 1e-4f);
    ASSERT_NE(player().InputOffset(), 0);

    const float f1 = PointerWorldX(600), f2 = PointerWorldX(640);
    world.engine.feed.MoveTo(Vec2(640, 300));
    Step();
    // Half the way (smoothness 0.5) to where the pointer has moved the target.
    EXPECT_NEAR(X(), 0.5f * (f2 - f1), 1e-3f);
    EXPECT_GT(X(), 0);
}

TEST_F(PlayerControllerTest, ANewPressCapturesANewOffset) {
    StartSteering();
    world.engine.feed.Press(Vec2(600, 300));
    world.Steps(2);
    world.engine.feed.MoveTo(Vec2(700, 300));
    world.Steps(10);
    world.engine.feed.Release();
    world.Steps(1);
    EXPECT_FALSE(player().Dragging());
    // The pointer comes down 600 pixels left of where it was lifted. With the old offset the
    // target would jump by that distance; a fresh one keeps it at x.
    const float x = X();
    world.engine.feed.Press(Vec2(100, 300));
    world.Steps(2);
    EXPECT_NEAR(X(), x, 1e-3f);
    EXPECT_TRUE(player().Dragging());
}

TEST_F(PlayerControllerTest, TargetIsClampedNotTheInput) {
    StartSteering();
    // At smoothness 1 a single step covers the whole distance, so X() shows the clamped target
    // itself and not a point on the way to it.
    player().smoothness = 1;
    world.engine.feed.Press(Vec2(400, 300));
    world.Steps(2);
    world.engine.feed.MoveTo(Vec2(400 + 8000, 300));
    Step();
    // The unclamped target stays readable beyond 100 while the position stops at 100.
    EXPECT_GT(player().InputTarget(), 100);
    EXPECT_NEAR(X(), 100, 1e-2f);
}

TEST_F(PlayerControllerTest, NoSmoothnessNoSteering) {
    StartSteering();
    player().smoothness = 0;
    world.engine.feed.Press(Vec2(400, 300));
    // Two steps let the press register and its offset be captured, so the later move really does
    // shift the target; a factor of 0 then covers none of the distance.
    world.Steps(2);
    world.engine.feed.MoveTo(Vec2(700, 300));
    world.Steps(5);
    EXPECT_NEAR(X(), 0, 1e-4f);
}

TEST_F(PlayerControllerTest, RunsForwardAtZspeedWithoutClimbing) {
    world.StartRun();
    EXPECT_NEAR(player().Zspeed, 26 + 1.0f / 3, 1e-4f);
    const float z0 = world.character->Position().z, y0 = world.character->Position().y;
    world.Steps(50);
    // Fifty steps of 0.02 s make one second, so the distance covered equals the speed in number.
    EXPECT_NEAR(world.character->Position().z - z0, player().Zspeed, 0.05f);
    EXPECT_NEAR(world.character->Position().y, y0, 1e-3f);
}

TEST(PlayerSetUpTest, ASensitivityOfZeroIsRefused) {
    auto faults = [](const std::string& value) {
        return fixture::ComponentFaults("Player", "PlayerController",
                                        R"({"SensivityFactor": )" + value + "}");
    };
    EXPECT_TRUE(faults("2").empty());
    // A negative factor is accepted; zero is the value that gets refused.
    EXPECT_TRUE(faults("-1.5").empty());
    auto zero = faults("0");
    ASSERT_EQ(zero.size(), 1u) << ::testing::PrintToString(zero);
    EXPECT_NE(zero[0].find("/Player (PlayerController)"), std::string::npos) << zero[0];
    EXPECT_NE(zero[0].find("SensivityFactor must be a non-zero number"), std::string::npos) << zero[0];
}

struct LeanCase {
    const char* name;
    // Divided by the 0.02 s step this is the sideways speed: 0.2 gives 10 units per second, which
    // turns the character, and 0.04 gives 2, which does not.
    float dxPerStep;
    int boxes;
    int expected;  // CharAnimStat afterwards; 1 is the run-start value left alone
};
// Printed by name, so a test's listing says which case it is.
void PrintTo(const LeanCase& c, std::ostream* os) { *os << c.name; }

// WithParamInterface adds the parameter without a second ::testing::Test base, which the fixture
// already brings in.
class LeanAnimationTest : public PlayerControllerTest, public ::testing::WithParamInterface<LeanCase> {};

TEST_P(LeanAnimationTest, FastSidewaysMovementWithBoxesTurnsTheCharacter) {
    const LeanCase& c = GetParam();
    world.Start();
    world.BuildTower(c.boxes);
    world.global->StartGame();
    player().Zspeed = 0;
    Step();
    // Sets a known value after the start-up step, so a case that expects 1 proves that the steps
    // below wrote nothing.
    world.animator->SetInteger("CharAnimStat", 1);
    for (int i = 0; i < 3; ++i) {
        world.character->SetPosition(world.character->Position() + Vec3(c.dxPerStep, 0, 0));
        Step();
    }
    EXPECT_NEAR(player().Xspeed, c.dxPerStep / 0.02f, 0.01f);
    EXPECT_EQ(world.animator->GetInteger("CharAnimStat"), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, LeanAnimationTest,
                         ::testing::Values(LeanCase{"Right", 0.2f, 1, 2}, LeanCase{"Left", -0.2f, 1, 3},
                                           LeanCase{"Slow", 0.04f, 1, 1}, LeanCase{"EmptyTower", 0.2f, 0, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

class FinishTest : public PlayerControllerTest {
protected:
    // Returns void because ASSERT_TRUE needs it. The limit of 100 steps ends the loop if contact
    // never comes; at about 0.53 units per step, a finish at z 6 is reached long before that.
    void RunInto(int boxes, int markers = 4) {
        world.Start();
        world.BuildTower(boxes);
        finish = world.MakeFinish(6, markers);
        world.global->StartGame();
        stepsToFinish = 0;
        while (!player().IsLevelEnded() && stepsToFinish < 100) {
            Step();
            ++stepsToFinish;
        }
        ASSERT_TRUE(player().IsLevelEnded());
    }
    SceneObject* finish = nullptr;
    int stepsToFinish = 0;
};

TEST_F(FinishTest, FinishStopsTheRunAndSwitchesToTheEndScreen) {
    RunInto(2);
    EXPECT_TRUE(Global::GameStop);
    EXPECT_EQ(world.log.Count("PlayerArrivedToFinishLine"), 1);
    EXPECT_EQ(world.haptics.Count(HapticKind::Success), 1);
    EXPECT_FALSE(world.character->Get<CapsuleCollider>()->Enabled());
    EXPECT_FALSE(world.towerTrigger->Enabled());
    for (auto& rec : world.tower->boxes) {
        EXPECT_TRUE(rec->obj->IsKinematic());
        EXPECT_EQ(rec->obj->Object().Parent(), world.towerRoot);
    }
    EXPECT_TRUE(world.endGameCanvas->ActiveSelf());
    EXPECT_EQ(world.scorePanel->Parent(), world.endGameCanvas);
    EXPECT_EQ(world.coinObj->Parent(), world.endGameCanvas);
    EXPECT_FALSE(world.inGameCanvas->ActiveSelf());
    EXPECT_FALSE(world.progressBar->ActiveSelf());
    EXPECT_EQ(Settings().Read(StoredKeys::CurrentLevel, 1), 2);

    // A second contact while braking changes nothing.
    player().OnTriggerBegin(*finish->Get<BoxCollider>());
    EXPECT_EQ(world.log.Count("PlayerArrivedToFinishLine"), 1);
    EXPECT_EQ(Settings().Read(StoredKeys::CurrentLevel, 1), 2);
}

struct NextLevelCase {
    // Becomes part of the test's name, where a minus sign is not allowed, hence "Minus5" for -5.
    const char* name;
    int stored, next;
};

void PrintTo(const NextLevelCase& c, std::ostream* os) { *os << "stored " << c.stored << " -> " << c.next; }

class NextLevelTest : public FinishTest, public ::testing::WithParamInterface<NextLevelCase> {};

// The next level is the one played plus 1: a stored level below 1 was played as
// level 1, and the largest level the store holds stays where it is.
TEST_P(NextLevelTest, TheFinishStoresThePlayedLevelPlusOne) {
    world.Start();
    finish = world.MakeFinish(6, 4);
    Settings().Write(StoredKeys::CurrentLevel, GetParam().stored);
    // Goes straight to the handler without a run, so the stored level is the only thing that
    // differs between cases.
    player().OnTriggerBegin(*finish->Get<BoxCollider>());
    EXPECT_EQ(Settings().Read(StoredKeys::CurrentLevel, 1), GetParam().next);
}

INSTANTIATE_TEST_SUITE_P(Stored, NextLevelTest,
                         ::testing::Values(NextLevelCase{"Minus5", -5, 2}, NextLevelCase{"Zero", 0, 2},
                                           NextLevelCase{"Seven", 7, 8},
                                           NextLevelCase{"OneBelowLargest", INT_MAX - 1, INT_MAX},
                                           NextLevelCase{"Largest", INT_MAX, INT_MAX}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FinishTest, BrakesFromLevelOneSpeedInFiftyThreeStepsThenCompletesOnce) {
    RunInto(2);
    // Taken after contact, so the count below covers the braking steps alone: one send in each of
    // the 53.
    const int sends = world.animator->IntegerSends("CharAnimStat");
    float runFactor = world.animator->GetFloat("RunFactor");
    int steps = 0;
    // IsLevelEnded turns false when braking completes, which ends the loop; 200 is a guard against
    // it never doing so.
    while (player().IsLevelEnded() && steps < 200) {
        Step();
        ++steps;
        // The factor must fall on every step that leaves the character still braking. The final
        // step is left out because it has already switched to the finished state.
        if (player().IsLevelEnded()) {
            EXPECT_LT(world.animator->GetFloat("RunFactor"), runFactor);
            runFactor = world.animator->GetFloat("RunFactor");
        }
    }
    // From 26.33 down to 0 in 53 steps is a loss of about 0.5 per step.
    EXPECT_EQ(steps, 53);
    EXPECT_EQ(world.animator->IntegerSends("CharAnimStat"), sends + 53);
    EXPECT_EQ(world.animator->GetInteger("CharAnimStat"), 4);
    EXPECT_EQ(player().Zspeed, 0);
    EXPECT_TRUE(world.characterBody->IsKinematic());
    EXPECT_EQ(world.global->FinishLineGo.Get(), finish);
    // The extra two seconds would expose a completion that ran again.
    world.engine.RunSeconds(2);
    EXPECT_EQ(world.log.Count("Trucks"), 1);
}

TEST_F(FinishTest, BrakingWithAnEmptyTowerSendsZero) {
    RunInto(0);
    world.Steps(10);
    EXPECT_EQ(world.animator->GetInteger("CharAnimStat"), 0);
}

struct HeightCase {
    const char* name;
    // Child 5 stands for height 10, child 6 for 15 and child 7 for 20; with several marked, the
    // highest counts.
    std::vector<int> reached;  // marker children marked reached
    int storedBest;
    int expectedHeight;
    const char* multiplier;
    const char* best;
    // True only when the stored best is beaten: 20 over 0 is golden, 15 against a stored 15 is
    // not.
    bool golden;
};
// Printed by name, so a test's listing says which case it is.
void PrintTo(const HeightCase& c, std::ostream* os) { *os << c.name; }

class EndSequenceTest : public FinishTest, public ::testing::WithParamInterface<HeightCase> {};

TEST_P(EndSequenceTest, ReadsOffTheHighestReachedMarker) {
    const HeightCase& c = GetParam();
    Settings().Write(StoredKeys::BestHeightReached, c.storedBest);
    RunInto(1);
    // Marked after contact but before the read-out, which looks at the markers about a second
    // later.
    for (int child : c.reached) finish->Child(child)->Get<HeightAnimation>()->Reached = true;
    Global::CurrentScore = 12;
    Global::TargetScore = 7;

    // Stops just short of the read-out: the height is still 0 at 0.95 s and must be set by 1.05 s.
    world.engine.RunSeconds(0.95);
    EXPECT_NEAR(world.FinishLabel(finish, 7)->Alpha(), 0, 1e-3f);  // the labels faded
    EXPECT_NEAR(world.FinishLabel(finish, -1)->Alpha(), 0, 1e-3f);
    EXPECT_EQ(player().MaxHeighReached, 0);
    world.engine.RunSeconds(0.1);

    EXPECT_EQ(player().MaxHeighReached, c.expectedHeight);
    EXPECT_EQ(world.scoreHandler->Child(1)->Get<TextLabel>()->text, c.multiplier);
    EXPECT_EQ(world.heightPanel->Child(1)->Get<TextLabel>()->text, c.best);
    // The score is multiplied by the height, so 12 at height 20 gives a target of 240. With no
    // marker reached the target keeps the 7 set above.
    EXPECT_FLOAT_EQ(Global::TargetScore, c.expectedHeight ? 12.0f * c.expectedHeight : 7.0f);
    EXPECT_EQ(Settings().Read(StoredKeys::BestHeightReached, 0), std::max(c.storedBest, c.expectedHeight));
    const Color panel = world.heightPanel->Get<Image>()->color;
    const Color golden = world.heightPanel->Get<HeightTextAnim>()->Golden;
    // Green and blue alone decide whether the panel counts as golden; red and alpha are not
    // compared.
    EXPECT_EQ(panel.g == golden.g && panel.b == golden.b, c.golden);
    EXPECT_EQ(world.heightPanel->Child(0)->Get<TextLabel>()->text, std::to_string(c.expectedHeight) + "M");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EndSequenceTest,
    ::testing::Values(HeightCase{"HighestOfTwo", {5, 7}, 0, 20, "SCORE X20", "BEST:20M", true},
                      HeightCase{"BelowTheBest", {5}, 30, 10, "SCORE X10", "BEST:30M", false},
                      HeightCase{"EqualToTheBest", {6}, 15, 15, "SCORE X15", "BEST:15M", false},
                      HeightCase{"NoneReached", {}, 25, 0, "", "BEST:25M", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
