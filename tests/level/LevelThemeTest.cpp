// Level themes: which band's colours a level takes, and the shipped scene's
// bands telling levels 1, 10, 20 and 30 apart at a glance.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/GameSetup.h"
#include "level/LevelTheme.h"
#include "platform/Engine.h"
#include "platform/Render.h"
#include "platform/SceneObject.h"

namespace {
const Color kRed(0.9f, 0.1f, 0.1f, 1), kGreen(0.1f, 0.8f, 0.2f, 1), kWhite(1, 1, 1, 1);
const Color kBlue(0.5f, 0.7f, 1, 1), kNight(0.1f, 0.1f, 0.3f, 1);

LevelTheme SmallTheme() {
    LevelTheme t;
    t.skies = {{1, kBlue}, {30, kNight}};
    // Out of order on purpose: the highest start at or below the level wins, wherever it is listed.
    t.colours = {{10, "Road", kGreen}, {1, "Road", kRed}, {20, "Grass", kWhite}};
    return t;
}

struct PickCase {
    const char* name;
    int level;
    const Color* road;   // null: the theme leaves the road alone
    const Color* grass;
    const Color* sky;
};
// Printed by name, so a case's listing says which it is.
void PrintTo(const PickCase& c, std::ostream* os) { *os << c.name; }

class ThemePick : public ::testing::TestWithParam<PickCase> {};

TEST_P(ThemePick, TakesTheHighestBandAtOrBelowTheLevel) {
    const PickCase& c = GetParam();
    const LevelTheme t = SmallTheme();
    const ThemeColour* road = t.ColourFor("Road", c.level);
    const ThemeColour* grass = t.ColourFor("Grass", c.level);
    const ThemeSky* sky = t.SkyFor(c.level);
    ASSERT_EQ(road != nullptr, c.road != nullptr);
    if (road) {
        EXPECT_EQ(road->color, *c.road);
    }
    ASSERT_EQ(grass != nullptr, c.grass != nullptr);
    if (grass) {
        EXPECT_EQ(grass->color, *c.grass);
    }
    ASSERT_EQ(sky != nullptr, c.sky != nullptr);
    if (sky) {
        EXPECT_EQ(sky->sky, *c.sky);
    }
    EXPECT_EQ(t.ColourFor("Wall", c.level), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, ThemePick,
    ::testing::Values(PickCase{"LevelOne", 1, &kRed, nullptr, &kBlue},
                      PickCase{"LastLevelOfTheFirstBand", 9, &kRed, nullptr, &kBlue},
                      PickCase{"FirstLevelOfTheSecondBand", 10, &kGreen, nullptr, &kBlue},
                      // Band 20 names only the grass: the road keeps band 10's colour.
                      PickCase{"ABandCarriesOverWhatTheNextLeavesOut", 25, &kGreen, &kWhite, &kBlue},
                      PickCase{"FarPastTheLastBand", 5000, &kGreen, &kWhite, &kNight},
                      PickCase{"BelowEveryBand", 0, nullptr, nullptr, nullptr}),
    [](const ::testing::TestParamInfo<PickCase>& info) { return std::string(info.param.name); });

// What a player sees of a level's look in the shipped scene.
struct Look {
    Color sky, road, grass, wall, bar;
};

const Color* MaterialColour(Engine& e, const char* object, const char* material) {
    const Color* found = nullptr;
    auto look = [&](SceneObject& o) {
        if (found || o.name != object) return;
        if (auto* r = o.Get<MeshRenderer>(); r && r->GetMaterial() && r->GetMaterial()->name == material)
            found = &r->GetMaterial()->color;
    };
    e.scene.ForEachObject(look);
    std::function<void(SceneObject&)> walk = [&](SceneObject& o) {
        look(o);
        for (int i = 0; i < o.ChildCount(); ++i) walk(*o.Child(i));
    };
    for (SceneObject* t : e.scene.TemplateRoots()) walk(*t);
    return found;
}

Look LookOfLevel(int level) {
    const std::string dir = (std::filesystem::temp_directory_path() / ("swaystack-theme-" + std::to_string(level))).string();
    std::filesystem::remove_all(dir);
    GameOptions g;
    g.dataDirectory = dir;
    g.seed = 2;
    g.level = level;
    std::vector<std::string> errors;
    auto game = CreateGame(g, errors);
    for (const auto& e : errors) ADD_FAILURE() << e;
    Look l{};
    if (!game) return l;
    Engine& e = *game->engine;
    e.RunFrames(2, 1.0f / 60);
    if (Camera* cam = e.MainCamera()) l.sky = cam->background;
    const Color* road = MaterialColour(e, "Ground", "Road");
    const Color* grass = MaterialColour(e, "GrassL", "Grass");
    const Color* wall = MaterialColour(e, "Block", "Wall");
    const Color* bar = MaterialColour(e, "Beam", "Bar");
    EXPECT_TRUE(road && grass && wall && bar) << "the shipped scene lost a themed part";
    if (road) l.road = *road;
    if (grass) l.grass = *grass;
    if (wall) l.wall = *wall;
    if (bar) l.bar = *bar;
    std::filesystem::remove_all(dir);
    return l;
}

// Colours told apart at a glance: the channels differ by at least 0.15 in sum.
float Apart(Color a, Color b) {
    return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b);
}

TEST(ShippedThemes, LevelsOneTenTwentyAndThirtyLookDifferent) {
    const int levels[] = {1, 10, 20, 30};
    std::vector<Look> looks;
    for (int lv : levels) looks.push_back(LookOfLevel(lv));
    for (size_t i = 0; i < looks.size(); ++i)
        for (size_t j = i + 1; j < looks.size(); ++j) {
            const std::string pair = "levels " + std::to_string(levels[i]) + " and " + std::to_string(levels[j]);
            EXPECT_GT(Apart(looks[i].sky, looks[j].sky), 0.15f) << pair << ": sky";
            EXPECT_GT(Apart(looks[i].road, looks[j].road), 0.15f) << pair << ": road";
            EXPECT_GT(Apart(looks[i].grass, looks[j].grass), 0.15f) << pair << ": ground";
            EXPECT_GT(Apart(looks[i].wall, looks[j].wall), 0.15f) << pair << ": walls";
            // Bars stand only in chunks still to be copied from their templates.
            EXPECT_GT(Apart(looks[i].bar, looks[j].bar), 0.15f) << pair << ": bars";
        }
    // The same band gives the same look: level 11 looks like level 10.
    const Look eleven = LookOfLevel(11);
    EXPECT_EQ(eleven.road, looks[1].road);
    EXPECT_EQ(eleven.sky, looks[1].sky);
}
}  // namespace
