// A scene file the game cannot play at all is refused by the check, instead of
// loading and idling until the level times out.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/SceneLoader.h"

namespace {

const char* kCamera =
    R"({"name": "Main Camera", "tag": "MainCamera", "components": [{"type": "Camera"}, {"type": "Global"}]})";
const char* kCharacter = R"({"name": "Player", "tag": "Player", "components": [{"type": "PlayerController"}]})";
const std::string kNoCamera = "the scene has no main camera";
const std::string kNoCharacter = "the scene has no character";

struct Case {
    const char* name;
    std::string objects;
    std::vector<std::string> missing;  // in sorted order
};
// Printed by name, so a case's listing says which it is.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class SceneRequirements : public ::testing::TestWithParam<Case> {};

TEST_P(SceneRequirements, AreCheckedOnTheWholeFile) {
    const Case& c = GetParam();
    const auto path = std::filesystem::temp_directory_path() /
                      ("swaystack-requirements-" + std::to_string(::getpid()) + "-" + c.name + ".json");
    std::ofstream(path) << "{\"objects\": [" << c.objects << "]}";
    std::vector<std::string> errors;
    const bool ok = CheckSceneFile(path.string(), errors);
    std::filesystem::remove(path);
    EXPECT_EQ(ok, c.missing.empty()) << ::testing::PrintToString(errors);
    ASSERT_EQ(errors.size(), c.missing.size()) << ::testing::PrintToString(errors);
    // Requirements register from several files, so their order is not fixed.
    std::sort(errors.begin(), errors.end());
    for (size_t i = 0; i < errors.size(); ++i)
        EXPECT_EQ(errors[i].rfind(path.string() + ": " + c.missing[i], 0), 0u) << errors[i];
}

INSTANTIATE_TEST_SUITE_P(
    Table, SceneRequirements,
    ::testing::Values(Case{"CameraAndCharacter", std::string(kCamera) + ", " + kCharacter, {}},
                      Case{"NoCharacter", kCamera, {kNoCharacter}},
                      Case{"NoCamera", kCharacter, {kNoCamera}},
                      Case{"Empty", "", {kNoCharacter, kNoCamera}},
                      Case{"CameraNotTagged",
                           std::string(R"({"name": "Cam", "components": [{"type": "Camera"}, {"type": "Global"}]}, )") +
                               kCharacter,
                           {kNoCamera}},
                      Case{"CameraWithoutTheGameController",
                           std::string(R"({"name": "Cam", "tag": "MainCamera", "components": [{"type": "Camera"}]}, )") +
                               kCharacter,
                           {kNoCamera}},
                      Case{"CharacterSwitchedOff",
                           std::string(kCamera) +
                               R"(, {"name": "Player", "active": false, "components": [{"type": "PlayerController"}]})",
                           {kNoCharacter}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(SceneRequirements, AFragmentBuiltByCodeIsNotHeldToThem) {
    // Tests and tools build parts of scenes; only whole files must be playable.
    std::vector<std::string> errors;
    auto data = ParseSceneText(std::string("{\"objects\": [") + kCharacter + "]}", "part.json", errors);
    ASSERT_TRUE(data);
    EXPECT_TRUE(ValidateSceneData(*data, errors)) << ::testing::PrintToString(errors);
    EXPECT_FALSE(ValidateWholeScene(*data, errors));
}

}  // namespace
