// Whole levels of the shipped scene, played headless through the pointer.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/Autopilot.h"
#include "app/ExitCode.h"
#include "app/GameSetup.h"
#include "app/Headless.h"
#include "level/Global.h"
#include "level/LevelSpawner.h"
#include "level/StartGame.h"
#include "level/StoredKeys.h"
#include "platform/Engine.h"
#include "platform/InstanceLock.h"
#include "platform/Physics.h"
#include "platform/SceneLoader.h"
#include "platform/Settings.h"
#include "runner/PlayerController.h"
#include "tower/TowerController.h"
#include "TempDir.h"

namespace {
struct Stored {
    int level, coins, bestScore, bestHeight;
};
Stored ReadStore(const std::string& dir) {
    StoredSettings s(dir + "/settings.db");
    return {s.Read(StoredKeys::CurrentLevel, 1), s.Read(StoredKeys::CoinsSaved, 0), s.Read(StoredKeys::BestScore, 0),
            s.Read(StoredKeys::BestHeightReached, 0)};
}

// The shipped game on a store of the test's own.
std::unique_ptr<Game> StartShippedGame(const TempDir& dir, uint64_t seed) {
    GameOptions g;
    g.dataDirectory = dir.path;
    g.seed = seed;
    std::vector<std::string> errors;
    auto game = CreateGame(g, errors);
    for (const auto& e : errors) ADD_FAILURE() << e;
    return game;
}

TEST(SampleScene, PassesTheSceneCheck) {
    std::vector<std::string> errors;
    EXPECT_TRUE(CheckSceneFile(DefaultScenePath(), errors));
    for (const auto& e : errors) ADD_FAILURE() << e;
}

TEST(SampleScene, LevelOneBuildsSixChunksAndTheFinishAreaInItsFirstFrame) {
    TempDir dir;
    auto game = StartShippedGame(dir, 3);
    ASSERT_TRUE(game);
    game->engine->Frame(1.0f / 60);
    int chunks = 0, finishes = 0;
    game->engine->scene.ForEachObject([&](SceneObject& o) {
        if (o.Get<LevelSpawner>()) ++chunks;
        if (o.tag == "FinishLine") ++finishes;
    });
    EXPECT_EQ(chunks, 6);
    EXPECT_EQ(finishes, 1);
    EXPECT_GT(Global::Main()->DistanceToTravel, 0.0f);
}

class AutopilotLevel : public ::testing::TestWithParam<uint64_t> {};

TEST_P(AutopilotLevel, FinishesLevelOneAndStoresTheResult) {
    TempDir dir;
    HeadlessOptions o;
    o.seed = GetParam();
    o.autopilot = true;
    o.dataDirectory = dir.path;
    o.progress = false;
    HeadlessResult r;
    ASSERT_TRUE(PlayHeadless(o, r));
    EXPECT_EQ(r.result, "finish");
    EXPECT_EQ(r.level, 1);
    // It gathers boxes and carries some over the line (seed 1 loses most of a tall tower on the way).
    EXPECT_GE(r.boxesAtFinish, 5);
    EXPECT_GT(r.heightReached, 0);
    EXPECT_EQ(r.heightReached % 5, 0);

    Stored s = ReadStore(dir.path);
    EXPECT_EQ(s.level, 2);  // raised at the finish contact
    EXPECT_EQ(s.bestHeight, r.heightReached);
    // The final score is the run's score times the height, stored truncated.
    EXPECT_EQ(s.bestScore, static_cast<int>(r.score));
    EXPECT_GT(r.score, static_cast<float>(r.boxesAtFinish));
    // Every box loaded into a truck gave a bonus coin on top of the track coins.
    EXPECT_GE(s.coins, r.boxesAtFinish);
    EXPECT_EQ(s.coins, r.coins);
}

INSTANTIATE_TEST_SUITE_P(Seeds, AutopilotLevel, ::testing::Values(1u, 2u, 3u));

TEST(AutopilotLevel, SecondLevelKeepsTheBestValuesAndAddsCoins) {
    TempDir dir;
    HeadlessOptions o;
    o.seed = 5;
    o.autopilot = true;
    o.dataDirectory = dir.path;
    o.progress = false;
    HeadlessResult first, second;
    ASSERT_TRUE(PlayHeadless(o, first));
    Stored afterFirst = ReadStore(dir.path);
    o.seed = 6;
    ASSERT_TRUE(PlayHeadless(o, second));
    Stored afterSecond = ReadStore(dir.path);
    ASSERT_EQ(second.result, "finish");
    EXPECT_EQ(second.level, 2);
    EXPECT_EQ(afterSecond.level, 3);
    EXPECT_GT(afterSecond.coins, afterFirst.coins);
    EXPECT_EQ(afterSecond.bestHeight, std::max(first.heightReached, second.heightReached));
    EXPECT_EQ(afterSecond.bestScore, static_cast<int>(std::max(first.score, second.score)));
}

struct HighLevelCase {
    const char* name;
    int level, next;
};

void PrintTo(const HighLevelCase& c, std::ostream* os) { *os << "level " << c.level; }

class HighLevel : public ::testing::TestWithParam<HighLevelCase> {};

// However high the stored level, the run ends at the finish: the character no
// longer steps over the finish line for ever. Seed 1's autopilot run reaches it
// (45 boxes, 23.9 s) at every level from 100 on, which all play at one speed.
TEST_P(HighLevel, TheRunReachesTheFinish) {
    TempDir dir;
    HeadlessOptions o;
    o.level = GetParam().level;
    o.seed = 1;
    o.autopilot = true;
    o.dataDirectory = dir.path;
    o.progress = false;
    o.maxSeconds = 120;
    HeadlessResult r;
    ASSERT_TRUE(PlayHeadless(o, r));
    EXPECT_EQ(r.result, "finish");
    EXPECT_EQ(r.level, GetParam().level);
    EXPECT_EQ(ReadStore(dir.path).level, GetParam().next) << "the next level, held at the largest stored value";
}

INSTANTIATE_TEST_SUITE_P(Levels, HighLevel,
                         ::testing::Values(HighLevelCase{"L150", 150, 151}, HighLevelCase{"L10000", 10000, 10001},
                                           HighLevelCase{"Largest", INT_MAX, INT_MAX}),
                         [](const auto& info) { return std::string(info.param.name); });

// A second game on a data directory in use is refused before it opens the
// store, with its own exit code; the first game's progress is untouched.
TEST(TwoGames, TheSecondOnADataDirectoryInUseIsRefused) {
    TempDir dir;
    {
        StoredSettings s(dir.path + "/settings.db");
        s.Write(StoredKeys::CurrentLevel, 6);
    }
    InstanceLock running(dir.path);
    ASSERT_TRUE(running.IsHeld());
    HeadlessOptions o;
    o.level = 9;
    o.autopilot = true;
    o.dataDirectory = dir.path;
    o.progress = false;
    HeadlessResult r;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(PlayHeadless(o, r));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.failure, kExitDataDirectoryInUse);
    EXPECT_NE(err.find("another game is using the data directory " + dir.path), std::string::npos) << err;
    EXPECT_EQ(ReadStore(dir.path).level, 6) << "the refused game stored nothing";
}

