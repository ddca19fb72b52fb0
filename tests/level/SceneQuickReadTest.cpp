// The game's own scene file reads the same with the scene loader's quick
// reader as with the JSON library alone: every object, component and value.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/GameSetup.h"
#include "scene/SceneReadBothWays.h"

namespace {

TEST(GameSceneQuickRead, ReadsAsTheLibraryDoes) {
    std::ifstream in(DefaultScenePath(), std::ios::binary);
    ASSERT_TRUE(in) << "no scene at " << DefaultScenePath();
    std::stringstream text;
    text << in.rdbuf();
    const scene_read::Read quick = scene_read::ReadWith(text.str(), false);
    EXPECT_TRUE(quick.errors.empty()) << ::testing::PrintToString(quick.errors);
    EXPECT_GT(quick.fingerprint.size(), 10000u);  // the whole scene, not an empty one
    scene_read::ExpectSameBothWays(text.str());
}

}  // namespace
