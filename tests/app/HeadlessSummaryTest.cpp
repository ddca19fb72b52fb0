// The headless summary: each field of the JSON line, and what a short run reports.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/Headless.h"

namespace {

TEST(HeadlessSummary, CarriesEveryFieldInOrder) {
    HeadlessResult r;
    r.result = "game over";
    r.level = 7;
    r.boxesAtFinish = 23;
    r.heightReached = 35;
    r.score = 1234567.5f;  // needs 8 digits: a 6-digit print would say 1.23457e+06
    r.coins = 412;
    r.simulatedSeconds = 63.25;
    r.wallSeconds = 1.5;
    r.stateHash = 0x00ab0000000000f1ull;
    r.finite = false;
    r.runSeconds = 21.5;
    r.gameOverChunk = "Chunk_Slalom";
    r.gameOverObstacle = "Gate@-20";
    r.gameOverFace = "front";
    auto j = nlohmann::ordered_json::parse(r.ToJson());
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"result", "level", "boxes", "height", "score", "coins",
                                              "simulatedSeconds", "wallSeconds", "stateHash", "finite",
                                              "runSeconds", "gameOverChunk", "gameOverObstacle", "gameOverFace"}));
    EXPECT_EQ(j["result"], "game over");
    EXPECT_EQ(j["level"], 7);
    EXPECT_EQ(j["boxes"], 23);
    EXPECT_EQ(j["height"], 35);
    EXPECT_EQ(j["score"].get<double>(), 1234567.5);
    EXPECT_EQ(j["coins"], 412);
    EXPECT_EQ(j["simulatedSeconds"].get<double>(), 63.25);
    EXPECT_EQ(j["wallSeconds"].get<double>(), 1.5);
    // Sixteen digits, leading zeros kept, so hashes compare as text.
    EXPECT_EQ(j["stateHash"], "00ab0000000000f1");
    EXPECT_EQ(j["finite"], false);
    EXPECT_EQ(j["runSeconds"].get<double>(), 21.5);
    EXPECT_EQ(j["gameOverChunk"], "Chunk_Slalom");
    EXPECT_EQ(j["gameOverObstacle"], "Gate@-20");
    EXPECT_EQ(j["gameOverFace"], "front");
}

TEST(HeadlessSummary, NamesWhatEndedTheRunOnlyAtAGameOver) {
    HeadlessResult r;
    r.result = "finish";
    r.gameOverChunk = "Chunk_Lanes";  // left over: a won run says nothing of it
    auto j = nlohmann::json::parse(r.ToJson());
    EXPECT_FALSE(j.contains("gameOverChunk"));
    EXPECT_FALSE(j.contains("gameOverObstacle"));
    EXPECT_FALSE(j.contains("gameOverFace"));
}

// The erratic player soon runs into something: the summary names the obstacle,
// its place and its chunk.
TEST(HeadlessSummary, AGameOverNamesTheObstacleAndItsChunk) {
    HeadlessOptions o;
    o.pilot = PilotKind::Random;
    o.level = 1;
    o.maxSeconds = 30;
    o.progress = false;
    HeadlessResult r;
    for (o.seed = 1; o.seed <= 8; ++o.seed) {
        ASSERT_TRUE(PlayHeadless(o, r));
        if (r.result == "game over") break;
    }
    ASSERT_EQ(r.result, "game over") << "eight erratic runs, none of them lost";
    EXPECT_EQ(r.gameOverChunk.rfind("Chunk_", 0), 0u) << r.gameOverChunk;
    EXPECT_NE(r.gameOverObstacle, "none");
    EXPECT_NE(r.gameOverObstacle.find('@'), std::string::npos) << r.gameOverObstacle;
    EXPECT_TRUE(r.gameOverFace == "front" || r.gameOverFace == "side") << r.gameOverFace;
    EXPECT_GT(r.runSeconds, 0.5);
    EXPECT_LT(r.runSeconds, r.simulatedSeconds);
}

TEST(HeadlessSummary, ARunThatTimesOutOnTheMenuReportsNothingWon) {
    // Nobody presses start: the run sits on the menu until its time is up.
    HeadlessOptions o;
    o.level = 4;
    o.seed = 9;
    o.maxSeconds = 2.0;
    o.progress = false;
    HeadlessResult r;
    ASSERT_TRUE(PlayHeadless(o, r));
    EXPECT_EQ(r.result, "unfinished");
    EXPECT_EQ(r.level, 4);
    EXPECT_EQ(r.boxesAtFinish, 0);
    EXPECT_EQ(r.heightReached, 0);
    EXPECT_EQ(r.score, 0.0f);
    EXPECT_EQ(r.coins, 0);
    // 120 frames of 1/60 s (as a float, 0.016666668) end the first time past 2 s.
    EXPECT_NEAR(r.simulatedSeconds, 2.0, 1e-5);
    EXPECT_GE(r.simulatedSeconds, 2.0);
    EXPECT_GT(r.wallSeconds, 0.0);
    EXPECT_NE(r.stateHash, 0u);
    EXPECT_TRUE(r.finite);
}

TEST(HeadlessSummary, TheSameSeedGivesTheSameStateHashAndAnotherSeedAnother) {
    HeadlessOptions o;
    o.autopilot = true;
    o.seed = 21;
    o.maxSeconds = 20;
    o.progress = false;
    HeadlessResult a, b, c;
    ASSERT_TRUE(PlayHeadless(o, a));
    ASSERT_TRUE(PlayHeadless(o, b));
    o.seed = 22;
    ASSERT_TRUE(PlayHeadless(o, c));
    EXPECT_EQ(a.stateHash, b.stateHash);
    EXPECT_NE(a.stateHash, c.stateHash);
}

}  // namespace