TEST(ScriptedDrag, SteeringIntoAWallEndsTheRunAndKeepsTheLevel) {
    TempDir dir;
    auto game = StartShippedGame(dir, 11);
    ASSERT_TRUE(game);
    Engine& e = *game->engine;

    // Steer onto the nearest wall ahead.
    Autopilot pilot;
    std::vector<Collider*> hits;
    pilot.aim = [&](Engine& en) {
        Vec3 p = Global::Main()->Player->Position();
        hits.clear();
        en.physics.OverlapBox({0, 1, p.z + 40}, {10, 1, 39}, Quat::Identity(), 0xFFFFFFFFu, hits);
        float best = 1e9f, x = p.x;
        for (Collider* c : hits)
            if (c->Object().tag == "Obstacle" && c->Object().Position().z - p.z < best) {
                best = c->Object().Position().z - p.z;
                x = c->Object().Position().x;
            }
        return x;
    };
    bool over = false;
    for (int i = 0; i < 60 * 60 && !over; ++i) {
        pilot.BeforeFrame(e);
        e.Frame(1.0f / 60);
        over = Global::Main() && Global::Main()->GameOverCanvas->ActiveInHierarchy();
    }
    ASSERT_TRUE(over);
    EXPECT_TRUE(Global::GameStop);
    EXPECT_FALSE(Global::Main()->EndGameCanvas->ActiveInHierarchy());
    EXPECT_EQ(e.settings->Read(StoredKeys::CurrentLevel, 1), 1);
    // The tap on the game-over screen reloads the scene for the same level.
    int loads = e.SceneLoads();
    e.feed.Release();
    e.Frame(1.0f / 60);
    e.feed.Press({360, 640});
    e.RunFrames(3);
    EXPECT_EQ(e.SceneLoads(), loads + 1);
    EXPECT_TRUE(Global::Main()->MainMenuCanvas->ActiveInHierarchy());
}

// A finger held at the screen's edge for a whole level: the rails keep the
// character on the road, sliding along them never counts as a crash, and the
// run ends at the finish or on an obstacle, never in endless grass.
struct EdgeHold {
    int side;   // -1 the left edge, +1 the right
    int level;  // the stored level: longer tracks, a faster character
    bool fromOtherEdge;  // the drag begins at the opposite edge: the largest swing there is
};
void PrintTo(const EdgeHold& c, std::ostream* os) {
    *os << (c.side < 0 ? "left" : "right") << " edge, level " << c.level << (c.fromOtherEdge ? ", from the other edge" : "");
}
std::string EdgeHoldName(const ::testing::TestParamInfo<EdgeHold>& info) {
    return std::string(info.param.side < 0 ? "Left" : "Right") + "EdgeLevel" + std::to_string(info.param.level) +
           (info.param.fromOtherEdge ? "FromTheOtherEdge" : "");
}

