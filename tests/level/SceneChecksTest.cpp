// Scene data the level code cannot work with is refused when the scene loads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/SceneLoader.h"

namespace {

// Parsing and validation write to one shared list, so a test sees complaints from either step.
// Validation is skipped when parsing yields no data, and the list then holds only what the parser
// reported.
std::vector<std::string> Check(const std::string& objects) {
    std::vector<std::string> errors;
    auto data = ParseSceneText("{\"objects\": [" + objects + "]}", "test.json", errors);
    if (data) ValidateSceneData(*data, errors);
    return errors;
}

// This is a substring search, so an expected text may leave out the object name in front. An empty
// list gives false.
bool Mentions(const std::vector<std::string>& errors, const std::string& what) {
    for (const std::string& e : errors)
        if (e.find(what) != std::string::npos) return true;
    return false;
}

// The text has no brackets of its own; the caller supplies them. The label sits one level down, on
// Sample inside the first child.
const char* kFinishChildren = R"(
  {"name": "Holder", "children": [{"name": "Sample", "components": [{"type": "TextLabel"}]}]},
  {"name": "One"}, {"name": "Barrier"}, {"name": "Three"})";

TEST(SceneChecksTest, ATruckLayoutWithoutSlotsIsRefused) {
    // Two fields are out of range at once, to show that the first error does not hide the second.
    auto errors = Check(R"({"name": "Trucks", "components": [{"type": "TruckController",
        "fields": {"MaxBoxSlotsByTruck": 0, "BoxAmountPerRow": 2, "LevelAmount": -1, "LineAmount": 1}}]})");
    EXPECT_TRUE(Mentions(errors, "Trucks (TruckController): MaxBoxSlotsByTruck must be at least 1, not 0"));
    EXPECT_TRUE(Mentions(errors, "LevelAmount must be at least 1, not -1"));
    EXPECT_FALSE(Mentions(errors, "BoxAmountPerRow"));
    // A consistent layout, 2 per row * 2 levels * 2 lines = 8 slots, must give no errors.
    EXPECT_TRUE(Check(R"({"name": "Trucks", "components": [{"type": "TruckController",
        "fields": {"MaxBoxSlotsByTruck": 8, "BoxAmountPerRow": 2, "LevelAmount": 2, "LineAmount": 2}}]})")
                    .empty());
}

TEST(SceneChecksTest, TheFinishObjectNeedsItsFourChildrenAndTheSampleLabel) {
    EXPECT_TRUE(Check(std::string(R"({"name": "Finish", "components": [{"type": "InstantiateHeights"}],
        "children": [)") + kFinishChildren + "]}")
                    .empty());
    auto three = Check(R"({"name": "Finish", "components": [{"type": "InstantiateHeights"}],
        "children": [{"name": "A"}, {"name": "B"}, {"name": "C"}]})");
    EXPECT_TRUE(Mentions(three, "Finish (InstantiateHeights): the finish object needs exactly 4 children"));
    // The child count is right here, so only the missing label can be the complaint.
    auto noLabel = Check(R"({"name": "Finish", "components": [{"type": "InstantiateHeights"}],
        "children": [{"name": "A"}, {"name": "B"}, {"name": "C"}, {"name": "D"}]})");
    EXPECT_TRUE(Mentions(noLabel, "needs a TextLabel"));
}

}  // namespace
