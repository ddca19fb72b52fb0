// The player's switches on the menu of the shipped scene: a press flips the
// stored value and the label, never starts the run, and the haptics switch
// stops the pulses. A switch for any other stored key is refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/GameSetup.h"
#include "level/Global.h"
#include "level/OptionKeys.h"
#include "level/SettingToggle.h"
#include "platform/Engine.h"
#include "platform/SceneLoader.h"
#include "platform/Ui.h"
#include "platform/services/RecordingHaptics.h"
#include "TempDir.h"

namespace {
// Returns the first visited object that has both the name and a SettingToggle, so another object
// sharing the name is passed over. The visit runs on to the end, and the check on found keeps a
// later match from replacing the first. Null when nothing matches.
SceneObject* Find(Engine& e, const std::string& name) {
    SceneObject* found = nullptr;
    e.scene.ForEachObject([&](SceneObject& o) {
        if (!found && o.name == name && o.Get<SettingToggle>()) found = &o;
    });
    return found;
}

// The caption is read from the toggle's first child. A null toggle, a missing child or a child
// without a TextLabel gives a text that matches no expected caption, so the comparison fails with
// a readable message.
std::string LabelText(SceneObject* toggle) {
    SceneObject* child = toggle ? toggle->Child(0) : nullptr;
    const TextLabel* l = child ? child->Get<TextLabel>() : nullptr;
    return l ? l->text : "<no label>";
}

// A tap in the middle of the object, through the pointer as a finger would.
void Tap(Engine& e, SceneObject& o) {
    UiRect r;
    ASSERT_TRUE(UiScreenRect(o, e.screenSize, r));
    e.feed.Press({(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2});
    // Press and release each get their own frame, so one frame runs with the pointer down and the
    // next with it lifted.
    e.Frame(1.0f / 60);
    e.feed.Release();
    e.Frame(1.0f / 60);
}

// The before text is what a fresh data directory shows, so the table also pins the defaults: sound
// and haptics on, music off.
struct SwitchCase {
    const char* name;
    const char* object;
    const char* key;
    const char* before;
    const char* after;
};
// Printed by name, so a case's listing says which it is.
void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.name; }

class MenuSwitch : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(MenuSwitch, APressFlipsTheStoredValueAndTheLabelButDoesNotStartTheRun) {
    const SwitchCase c = GetParam();
    // Declared before the game, so the directory is destroyed after it.
    TempDir dir;
    GameOptions g;
    g.dataDirectory = dir.path;
    g.seed = 1;
    std::vector<std::string> errors;
    auto game = CreateGame(g, errors);
    ASSERT_TRUE(game) << (errors.empty() ? "" : errors[0]);
    Engine& e = *game->engine;
    e.Frame(1.0f / 60);
    SceneObject* toggle = Find(e, c.object);
    ASSERT_TRUE(toggle);
    EXPECT_EQ(LabelText(toggle), c.before);
    // Read before the first tap, since both later checks of the stored value are relative to it.
    const bool was = OptionKeys::IsOn(*e.settings, c.key);

    Tap(e, *toggle);
    EXPECT_EQ(LabelText(toggle), c.after);
    // The fallback of -1 is neither 0 nor 1, so a tap that stored nothing fails here.
    EXPECT_EQ(e.settings->Read(c.key, -1), was ? 0 : 1);
    // A tap that also counted as the start of the run would have cleared GameStop or hidden the
    // menu.
    EXPECT_TRUE(Global::GameStop);
    EXPECT_TRUE(Global::Main()->MainMenuCanvas->ActiveSelf());

    // The second tap must undo the first, which a switch that could only move one way would fail.
    Tap(e, *toggle);
    EXPECT_EQ(LabelText(toggle), c.before);
    EXPECT_EQ(e.settings->Read(c.key, -1), was ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Menu, MenuSwitch,
    ::testing::Values(SwitchCase{"Sound", "Sound", OptionKeys::SoundOn, "SOUND ON", "SOUND OFF"},
                      SwitchCase{"Music", "Music", OptionKeys::MusicOn, "MUSIC OFF", "MUSIC ON"},
                      SwitchCase{"Haptics", "Haptics", OptionKeys::HapticsOn, "HAPTICS ON", "HAPTICS OFF"}),
    [](const ::testing::TestParamInfo<SwitchCase>& i) { return std::string(i.param.name); });

TEST(MenuSwitches, TheHapticsSwitchStopsAndRestoresThePulses) {
    TempDir dir;
    GameOptions g;
    g.dataDirectory = dir.path;
    std::vector<std::string> errors;
    auto recording = std::make_unique<RecordingHaptics>();
    // Taken before the unique_ptr is moved into CreateGame, which leaves recording empty.
    RecordingHaptics* pulses = recording.get();
    auto game = CreateGame(g, errors, std::move(recording));
    ASSERT_TRUE(game);
    PlayHaptic(HapticKind::Success);
    // Written straight to the settings, with no tap, so this covers the stored value's effect on
    // PlayHaptic. Three different kinds are played so that the final list shows which one was
    // dropped.
    game->engine->settings->Write(OptionKeys::HapticsOn, 0);
    PlayHaptic(HapticKind::Failure);
    game->engine->settings->Write(OptionKeys::HapticsOn, 1);
    PlayHaptic(HapticKind::Warning);
    EXPECT_EQ(pulses->played, (std::vector<HapticKind>{HapticKind::Success, HapticKind::Warning}));
}

TEST(MenuSwitches, ASwitchForAnyOtherStoredKeyIsRefused) {
    std::vector<std::string> errors;
    auto data = ParseSceneText(R"({"objects": [{"name": "Cheat", "components": [
        {"type": "SettingToggle", "fields": {"Key": "CoinsSaved", "Caption": "COINS"}}]}]})",
                               "test.json", errors);
    ASSERT_TRUE(data);
    ValidateSceneData(*data, errors);
    // Parsing and validation add to the same list, so exactly one error also means that parsing
    // reported none.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Key must be SoundOn, MusicOn, HapticsOn or GhostsOn; it is \"CoinsSaved\""), std::string::npos)
        << errors[0];
}

}  // namespace
