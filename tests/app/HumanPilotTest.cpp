// The human pilot: a seed fixes its play, its finger keeps to its speed, it acts on
// what it saw a reaction time ago, and it learns the drag from what moves on screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/ClassValues.h"
#include "app/GameSetup.h"
#include "app/Headless.h"
#include "app/HumanPilot.h"
#include "level/Global.h"
#include "platform/Engine.h"
#include "platform/Render.h"
#include "platform/SceneObject.h"
#include "runner/PlayerController.h"
#include "TempDir.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

std::unique_ptr<Game> StartShippedGame(const TempDir& dir, uint64_t seed, int level = 1) {
    GameOptions g;
    g.dataDirectory = dir.path;
    g.seed = seed;
    g.level = level;
    // As a fresh program starts, whatever ran before in this process.
    const auto fresh = ProgramStartClassValues();
    g.classValues = &fresh;
    std::vector<std::string> errors;
    auto game = CreateGame(g, errors);
    for (const auto& e : errors) ADD_FAILURE() << e;
    return game;
}

struct PilotCase {
    const char* name;
    PilotKind kind;
};

class HumanPilotRun : public ::testing::TestWithParam<PilotCase> {};

TEST_P(HumanPilotRun, TheSameSeedPlaysTheSameRunAndAnotherSeedAnother) {
    HeadlessOptions o;
    o.pilot = GetParam().kind;
    o.level = 4;
    o.seed = 31;
    o.maxSeconds = 40;
    o.progress = false;
    HeadlessResult a, b, c;
    ASSERT_TRUE(PlayHeadless(o, a));
    ASSERT_TRUE(PlayHeadless(o, b));
    o.seed = 32;
    ASSERT_TRUE(PlayHeadless(o, c));
    EXPECT_NE(a.result, "unfinished") << "the pilot presses start and plays the level out";
    EXPECT_EQ(a.stateHash, b.stateHash);
    EXPECT_EQ(a.result, b.result);
    EXPECT_EQ(a.boxesAtFinish, b.boxesAtFinish);
    EXPECT_NE(a.stateHash, c.stateHash);
}

INSTANTIATE_TEST_SUITE_P(Pilots, HumanPilotRun,
                         ::testing::Values(PilotCase{"Human", PilotKind::Human},
                                           PilotCase{"HumanSlow", PilotKind::HumanSlow}),
                         [](const auto& info) { return std::string(info.param.name); });

// Plays a level frame by frame with the pilot, calling look after each of its moves.
template <class Look>
void Play(Engine& e, HumanPilot& pilot, double seconds, Look look) {
    for (int i = 0; i < static_cast<int>(seconds / kFrame); ++i) {
        pilot.BeforeFrame(e);
        look();
        e.Frame(kFrame);
    }
}

struct SpeedCase {
    const char* name;
    float fingerSpeed;
    bool binds;  // low enough that the level's turns ask for more
};

class FingerSpeed : public ::testing::TestWithParam<SpeedCase> {};

TEST_P(FingerSpeed, NeverExceedsTheCapAndReachesIt) {
    TempDir dir;
    auto game = StartShippedGame(dir, 5);
    ASSERT_TRUE(game);
    Engine& e = *game->engine;
    HumanPilot::Tuning t = HumanPilot::Human();
    t.fingerSpeed = GetParam().fingerSpeed;
    HumanPilot pilot(5, t);
    bool wasDown = false;
    Vec2 last{};
    float fastest = 0;
    int moves = 0;
    Play(e, pilot, 14, [&] {
        const InputFeed& f = e.feed;
        // A move of a finger that stayed down; a touch-down is a new place, not a move.
        if (wasDown && f.down && !f.pressEdge) {
            const float speed = std::fabs(f.position.x - last.x) / kFrame;
            fastest = std::max(fastest, speed);
            if (speed > 0) ++moves;
            EXPECT_LE(speed, t.fingerSpeed * 1.001f) << "at " << e.time.realTime << " s";
            EXPECT_EQ(f.position.y, last.y) << "the finger drags sideways only";
        }
        wasDown = f.down;
        last = f.position;
    });
    EXPECT_GT(moves, 100);
    if (GetParam().binds) {
        EXPECT_GT(fastest, t.fingerSpeed * 0.9f) << "a cap this low binds on the level's turns";
    }
}

