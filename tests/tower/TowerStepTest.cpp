// The tower's fixed step on the engine's physics: the top point, the break
// test and BreakAbove, fever, colours, and the game-stop gate.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "tower/TowerFixture.h"

namespace {

// Remembers, for every box object, the tower size at the moment it was put on
// the knocked-off layer: BreakAbove does that before it drops the record.
std::vector<std::pair<std::string, int>> g_knockedOff;

class KnockOffProbe : public ComponentOf<KnockOffProbe> {
public:
    static constexpr const char* kClassName = "KnockOffProbe";
    TowerController* tower = nullptr;
    void OnLayerChanged() override {
        if (Object().Layer() == Layers::Default)
            g_knockedOff.emplace_back(Object().name, tower->NumberOfBox());
    }
};

// A settled, standing tower with the character at rest: nothing sways unless a test pushes it.
class TowerStepTest : public ::testing::Test {
protected:
    void Stand(int boxes) {
        g_knockedOff.clear();
        world.Start();
        world.BuildTower(boxes);
        for (int i = 0; i < boxes; ++i) {
            SceneObject& o = world.tower->boxes[i]->obj->Object();
            o.name = "box" + std::to_string(i);
            o.Add<KnockOffProbe>()->tower = world.tower;
        }
        world.global->StartGame();
        world.player->Zspeed = 0;
    }
    void Step() { world.engine.Frame(0.02f); }
    TowerController& tower() { return *world.tower; }
    Vec3 Base() { return world.towerRoot->Position() + tower().towerOffset; }
    // Pushes box i back against the run, as an obstacle would: a depth error of
    // 1.5 BreakDistanceZ, which no spring undoes within the step.
    void Knock(int i) {
        SceneObject& o = tower().boxes[i]->obj->Object();
        o.SetPosition(o.Position() - Vec3(0, 0, 3));
    }

