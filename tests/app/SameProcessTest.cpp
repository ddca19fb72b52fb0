// A game plays the same whatever ran before it in the same process: test
// binaries run many games one after the other, and a game once played
// differently after another had left the class-wide values changed.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/Autopilot.h"
#include "app/GameSetup.h"
#include "app/GameStateHash.h"
#include "level/EndLevelResult.h"
#include "level/Global.h"
#include "platform/Engine.h"
#include "TempDir.h"

namespace {

uint64_t PlayFor(int frames, uint64_t seed) {
    TempDir dir;
    GameOptions g;
    g.dataDirectory = dir.path;
    g.seed = seed;
    std::vector<std::string> errors;
    auto game = CreateGame(g, errors);
    for (const auto& e : errors) ADD_FAILURE() << e;
    if (!game) return 0;
    Engine& e = *game->engine;
    Autopilot pilot;
    for (int i = 0; i < frames; ++i) {
        pilot.BeforeFrame(e);
        e.Frame(1.0f / 60);
    }
    return GameStateHash(e);
}

TEST(SameProcess, AGamePlaysTheSameAfterAnotherLeftItsClassWideValuesChanged) {
    const uint64_t first = PlayFor(600, 1);
    // What a game part-way through another level leaves behind.
    Global::GameStop = false;
    Global::CurrentScore = 1234.5f;
    Global::TargetScore = 77;
    EndLevelResult::AdsShownCounter = 2;
    EXPECT_EQ(PlayFor(600, 1), first);
    // And after a game of its own.
    PlayFor(900, 5);
    EXPECT_EQ(PlayFor(600, 1), first);
}

}  // namespace