class PointerHeldAtTheEdge : public ::testing::TestWithParam<EdgeHold> {};

TEST_P(PointerHeldAtTheEdge, KeepsTheCharacterOnTheRoadAndTheRunEnds) {
    const EdgeHold c = GetParam();
    TempDir dir;
    GameOptions g;
    g.dataDirectory = dir.path;
    g.seed = 7;
    g.level = c.level;
    std::vector<std::string> errors;
    auto game = CreateGame(g, errors);
    for (const auto& e : errors) ADD_FAILURE() << e;
    ASSERT_TRUE(game);
    Engine& e = *game->engine;
    const float dt = 1.0f / 60;
    e.RunFrames(20, dt);

    // Press the start button where the player sees it.
    SceneObject* button = nullptr;
    e.scene.ForEachObject([&](SceneObject& o) {
        if (!button && o.ActiveInHierarchy() && o.Get<StartGame>()) button = &o;
    });
    ASSERT_TRUE(button);
    const Vec3 at = e.MainCamera()->WorldToScreenPoint(button->Position());
    const float W = e.screenSize.x, y = at.y;
    const float edge = c.side > 0 ? W - 2 : 2;
    if (c.fromOtherEdge) {
        e.feed.Press({at.x, y});
        e.RunFrames(3, dt);
        e.feed.Release();
        e.RunFrames(1, dt);
        e.feed.Press({W - edge, y});
    } else {
        e.feed.Press({at.x, y});
    }
    e.RunFrames(3, dt);
    ASSERT_FALSE(Global::GameStop) << "the run did not start";

    Global* global = Global::Main();
    ASSERT_TRUE(global && global->Player);
    SceneObject* player = global->Player.Get();
    // The finger slides to the edge over a few frames and stays there.
    for (int i = 1; i <= 6; ++i) {
        const float from = c.fromOtherEdge ? W - edge : at.x;
        e.feed.MoveTo({from + (edge - from) * static_cast<float>(i) / 6, y});
        e.Frame(dt);
    }

    // The road surface is 11 wide and the rails' inner faces stand at its edges. A swing
    // across the whole screen can carry the character past a face within one step (the
    // contact is found once it overlaps); the rail then pushes it back onto the road.
    constexpr float kRoadEdge = 5.5f, kOneStepOvershoot = 1.0f;
    constexpr int kFramesToComeBack = 20;
    float widest = 0;
    int framesOff = 0, longestOff = 0;
    bool finished = false, over = false;
    for (int frame = 0; frame < 60 * 120 && !finished && !over; ++frame) {
        e.Frame(dt);
        const float x = std::fabs(player->Position().x);
        widest = std::max(widest, x);
        framesOff = x > kRoadEdge ? framesOff + 1 : 0;
        longestOff = std::max(longestOff, framesOff);
        finished = global->EndGameCanvas->ActiveInHierarchy();
        over = global->GameOverCanvas->ActiveInHierarchy();
    }
    ASSERT_TRUE(finished || over) << "after two minutes the run is still going at z " << player->Position().z;
    EXPECT_LT(widest, kRoadEdge + kOneStepOvershoot) << "the character went through a rail";
    EXPECT_LE(longestOff, kFramesToComeBack) << "the character stayed off the road";
    EXPECT_LT(std::fabs(player->Position().x), kRoadEdge) << "the run ended off the road";
    if (!c.fromOtherEdge) {
        EXPECT_LT(widest, kRoadEdge) << "a finger held still never carries it past a rail";
    }
    EXPECT_GT(widest, 4.5f) << "the finger never steered the character to the edge";
    if (over) {
        // Whatever ended the run stands right beside the character: an obstacle, not a rail.
        std::vector<Collider*> near;
        e.physics.OverlapBox(player->Position() + Vec3(0, 1, 0), {0.8f, 1.2f, 1.2f}, Quat::Identity(), 0xFFFFFFFFu,
                             near);
        bool obstacle = false;
        for (Collider* col : near) obstacle = obstacle || col->Object().tag == "Obstacle";
        EXPECT_TRUE(obstacle) << "the run ended at z " << player->Position().z << " x " << player->Position().x
                              << " with no obstacle in reach";
    }
}

INSTANTIATE_TEST_SUITE_P(Rails, PointerHeldAtTheEdge,
                         ::testing::Values(EdgeHold{-1, 1, false}, EdgeHold{1, 1, false}, EdgeHold{1, 1, true},
                                           EdgeHold{-1, 10, true}, EdgeHold{1, 20, false}, EdgeHold{-1, 30, true}),
                         EdgeHoldName);
}  // namespace