    fixture::World world;
};

TEST_F(TowerStepTest, BreakAtIndexThreeRemovesTheBoxesAboveTopFirst) {
    Stand(8);
    const int scoreBefore = tower().score;
    const float globalScoreBefore = Global::CurrentScore;
    std::vector<std::shared_ptr<Box>> records = tower().boxes;
    Knock(3);
    Step();

    ASSERT_EQ(tower().NumberOfBox(), 3);
    const std::vector<std::pair<std::string, int>> order{
        {"box7", 8}, {"box6", 7}, {"box5", 6}, {"box4", 5}, {"box3", 4}};
    EXPECT_EQ(g_knockedOff, order);
    for (int i = 3; i < 8; ++i) {
        EXPECT_EQ(records[i]->idx, -1);
        SceneObject& o = records[i]->obj->Object();
        EXPECT_FALSE(o.Get<BoxBehaviour>()->inTower);
        EXPECT_TRUE(records[i]->obj->UseGravity());
    }
    EXPECT_EQ(tower().score, scoreBefore - 25);
    // A fresh tower's score is 0 (no tick in 0.02 s); five knocked-off boxes at 5 each leave -25.
    EXPECT_EQ(world.towerScoreLabel->text, "- -25 -");
    EXPECT_FLOAT_EQ(Global::CurrentScore, globalScoreBefore + 5);  // one count pulse per box
    EXPECT_FLOAT_EQ(world.follow->BoxNumber, 4);
    EXPECT_EQ(world.haptics.Count(HapticKind::Warning), 1);
}

TEST_F(TowerStepTest, BreakAtIndexZeroRemovesNothingAndPullsTheTopDown) {
    Stand(3);
    for (int i = 1; i < 3; ++i) tower().boxes[i]->updateZError = false;
    tower().topPosition = Base() + Vec3(0.5f, 8, 0);
    const float reachBefore = Length(tower().topPosition - Base());
    const Vec3 above = tower().boxes[1]->position;
    Knock(0);
    Step();

    EXPECT_EQ(tower().NumberOfBox(), 3);
    EXPECT_TRUE(g_knockedOff.empty());
    // The top point dropped to the broken box's distance from the base.
    EXPECT_NEAR(Length(tower().topPosition - Base()), Length(tower().boxes[0]->position - Base()), 1e-3f);
    EXPECT_LT(Length(tower().topPosition - Base()), reachBefore);
    // The loop went on: box 1 was solved in the same step.
    EXPECT_NE(tower().boxes[1]->position, above);
    EXPECT_EQ(tower().score, 0);
    EXPECT_EQ(world.towerScoreLabel->text, "- 0 -");  // nothing knocked off, no tick within one 0.02 s step
}

TEST_F(TowerStepTest, BoxNotYetCountedForTheBreakTestNeverBreaks) {
    Stand(8);
    tower().boxes[3]->updateZError = false;
    Knock(3);
    Step();
    EXPECT_GT(tower().boxes[3]->instability, 1.0f);
    EXPECT_EQ(tower().NumberOfBox(), 8);
    EXPECT_TRUE(g_knockedOff.empty());
}

TEST_F(TowerStepTest, SingleBoxTopPointSitsOnTheBaseWithItsDampedVelocity) {
    Stand(1);
    tower().topWindScale = 0;
    tower().topPosition = Base() + Vec3(4, 3, 2);
    tower().topVel = Vec3(0.3f, 0, 0);
    Step();
    // topDrag 0.075 takes 0.75 % of the velocity off: 0.3 * 0.9925.
    ASSERT_EQ(tower().topDrag, 0.075f);
    EXPECT_NEAR(tower().topPosition.x, Base().x + 0.29775f, 1e-5f);
    EXPECT_NEAR(tower().topPosition.y, Base().y, 1e-5f);
    EXPECT_NEAR(tower().topPosition.z, Base().z, 1e-5f);
}

struct LeanCase {
    const char* name;
    float degrees;
    float balance;  // b with topBalanceLoss 0.5: 1 - (1 - cos lean) / 0.5, at least 0.2
};
// Printed by name, so a test's listing says which case it is.
void PrintTo(const LeanCase& c, std::ostream* os) { *os << c.name; }

class TopBalanceTest : public TowerStepTest, public ::testing::WithParamInterface<LeanCase> {};

TEST_P(TopBalanceTest, SpringWeakensAsTheTopLeans) {
    Stand(6);
    for (auto& b : tower().boxes) b->updateZError = false;
    tower().topWindScale = 0;
    const float a = GetParam().degrees * kDeg2Rad;
    const Vec3 root = world.towerRoot->Position();
    tower().topPosition = root + Vec3(std::sin(a), std::cos(a), 0) * 6.0f;
    const float x0 = tower().topPosition.x;
    const float restTopX = (Base() + tower().boxOffset * 5.0f).x;
    Step();
    const float k = (tower().topPosition.x - x0) / (restTopX - x0);
    // Six boxes: the spring is b * topForceScale (1 in the fixture) / 6.
    ASSERT_EQ(tower().topForceScale, 1.0f);
    EXPECT_NEAR(k, GetParam().balance / 6, 1e-4f);
    EXPECT_NEAR(tower().topPosition.y, (Base() + tower().boxOffset * 5.0f).y, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Leans, TopBalanceTest,
                         ::testing::Values(LeanCase{"Lean10", 10, 0.9696155f}, LeanCase{"Lean30", 30, 0.7320508f},
                                           // 1 - (1 - 0.5) / 0.5 = 0: held at the floor of 0.2.
                                           LeanCase{"Lean60HitsTheFloor", 60, 0.2f},
                                           LeanCase{"Lean80HitsTheFloor", 80, 0.2f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TowerStepTest, FeverColoursAtOnceAndLinesTheTargetsUpFromTheNextStep) {
    Stand(5);
    for (auto& b : tower().boxes) b->updateZError = false;
    tower().topPosition = Base() + Vec3(1.5f, 4, 0);  // a leaning spine
    tower().FeverEnabled = true;
    Step();
    for (auto& b : tower().boxes) EXPECT_EQ(b->Mat()->color, tower().FeverColor);
    std::vector<float> before;
    for (auto& b : tower().boxes) before.push_back(b->instability);
    Step();
    EXPECT_NEAR(Length(tower().boxes[0]->position - Base()), 0, 1e-5f);
    for (int i = 1; i < 5; ++i) {
        EXPECT_EQ(tower().boxes[i]->position, tower().boxes[i - 1]->position + tower().boxOffset) << i;
        EXPECT_LE(tower().boxes[i]->instability, std::max(before[i], 0.0f) + 1e-6f) << i;
    }
}

TEST_F(TowerStepTest, ColourFollowsInstabilityOnAPrivateMaterial) {
    Stand(2);
    tower().boxes[1]->updateZError = false;
    Knock(1);
    Step();
    const Color steady = tower().boxes[0]->Mat()->color;
    EXPECT_NEAR(steady.r, tower().StableColor.r, 0.05f);
    EXPECT_NEAR(steady.g, tower().StableColor.g, 0.05f);
    EXPECT_EQ(tower().boxes[1]->Mat()->color, tower().InstableColor);
    EXPECT_NE(tower().boxes[0]->Mat(), tower().boxes[1]->Mat());
    EXPECT_EQ(world.sharedBoxMaterial->color, Color::White());
}

TEST_F(TowerStepTest, GameStopFreezesTheSolve) {
    Stand(3);
    Step();
    Global::GameStop = true;
    const Vec3 top = tower().topPosition;
    std::vector<Vec3> positions, velocities;
    for (auto& b : tower().boxes) {
        positions.push_back(b->position);
        b->obj->SetVelocity(Vec3(0, 0, 0.5f));
    }
    Knock(2);
    world.Steps(5);
    EXPECT_EQ(tower().topPosition, top);
    EXPECT_EQ(tower().NumberOfBox(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(tower().boxes[i]->position, positions[i]);
        EXPECT_NEAR(tower().boxes[i]->obj->Velocity().z, 0.5f, 1e-4f);
    }
}

TEST_F(TowerStepTest, TowerCarriedStraightStaysWhole) {
    // With the scene tuning a tower of 20 boxes run straight for 5 s neither breaks nor wanders.
    Stand(20);
    world.player->Zspeed = 79.0f / 3;
    world.Steps(250);
    EXPECT_EQ(tower().NumberOfBox(), 20);
    for (int i = 0; i < 20; ++i) EXPECT_LT(std::fabs(tower().boxes[i]->position.x - Base().x), 1.5f) << i;
}

}  // namespace
