// The end of a won level: boxes into truck slots with a bonus coin each, the
// result panel, the best score, the coin count-up and the interstitial rhythm.
#include <gtest/gtest.h>

#include "level/InstantiateHeights.h"
#include "level/LevelFixture.h"
#include "level/StoredKeys.h"
#include "level/TruckController.h"

namespace {

const Vec3 kSlot{1, 0.5f, 2};           // FBR local position
const Vec3 kStep{0.5f, 0.25f, 0.75f};   // FBR local scale
const Vec3 kSlotTurn{0, 90, 0};         // FBR rotation, Euler degrees
const Color kOwnColour{0.96f, 0.68f, 0.32f, 1};  // the tower's stable colour

class TruckLoadingTest : public LevelFixture {
protected:
    // A level with a finish line whose truck group has a 2 x 2 x 2 layout.
    void BuildFinish(int slots = 8, int row = 2, int levels = 2, int lines = 2) {
        BuildLevel();
        w.tower->StableColor = kOwnColour;
        w.tower->InstableColor = Color(0.92f, 0.16f, 0.12f, 1);
        w.endGame->SetActive(true);  // the finish contact shows it before the character stops
        finish = S().Create("FinishLine");
        finish->tag = "FinishLine";
        for (int i = 0; i < 4; ++i) S().Create("Child" + std::to_string(i), finish);
        heights = finish->Add<InstantiateHeights>();

        SceneObject* group = S().CreateTemplate("Trucks");
        auto* tc = group->Add<TruckController>();
        tc->MaxBoxSlotsByTruck = slots;
        tc->BoxAmountPerRow = row;
        tc->LevelAmount = levels;
        tc->LineAmount = lines;
        for (int i = 0; i < 3; ++i) {
            SceneObject* truck = S().Create("Truck" + std::to_string(i), group);
            truck->SetLocalPosition({10.0f * i, 0, 0});
            truck->SetActive(false);
            if (i == 0) {
                SceneObject* fbr = S().Create("FBR", truck);
                fbr->SetLocalPosition(kSlot);
                fbr->SetLocalScale(kStep);
                fbr->SetLocalEuler(kSlotTurn);
                tc->FBR = fbr;
            }
        }
        heights->TruckPrefab = group;
        SceneObject* spot = S().Create("TruckSpot");
        spot->SetPosition({0, 0, 400});
        heights->TruckPosition = spot;
        Frames(1);
    }

    // Slot (place, layer, line) in its truck, worked from FBR at (1, 0.5, 2) stepping (0.5, 0.25, 0.75):
    // places go -x (1, 0.5), layers go up (0.5, 0.75), lines go -z (2, 1.25).
    static Vec3 SlotPosition(int place, int layer, int line) {
        static constexpr float kPlaceX[2] = {1.0f, 0.5f};
        static constexpr float kLayerY[2] = {0.5f, 0.75f};
        static constexpr float kLineZ[2] = {2.0f, 1.25f};
        return {kPlaceX[place], kLayerY[layer], kLineZ[line]};
    }

    void ExpectInSlot(SceneObject* box, int truck, int place, int layer, int line) {
        SCOPED_TRACE(box->name);
        ASSERT_EQ(box->Parent(), w.global->Trucks->Child(truck));
        const Vec3 p = box->LocalPosition();
        const Vec3 e = SlotPosition(place, layer, line);
        EXPECT_NEAR(p.x, e.x, 1e-4f);
        EXPECT_NEAR(p.y, e.y, 1e-4f);
        EXPECT_NEAR(p.z, e.z, 1e-4f);
        EXPECT_NEAR(box->LocalScale().x, kStep.x, 1e-4f);
        EXPECT_NEAR(box->LocalScale().z, kStep.x, 1e-4f);
        EXPECT_LT(AngleBetween(box->LocalRotation(), FromEuler(kSlotTurn)), 0.1f);
        // Loaded boxes keep their own colour: the tower's stable colour, not the
        // instability tint they left with and not white.
        EXPECT_EQ(box->Child(0)->Get<MeshRenderer>()->GetMaterial()->color, kOwnColour);
    }

    SceneObject* finish = nullptr;
    InstantiateHeights* heights = nullptr;
};

TEST_F(TruckLoadingTest, SlotsFillPlaceThenLayerThenLineAndTheNextTruckStartsAgain) {
    BuildFinish(4, 2, 2, 2);  // four slots per truck: the pattern runs on across trucks
    std::vector<SceneObject*> boxes;
    // Boxes are stacked upwards, so the last one in the list is the top of the tower.
    for (int i = 0; i < 9; ++i) boxes.push_back(AddTowerBox({0, 1.0f + i, 5}));
    w.global->LevelCompleted(finish);
    // Loading begins after 1 s and takes 0.05 s per box; the last 0.5 s lets the final box settle.
    Seconds(1 + 9 * 0.05 + 0.5);
    const int order[9][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 1},
                             {1, 0, 1}, {0, 1, 1}, {1, 1, 1}, {0, 0, 0}};
    // Nine boxes over four slots need three trucks. The highest index fills first, so truck 0 gets
    // the single box left over.
    const int truckOf[9] = {2, 2, 2, 2, 1, 1, 1, 1, 0};
    for (int n = 0; n < 9; ++n) {
        SceneObject* box = boxes[8 - n];  // the top box goes first
        ExpectInSlot(box, truckOf[n], order[n][0], order[n][1], order[n][2]);
    }
}

