// The tuning panel's run controls and edits, driven as its buttons drive them
// (no window: the controls work on the engine alone).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "app/GameSetup.h"
#include "panel/TuningPanel.h"
#include "platform/Engine.h"
#include "platform/SceneObject.h"
#include "level/Global.h"
#include "tower/TowerController.h"

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

// Each test builds a fresh game in its own temporary directory and puts a TuningPanel in front of
// its engine. Time passes through the panel first: Advance turns the length of a window frame into
// the amount of game to play, and Play hands that amount to Engine::Frame. The panel's requests
// (pause, step, speed, restart, drop) are therefore made before the Play whose result is checked.
constexpr float kFrame = 1.0f / 60;

class PanelControls : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "swaystack-panel-XXXXXX").string();
        // mkdtemp overwrites the XXXXXX in place, so it needs the writable buffer of the string.
        dir = mkdtemp(pattern.data());
        GameOptions g;
        g.dataDirectory = (dir / "data").string();
        g.seed = 11;
        std::vector<std::string> errors;
        game = CreateGame(g, errors);
        // A fatal failure in SetUp makes gtest skip the test body, so the tests use the game
        // without a null check.
        ASSERT_TRUE(game) << (errors.empty() ? "" : errors.front());
        engine().Frame(kFrame);
    }
    void TearDown() override {
        // The game goes before the directory that holds its data.
        game.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    Engine& engine() { return *game->engine; }
    // One window frame: the panel says how much game to play, the engine plays it.
    float Play(TuningPanel& panel, float dt = kFrame) {
        const float run = panel.Advance(engine(), dt);
        // A held panel returns 0, and then the engine gets no frame at all rather than one of zero
        // length.
        if (run > 0) engine().Frame(run);
        return run;
    }
    TowerController* Tower() {
        SceneObject* o = engine().scene.FindByName("TowerRoot");
        return o ? o->Get<TowerController>() : nullptr;
    }

    fs::path dir;
    std::unique_ptr<Game> game;
};

TEST_F(PanelControls, HiddenThePanelPlaysEveryFrameAsItComes) {
    TuningPanel panel(DefaultScenePath(), false);
    panel.SetPaused(true);
    panel.SetSpeed(0.25f);
    // Paused and at quarter speed, a hidden panel still passes 0.02 s through whole.
    EXPECT_FLOAT_EQ(panel.Advance(engine(), 0.02f), 0.02f);
    EXPECT_FLOAT_EQ(panel.Advance(engine(), 0.0125f), 0.0125f);
}

TEST_F(PanelControls, PausedOnlyOneFixedStepIsPlayedWhenAskedFor) {
    TuningPanel panel(DefaultScenePath(), true);
    panel.SetPaused(true);
    const double fixedBefore = engine().time.fixedTime;
    EXPECT_EQ(Play(panel), 0.0f);
    EXPECT_EQ(Play(panel), 0.0f);
    EXPECT_EQ(engine().time.fixedTime, fixedBefore) << "nothing ran while paused";
    panel.StepOnce();
    // The step is 1/50 s although the window frame is 1/60 s: the fixed step replaces the frame's
    // length.
    EXPECT_FLOAT_EQ(Play(panel), 1.0f / 50) << "one fixed step of the shipped 50 Hz";
    EXPECT_NEAR(engine().time.fixedTime - fixedBefore, 0.02, 1e-9) << "exactly one fixed step";
    EXPECT_EQ(Play(panel), 0.0f) << "and then held again";
}

TEST_F(PanelControls, SlowMotionScalesTheFrameAndIsHeldWithinItsRange) {
    TuningPanel panel(DefaultScenePath(), true);
    panel.SetSpeed(0.25f);
    EXPECT_FLOAT_EQ(panel.Advance(engine(), 0.02f), 0.005f);
    panel.SetSpeed(5.0f);
    // 5.0 is brought down to 1.0, and 0.01 below is brought up to 0.1.
    EXPECT_FLOAT_EQ(panel.Speed(), 1.0f);
    panel.SetSpeed(0.01f);
    EXPECT_FLOAT_EQ(panel.Speed(), 0.1f);
}

TEST_F(PanelControls, EditsHoldOnTheSceneARestartBuilds) {
    TuningPanel panel(DefaultScenePath(), true);
    Play(panel);
    // Counted after a frame has played, so that only the restart can add to it.
    const int loads = engine().SceneLoads();
    std::string problem;
    const std::vector<TuningField> fields = ListTuningFields(engine().scene);
    const auto stiffness = std::find_if(fields.begin(), fields.end(), [](const TuningField& f) {
        return f.key == TuningKey{"/Player/TowerRoot", "TowerController", "stiffness"};
    });
    ASSERT_NE(stiffness, fields.end());
    ASSERT_TRUE(panel.Edit(*stiffness, Json(0.3), problem)) << problem;

    panel.Restart();
    Play(panel);
    EXPECT_EQ(engine().SceneLoads(), loads + 1);
    ASSERT_NE(Tower(), nullptr);
    EXPECT_FLOAT_EQ(Tower()->stiffness, 0.3f);
    EXPECT_FLOAT_EQ(Tower()->wobble, 0.1f) << "the file's value where nothing was edited";
    ASSERT_EQ(panel.Edits().size(), 1u);
}

TEST_F(PanelControls, ADroppedBoxIsOneFrameOfTheTowersDrop) {
    // Tap to start a run: the tower drops boxes only while one is on.
    engine().feed.Press(engine().screenSize * 0.5f);
    // Press and release each get a frame of their own, so the engine plays one with the finger
    // down and one with it up.
    engine().Frame(kFrame);
    engine().feed.Release();
    engine().Frame(kFrame);
    ASSERT_FALSE(Global::GameStop) << "the run did not start";
    TuningPanel panel(DefaultScenePath(), true);
    auto boxes = [&] { return engine().scene.FindAllByTag("Box").size(); };
    const size_t before = boxes();
    panel.DropBox();
    Play(panel);
    EXPECT_EQ(boxes(), before + 1) << "one box made in the frame the drop was held";
    // The key is let go in this second Play, so spaceHeld is read only after it.
    Play(panel);
    EXPECT_FALSE(engine().feed.spaceHeld) << "let go after that frame";
    Play(panel);
    EXPECT_EQ(boxes(), before + 1);
}

}  // namespace
