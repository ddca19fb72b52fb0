// The menu's daily entry, its shop and its ghost switch, pressed through the
// pointer as a finger would: what each press stores and shows, and that none
// of them starts the run.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "TempDir.h"
#include "app/ClassValues.h"
#include "app/DailyLaunch.h"
#include "app/GameSetup.h"
#include "daily/DailyDate.h"
#include "daily/DailySeed.h"
#include "daily/DailyTrack.h"
#include "ghost/GhostContext.h"
#include "level/Global.h"
#include "level/OptionKeys.h"
#include "level/StoredKeys.h"
#include "level/StoredProgress.h"
#include "platform/Engine.h"
#include "platform/Settings.h"
#include "platform/Ui.h"
#include "platform/WornLook.h"
#include "shop/ShopItems.h"
#include "shop/ShopPanel.h"
#include "shop/ShopStore.h"

namespace {
// Drives a whole game through its real input path and reads back what the player and the store
// would see. A test first calls Start, which fills the stored values, builds the game and runs one
// frame. It then looks objects up by their own name and their parent's name, presses their
// centers, and compares labels, settings and the shown look. The daily track, the stop flag and
// the shown look are reached without a game object, so the fixture ends the daily track after each
// test.
SceneObject* Find(Engine& e, const std::string& name, const std::string& parent) {
    SceneObject* found = nullptr;
    e.scene.ForEachObject([&](SceneObject& o) {
        if (!found && o.name == name && o.Parent() && o.Parent()->name == parent) found = &o;
    });
    return found;
}

// A missing object and an object without a label both give the marker text, so a failed comparison
// prints it instead of dereferencing null.
std::string Text(SceneObject* o) {
    const TextLabel* l = o ? o->Get<TextLabel>() : nullptr;
    return l ? l->text : "<no label>";
}
std::string ChildText(SceneObject* o, int i) { return Text(o ? o->Child(i) : nullptr); }

// One frame runs with the pointer down and one with it up, so the game sees both halves of the
// press. An ASSERT here leaves Tap only; the calling test goes on.
void Tap(Engine& e, SceneObject& o) {
    UiRect r;
    ASSERT_TRUE(UiScreenRect(o, e.screenSize, r)) << o.name;
    e.feed.Press({(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2});
    e.Frame(1.0f / 60);
    e.feed.Release();
    e.Frame(1.0f / 60);
}

// The options take the addresses of stored and fresh, so both are members and live as long as the
// game does.
class MenuScreens : public ::testing::Test {
protected:
    void Start(int coins = 0, int level = 4) {
        GameOptions g;
        g.dataDirectory = dir.path;
        g.seed = 1;
        g.level = level;
        g.storedValues = &stored;
        // Written after whatever the test put into stored, so the coins argument wins over an
        // entry the test made itself.
        stored[StoredKeys::CoinsSaved] = coins;
        fresh = ProgramStartClassValues();
        g.classValues = &fresh;
        // Day 0 means no daily track: the menu then shows the level given above.
        SetUpDailyLaunch(g, 0, false);
        std::vector<std::string> errors;
        game = CreateGame(g, errors);
        // A failed start may leave no message, so errors[0] is read only when there is one.
        ASSERT_TRUE(game) << (errors.empty() ? "" : errors[0]);
        e().Frame(1.0f / 60);
    }
    // The game goes first, while its directory still exists. The day in play outlives the game
    // object, and without End it would still be set when the next test starts.
    void TearDown() override {
        game.reset();
        DailyTrack::End();
    }
    Engine& e() { return *game->engine; }
    SceneObject* Menu(const char* name) { return Find(e(), name, "MainMenuCanvas"); }
    SceneObject* Shop(const char* name) { return Find(e(), name, "Panel"); }

    TempDir dir;
    std::map<std::string, int> stored;
    std::map<std::string, std::string> fresh;
    std::unique_ptr<Game> game;
};
}  // namespace

TEST_F(MenuScreens, TheDailyEntryPlaysTodaysTrackAndComesBackToTheLevels) {
    Start();
    const int today = static_cast<int>(DailyDate::TodayUtc());
    SceneObject* daily = Menu("Daily");
    ASSERT_TRUE(daily);
    EXPECT_EQ(ChildText(daily, 0), "DAILY TRACK");
    EXPECT_EQ(Text(Menu("Level")), "LEVEL : 4");
    Tap(e(), *daily);
    // Tap ran two frames already; this further one lets the day's track finish loading before its
    // state is read.
    e().Frame(1.0f / 60);
    ASSERT_EQ(DailyTrack::InPlay, today);
    EXPECT_EQ(StoredProgress::Level(*e().settings), DailySeed::Level(today));
    EXPECT_EQ(Text(Menu("Level")), "DAILY " + DailyDate::Text(today));
    EXPECT_EQ(ChildText(Menu("Daily"), 0), "BACK TO LEVELS");
    EXPECT_TRUE(Global::GameStop) << "the press loads the day's track; it does not start the run";
    // StoredProgress reports the day's level while the stored CurrentLevel stays 4, so playing the
    // daily does not overwrite the player's own progress.
    EXPECT_EQ(e().settings->Read(StoredKeys::CurrentLevel, 0), 4);

    // Looked up again rather than through the earlier pointer, because objects found before a load
    // may be gone after it.
    Tap(e(), *Menu("Daily"));
    e().Frame(1.0f / 60);
    EXPECT_FALSE(DailyTrack::Active());
    EXPECT_EQ(Text(Menu("Level")), "LEVEL : 4");
    EXPECT_EQ(e().settings->Read(StoredKeys::CurrentLevel, 0), 4);
}

TEST_F(MenuScreens, TheRecordsLineShowsTheBestsAndWhatTheNextPurchaseNeeds) {
    // Set before Start, which hands stored to the game as it is created.
    stored[StoredKeys::BestScore] = 4321;
    stored[StoredKeys::BestHeightReached] = 65;
    Start(100);
    SceneObject* records = Menu("Records");
    ASSERT_TRUE(records);
    EXPECT_EQ(ChildText(records, 0), "BEST 4321   HEIGHT 65");
    // The mint outfit costs 150 and 100 coins are stored, so 50 are missing.
    EXPECT_EQ(ChildText(records, 1), "NEXT: MINT OUTFIT 150  (50 TO GO)");
}

TEST_F(MenuScreens, TheShopPreviewsBuysAndWearsWithoutStartingTheRun) {
    // 700 coins cover mint (150) and sunset (400), but not the neon boxes (2500), so one run meets
    // both a purchase and a refusal.
    Start(700);
    Tap(e(), *Menu("Shop"));
    SceneObject* page = Find(e(), "Panel", "ShopCanvas");
    ASSERT_TRUE(page);
    ASSERT_TRUE(page->ActiveInHierarchy());
    ShopPanel* panel = page->Get<ShopPanel>();
    // It opens on the next purchase, the runner already wearing it as a preview.
    EXPECT_EQ(Text(Shop("Name")), "MINT");
    EXPECT_EQ(Text(Shop("State")), "YOU CAN BUY IT");
    EXPECT_EQ(ChildText(Shop("Act"), 0), "BUY  150");
    // Nothing is bought yet, so an outfit in the shown look can only come from the preview.
    EXPECT_TRUE(ShownLook().outfit);

    // A press that misses every button does nothing, and certainly not start the run.
    e().feed.Press({e().screenSize.x / 2, 20});
    e().Frame(1.0f / 60);
    e().feed.Release();
    e().Frame(1.0f / 60);
    EXPECT_TRUE(Global::GameStop);
    EXPECT_TRUE(page->ActiveInHierarchy());

    Tap(e(), *Shop("Next"));
    EXPECT_EQ(Text(Shop("Name")), "SUNSET");
    Tap(e(), *Shop("Act"));
    EXPECT_EQ(Text(Shop("State")), "BOUGHT!");
    // 700 - 400 = 300. The label below must agree with the stored count.
    EXPECT_EQ(e().settings->Read(StoredKeys::CoinsSaved, 0), 300);
    EXPECT_EQ(ChildText(Shop("Coins"), 0), "300");
    EXPECT_EQ(ShopStore::Chosen(*e().settings, ShopKind::Outfit).id, std::string("outfit-sunset"));
    Tap(e(), *Shop("Act"));  // bought: a second press charges nothing
    EXPECT_EQ(e().settings->Read(StoredKeys::CoinsSaved, 0), 300);

    // Too dear: refused with what is missing.
    while (ShopItems::All()[panel->Shown()].id != std::string("boxes-neon")) Tap(e(), *Shop("Next"));
    // 2500 - 300 = 2200. The loop above steps with Next until the panel's index points at this
    // item.
    EXPECT_EQ(Text(Shop("State")), "2200 MORE COINS NEEDED");
    Tap(e(), *Shop("Act"));
    EXPECT_EQ(Text(Shop("State")), "NOT ENOUGH COINS");
    EXPECT_EQ(e().settings->Read(StoredKeys::CoinsSaved, 0), 300);

    Tap(e(), *Shop("Back"));
    EXPECT_FALSE(page->ActiveInHierarchy());
    EXPECT_TRUE(Global::GameStop);
    // Back on the menu the runner wears what was bought, not the skin looked at last.
    EXPECT_TRUE(ShownLook().outfit);
    // The neon boxes were previewed last but not bought, so leaving the shop must drop them and
    // keep the sunset outfit.
    EXPECT_FALSE(ShownLook().boxSkin);
    const ShopItem& sunset = *ShopItems::Find("outfit-sunset");
    EXPECT_EQ(ShownLook().outfitMain.r, sunset.main.r);
}

TEST_F(MenuScreens, TheGhostSwitchStepsThroughItsOpacitiesAndOff) {
    Start();
    SceneObject* ghosts = Menu("Ghosts");
    ASSERT_TRUE(ghosts);
    // Entry i is the label after i presses. Four presses make a full circle, so the last label
    // equals the first.
    const char* labels[] = {"GHOSTS 40%", "GHOSTS 60%", "GHOSTS OFF", "GHOSTS 25%", "GHOSTS 40%"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(ChildText(ghosts, 0), labels[i]) << "press " << i;
        if (i == 2) {
            EXPECT_FALSE(OptionKeys::IsOn(*e().settings, OptionKeys::GhostsOn));
        } else {
            EXPECT_TRUE(OptionKeys::IsOn(*e().settings, OptionKeys::GhostsOn));
        }
        if (i < 4) Tap(e(), *ghosts);
    }
    // The opacity is stored as a whole percent. The fallback of 0 makes a missing key fail here.
    EXPECT_EQ(e().settings->Read(GhostContext::OpacityKey, 0), 40);
    EXPECT_TRUE(Global::GameStop);
}

namespace {
// Where the track's loose boxes and coins lie: what a track is, to a player.
uint64_t TrackPrint(Engine& e) {
    // A running hash over the positions: each coordinate is xored in, then multiplied, wrapping at
    // 64 bits. The result depends on the order in which the scene visits its objects, so equal
    // prints need the same boxes and coins in the same order.
    uint64_t h = 0xcbf29ce484222325ull;
    int count = 0;
    e.scene.ForEachObject([&](SceneObject& o) {
        if (!o.ActiveInHierarchy() || (o.tag != "Box" && o.tag != "Coin")) return;
        const Vec3 p = o.Position();
        for (float v : {p.x, p.y, p.z}) {
            // Rounded to hundredths, so 1.234 counts as 123 and smaller float noise is mostly
            // ignored.
            const auto q = static_cast<int64_t>(std::lround(v * 100));
            h = (h ^ static_cast<uint64_t>(q)) * 0x100000001b3ull;
        }
        ++count;
    });
    // An empty scene gives 0, which the test rules out first, so two empty scenes cannot pass as
    // the same track.
    return count > 0 ? h : 0;
}
}  // namespace

TEST_F(MenuScreens, EveryAttemptAtTheDayIsTheSameTrackAsTheCommandLinesDaily) {
    const int today = static_cast<int>(DailyDate::TodayUtc());
    uint64_t fromCommandLine = 0;
    {
        // This game has its own directory and is destroyed at the end of the block, before Start
        // builds the second one, so the two never run side by side.
        TempDir other;
        GameOptions g;
        g.dataDirectory = other.path;
        const auto freshValues = ProgramStartClassValues();
        g.classValues = &freshValues;
        SetUpDailyLaunch(g, today, false);
        std::vector<std::string> errors;
        auto daily = CreateGame(g, errors);
        ASSERT_TRUE(daily);
        daily->engine->Frame(1.0f / 60);
        fromCommandLine = TrackPrint(*daily->engine);
    }
    ASSERT_NE(fromCommandLine, 0u);
    Start();
    // The print of the ordinary level, kept to show later that the press really changed the track.
    const uint64_t levels = TrackPrint(e());
    // Some frames on the menu first: whatever they draw from the random stream does not matter.
    for (int i = 0; i < 90; ++i) e().Frame(1.0f / 60);
    Tap(e(), *Menu("Daily"));
    e().Frame(1.0f / 60);
    ASSERT_TRUE(DailyTrack::Active());
    EXPECT_EQ(TrackPrint(e()), fromCommandLine);
    EXPECT_NE(TrackPrint(e()), levels);
    // The next attempt (the scene loads again after a result or a game over).
    for (int i = 0; i < 30; ++i) e().Frame(1.0f / 60);
    // Loading the scene directly stands in for the end of a run. The day must stay in play across
    // it and lay out the same track.
    e().LoadScene("SampleScene");
    e().Frame(1.0f / 60);
    e().Frame(1.0f / 60);
    ASSERT_TRUE(DailyTrack::Active());
    EXPECT_EQ(TrackPrint(e()), fromCommandLine);
}