TEST_F(TruckLoadingTest, NineBoxesOverEightSlotsFillTruckOneThenTruckZero) {
    BuildFinish();
    // With eight slots the top box, boxes[8], opens truck 1, boxes[1] is the eighth and takes its
    // last slot, and boxes[0] is left for truck 0.
    std::vector<SceneObject*> boxes;
    for (int i = 0; i < 9; ++i) boxes.push_back(AddTowerBox({0, 1.0f + i, 5}));
    w.global->LevelCompleted(finish);
    // The trucks are set up inside LevelCompleted itself, so they can be checked before any time
    // has run.
    EXPECT_TRUE(log.Contains("Trucks"));
    EXPECT_TRUE(w.global->Trucks->Child(0)->ActiveSelf());
    EXPECT_TRUE(w.global->Trucks->Child(1)->ActiveSelf());
    EXPECT_FALSE(w.global->Trucks->Child(2)->ActiveSelf());
    Seconds(1 + 9 * 0.05 + 0.5);
    ExpectInSlot(boxes[8], 1, 0, 0, 0);
    ExpectInSlot(boxes[7], 1, 1, 0, 0);
    ExpectInSlot(boxes[1], 1, 1, 1, 1);
    ExpectInSlot(boxes[0], 0, 0, 0, 0);
}

TEST_F(TruckLoadingTest, EveryLoadedBoxGivesABonusCoinAShortWhileAfterIt) {
    BuildFinish();
    for (int i = 0; i < 3; ++i) AddTowerBox({0, 1.0f + i, 5});
    w.global->LevelCompleted(finish);
    // Boxes go at 1.0, 1.05 and 1.1 s; their coins count 0.3 s later.
    Seconds(1.25);
    EXPECT_EQ(engine.settings->Read(StoredKeys::CoinsSaved, 0), 0) << "the first coin waits 0.3 s after its box";
    // The clock is now at 1.32 s: the first coin was due at 1.3 s, the second is not due until
    // 1.35 s.
    Seconds(0.07);
    EXPECT_EQ(engine.settings->Read(StoredKeys::CoinsSaved, 0), 1);
    // At 1.52 s the third coin, due at 1.4 s, has been counted as well.
    Seconds(0.2);
    EXPECT_EQ(engine.settings->Read(StoredKeys::CoinsSaved, 0), 3);
    // One heavy impact for each coin.
    EXPECT_EQ(haptics.Count(HapticKind::HeavyImpact), 3);
    // Each bonus coin sits on the end-of-level layer while it flies.
    int flying = 0;
    for (SceneObject* c : w.endGame->Children()) flying += c->Get<CoinUiBehaviour>() ? 1 : 0;
    EXPECT_EQ(flying, 3);
    // The stored total runs ahead of the label, which is checked only after the coins have had
    // time to land.
    Seconds(0.7);
    EXPECT_EQ(w.Text(w.coinObj->Child(0)), "3");
}

TEST_F(TruckLoadingTest, AZeroBoxFinishShowsTheResultAfterOneSecondAndFillsItOneSecondLater) {
    BuildFinish();
    // The fraction shows that the panel drops it instead of rounding up to 43.
    Global::CurrentScore = 42.7f;
    // Any value other than 0 would do, so that the switch to 0 can be seen.
    w.animator->SetInteger("CharAnimStat", 4);
    w.global->LevelCompleted(finish);
    EXPECT_EQ(heights->IntNumberOfTrucks, 0);
    // The checks bracket both delays: the animation changes between 0.95 and 1.05 s, and the texts
    // fill between 1.95 and 2.05 s.
    Seconds(0.95);
    EXPECT_EQ(w.animator->GetInteger("CharAnimStat"), 4);
    Seconds(0.1);
    EXPECT_EQ(w.animator->GetInteger("CharAnimStat"), 0);
    EXPECT_EQ(w.Text(w.result->Child(2)), "");
    Seconds(0.9);
    EXPECT_EQ(w.Text(w.result->Child(2)), "");
    Seconds(0.1);
    EXPECT_EQ(w.Text(w.result->Child(2)), "SCORE : 42");
    EXPECT_EQ(w.Text(w.result->Child(0)), "BEST SCORE : 42");
    EXPECT_EQ(w.result->SiblingIndex(), 0);
    EXPECT_FALSE(w.coinObj->ActiveSelf());
    EXPECT_EQ(engine.settings->Read(StoredKeys::CoinsSaved, 0), 0);
    // By 2.65 s both panels must have finished sliding to their resting places.
    Seconds(0.6);
    EXPECT_NEAR(w.result->LocalPosition().x, 0, 1e-4f);
    EXPECT_NEAR(w.scorePanel->LocalPosition().y, -350, 1e-4f);
}