INSTANTIATE_TEST_SUITE_P(Caps, FingerSpeed,
                         ::testing::Values(SpeedCase{"Slow150", 150, true}, SpeedCase{"Slow250", 250, true},
                                           SpeedCase{"Human2000", 2000, false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ReactionCase {
    const char* name;
    HumanPilot::Tuning tuning;
};

class Reaction : public ::testing::TestWithParam<ReactionCase> {};

TEST_P(Reaction, ActsOnThePictureOfAReactionTimeAgo) {
    TempDir dir;
    auto game = StartShippedGame(dir, 8);
    ASSERT_TRUE(game);
    Engine& e = *game->engine;
    const HumanPilot::Tuning t = GetParam().tuning;
    HumanPilot pilot(8, t);
    int checked = 0;
    Play(e, pilot, 10, [&] {
        // While the finger drags (not on the frame it touches down, nor once the run is over).
        if (Global::GameStop || !e.feed.down || e.feed.pressEdge || pilot.PlanSeenAt() < 0) return;
        const double age = e.time.realTime - pilot.PlanSeenAt();
        EXPECT_GE(age, t.reaction - 1e-6) << "at " << e.time.realTime << " s";
        EXPECT_LT(age, t.reaction + kFrame + 1e-4) << "the newest picture old enough, not an older one";
        ++checked;
    });
    EXPECT_GT(checked, 200);
}

INSTANTIATE_TEST_SUITE_P(Tunings, Reaction,
                         ::testing::Values(ReactionCase{"Human", HumanPilot::Human()},
                                           ReactionCase{"HumanSlow", HumanPilot::HumanSlow()}),
                         [](const auto& info) { return std::string(info.param.name); });

// The pilot is never told the drag's sensitivity: with another value in the
// controller it learns another gain, the one the drag really has.
class LearntGain : public ::testing::TestWithParam<float> {};

TEST_P(LearntGain, MatchesTheDragItMeets) {
    TempDir dir;
    auto game = StartShippedGame(dir, 12);
    ASSERT_TRUE(game);
    Engine& e = *game->engine;
    ASSERT_TRUE(Global::Main() && Global::Main()->Player);
    auto* pc = Global::Main()->Player->Get<PlayerController>();
    ASSERT_TRUE(pc);
    pc->SensivityFactor = GetParam();
    HumanPilot pilot(12, HumanPilot::Human());
    // The estimate follows the recent drag, so it is compared over the last seconds of
    // the play rather than at one moment, where a still finger may have left it stale.
    constexpr double kPlay = 10, kCompareFrom = 6;
    int frame = 0;
    double learnt = 0, truth = 0;
    Play(e, pilot, kPlay, [&] {
        Camera* cam = e.MainCamera();
        if (Global::GameStop || !cam || ++frame * kFrame < kCompareFrom) return;
        // What the drag does to a pixel of finger at the character's depth (its sensitivity times
        // the picture's world units per pixel there).
        const float depth = cam->WorldToLocal(pc->Object().Position()).z;
        const float a = cam->ScreenToWorldPoint(Vec3(100, 0, depth)).x;
        const float b = cam->ScreenToWorldPoint(Vec3(101, 0, depth)).x;
        truth += std::fabs(b - a) * pc->SensivityFactor;
        learnt += pilot.Gain();
    });
    ASSERT_GT(truth, 0);
    EXPECT_NEAR(learnt, truth, truth * 0.25);
}

INSTANTIATE_TEST_SUITE_P(Sensitivities, LearntGain, ::testing::Values(1.0f, 1.5f, 2.5f),
                         [](const auto& info) {
                             return "S" + std::to_string(static_cast<int>(std::lround(info.param * 10)));
                         });

}  // namespace
