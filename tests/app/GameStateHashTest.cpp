// The game's state hash sees every field that decides how a run goes on: a
// change to any one of them alone changes the hash. A replay checks its run
// by this hash, so a field left out would let a different run pass as the same.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Autopilot.h"
#include "app/GameSetup.h"
#include "app/GameStateHash.h"
#include "level/Global.h"
#include "platform/Engine.h"
#include "runner/PlayerController.h"
#include "tower/TowerController.h"
#include "TempDir.h"

struct PlayerSteeringAccess {
    static bool& Drag(PlayerController& pc) { return pc._drag; }
    static float& Input(PlayerController& pc) { return pc.input; }
    static float& Offset(PlayerController& pc) { return pc._inputOffset; }
};

namespace {

struct Field {
    const char* name;
    std::function<void(PlayerController&, TowerController&)> change;
};
void PrintTo(const Field& f, std::ostream* os) { *os << f.name; }

class GameStateHashField : public ::testing::TestWithParam<Field> {};

TEST_P(GameStateHashField, ChangedAloneChangesTheHash) {
    TempDir dir;
    GameOptions g;
    g.dataDirectory = dir.path;
    g.seed = 3;
    std::vector<std::string> errors;
    auto game = CreateGame(g, errors);
    for (const auto& e : errors) ADD_FAILURE() << e;
    ASSERT_TRUE(game);
    Engine& e = *game->engine;
    Autopilot pilot;
    // Mid-run, the finger down: every steering field holds a value of its own.
    for (int i = 0; i < 240; ++i) {
        pilot.BeforeFrame(e);
        e.Frame(1.0f / 60);
    }
    Global* global = Global::Main();
    ASSERT_TRUE(global && global->Player && global->OurTower);
    auto* pc = global->Player->Get<PlayerController>();
    auto* tower = global->OurTower->Get<TowerController>();
    ASSERT_TRUE(pc && tower);
    ASSERT_TRUE(pc->Dragging()) << "the autopilot holds its drag mid-run";
    ASSERT_NE(pc->InputOffset(), 0.0f);
    const uint64_t before = GameStateHash(e);
    GetParam().change(*pc, *tower);
    EXPECT_NE(GameStateHash(e), before);
}

INSTANTIATE_TEST_SUITE_P(
    Each, GameStateHashField,
    ::testing::Values(
        Field{"SteeringTarget", [](PlayerController& pc, TowerController&) { PlayerSteeringAccess::Input(pc) += 0.01f; }},
        Field{"SteeringOffset", [](PlayerController& pc, TowerController&) { PlayerSteeringAccess::Offset(pc) += 0.01f; }},
        Field{"DragHeld", [](PlayerController& pc, TowerController&) { PlayerSteeringAccess::Drag(pc) = false; }},
        Field{"SidewaysSpeed", [](PlayerController& pc, TowerController&) { pc.Xspeed += 0.01f; }},
        Field{"ForwardSpeed", [](PlayerController& pc, TowerController&) { pc.Zspeed += 0.01f; }},
        Field{"TowerTop", [](PlayerController&, TowerController& t) { t.topVel.x += 0.01f; }},
        Field{"Score", [](PlayerController&, TowerController& t) { t.score += 1; }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