struct BestCase {
    float score;
    int storedBest;
    int expectBest;
};
void PrintTo(const BestCase& c, std::ostream* os) {
    *os << "score " << c.score << " over best " << c.storedBest << " -> " << c.expectBest;
}

class BestScoreTest : public TruckLoadingTest, public ::testing::WithParamInterface<BestCase> {};

// A score of 58.2 over a best of 57 is stored as 58, while 57.9 leaves the number at 57, because
// the fraction is cut off on storing.
TEST_P(BestScoreTest, ComparedUnroundedAndStoredTruncated) {
    BuildFinish();
    engine.settings->Write(StoredKeys::BestScore, GetParam().storedBest);
    Global::CurrentScore = GetParam().score;
    // Calling the panel directly skips the truck loading, so only its own one-second delay is left
    // to wait for.
    w.result->Get<EndLevelResult>()->SetResult();
    Seconds(1.05);
    EXPECT_EQ(engine.settings->Read(StoredKeys::BestScore, 0), GetParam().expectBest);
    EXPECT_EQ(w.Text(w.result->Child(0)), "BEST SCORE : " + std::to_string(GetParam().expectBest));
}

// The cases cover a win by a fraction only, a clear win, a tie, a loss and a first game with
// nothing scored.
INSTANTIATE_TEST_SUITE_P(Scores, BestScoreTest,
                         ::testing::Values(BestCase{57.9f, 57, 57}, BestCase{58.2f, 57, 58}, BestCase{57, 57, 57},
                                           BestCase{12, 300, 300}, BestCase{0, 0, 0}));

TEST_F(TruckLoadingTest, ThePanelCountsTheCoinTotalUpAtFourHundredPerSecond) {
    BuildFinish();
    // The total must be stored before the panel starts, since it is the target of the count.
    engine.settings->Write(StoredKeys::CoinsSaved, 1000);
    auto* result = w.result->Get<EndLevelResult>();
    result->SetResult();
    // The count shares the panel's one-second delay, so nothing has been added yet.
    Seconds(1.0);
    EXPECT_EQ(result->ShownCoins(), 0);
    Seconds(1.25);
    // Counting starts with the first of these 75 frames: 75 * 400 / 60 = 500. In float the 75 steps of
    // 6.667 may fall a hair short, and the label shows the count truncated, so 499 or 500.
    EXPECT_NEAR(result->ShownCoins(), 500, 0.01f);
    const std::string shown = w.Text(w.result->Child(1)->Child(0));
    EXPECT_TRUE(shown == "499" || shown == "500") << shown;
    // 1000 coins at 400 per second take 2.5 s, so the count ends about 3.5 s after SetResult. At
    // 3.55 s it must stand exactly on the total, not past it.
    Seconds(1.3);
    EXPECT_EQ(result->ShownCoins(), 1000);
    EXPECT_EQ(w.Text(w.result->Child(1)->Child(0)), "1000");
}

TEST_F(TruckLoadingTest, EverySecondResultAsksForAnAdAcrossReloadsAndGameOversDoNotCount) {
    // Every load builds the level and its AdsManager anew, so the rhythm holds only if the count
    // of results outlives the scene.
    engine.RegisterScene("SampleScene", [&](Engine&) {
        BuildLevel();
        S().Create("Ads")->Add<AdsManager>();
    });
    engine.LoadSceneNow("SampleScene");
    Frames(1);
    ads.interstitialReady = true;

    // The ad recorder lives as long as the test, so only the difference across one result is
    // meaningful. The panel is looked up through w on each call, because a reload replaces it.
    auto showsAfterResult = [&] {
        const int before = ads.Count("ShowInterstitial");
        w.result->Get<EndLevelResult>()->SetResult();
        Seconds(2.1);
        return ads.Count("ShowInterstitial") - before;
    };
    auto reload = [&] {
        engine.LoadScene("SampleScene");
        Frames(2);
    };

    EXPECT_EQ(showsAfterResult(), 0) << "first result";
    reload();
    reload();  // a game over and its restart in between
    EXPECT_EQ(showsAfterResult(), 1) << "second result";
    reload();
    EXPECT_EQ(showsAfterResult(), 0) << "third result";
    reload();
    EXPECT_EQ(showsAfterResult(), 1) << "fourth result";

    ads.interstitialReady = false;
    reload();
    // The fifth result. Its return value is not needed; it only moves the count on, so that the
    // next result is an even one.
    showsAfterResult();
    reload();
    // The baseline is taken after the reload, so requests made while the scene starts are not
    // credited to the result.
    const int loads = ads.Count("LoadInterstitial");
    EXPECT_EQ(showsAfterResult(), 0);
    EXPECT_EQ(ads.Count("LoadInterstitial"), loads + 1) << "none ready: the sixth result requests one";
}

}  // namespace
