// Track coins and flying coins.
#include <gtest/gtest.h>

#include <climits>

#include "level/CoinBehaviour.h"
#include "level/LevelFixture.h"
#include "level/StoredKeys.h"

namespace {

// The tests call OnTriggerBegin themselves instead of moving objects into contact, so the number
// and order of touches are exact. The store begins at 7, and one collected coin makes it 8.
class CoinTest : public LevelFixture {
protected:
    void SetUp() override {
        BuildLevel();
        w.inGame->SetActive(true);
        coin = S().Create("Coin");
        coin->SetPosition({0, 1, 20});
        coin->Add<CoinBehaviour>()->CoinUi = w.coinUi;
        coin->Add<SphereCollider>()->SetTrigger(true);
        box = &Toucher("Box");
        Frames(1);
        // Written after the first frame on purpose: start-up has already filled the counter label
        // from an empty store, so it shows 0 while the store holds 7. That gap lets a test see
        // when the label is refreshed.
        engine.settings->Write(StoredKeys::CoinsSaved, 7);
    }

    Collider& Toucher(const std::string& tag) {
        SceneObject* o = S().Create("Toucher" + tag);
        o->tag = tag;
        // Parked 50 units to the side, so the physics steps inside a frame cannot add a touch of
        // their own.
        o->SetPosition({50, 0, 0});
        return *o->Add<BoxCollider>();
    }

    int Stored() { return engine.settings->Read(StoredKeys::CoinsSaved, 0); }
    int FlyingCoins() {
        int n = 0;
        // A landed coin may still be listed as a child until its removal is carried out, so
        // destroyed ones are not counted.
        for (SceneObject* c : w.inGame->Children()) n += (c->Get<CoinUiBehaviour>() && !c->IsDestroyed()) ? 1 : 0;
        return n;
    }

    SceneObject* coin = nullptr;
    Collider* box = nullptr;
};

TEST_F(CoinTest, CharacterAndBoxInOneStepCountOnce) {
    Collider& player = Toucher("Player");
    Frames(1);
    // The Ref turns false once the object is gone, whereas the raw pointer could not be tested
    // after the frame.
    Ref<SceneObject> handle = coin;
    coin->Get<CoinBehaviour>()->OnTriggerBegin(player);
    coin->Get<CoinBehaviour>()->OnTriggerBegin(*box);
    EXPECT_EQ(Stored(), 8);
    EXPECT_EQ(FlyingCoins(), 1);
    EXPECT_EQ(log.Count("CoinCollected"), 1);
    EXPECT_EQ(haptics.Count(HapticKind::LightImpact), 1);
    Frames(1);
    EXPECT_FALSE(handle) << "the track coin is removed";
}

// The total of 2147483647 is the largest the store holds; one more coin keeps it there.
TEST_F(CoinTest, TheCoinTotalStopsAtTheLargestStoredValue) {
    // Starting one below the limit covers both cases: the first coin reaches INT_MAX, and the
    // second must neither overflow nor lower the total.
    engine.settings->Write(StoredKeys::CoinsSaved, INT_MAX - 1);
    coin->Get<CoinBehaviour>()->OnTriggerBegin(*box);
    EXPECT_EQ(Stored(), INT_MAX);
    SceneObject* second = S().Create("Coin2");
    second->Add<CoinBehaviour>();
    second->Get<CoinBehaviour>()->OnTriggerBegin(*box);
    EXPECT_EQ(Stored(), INT_MAX);
    // A bonus coin of a loaded box, counted when it is placed at the box.
    SceneObject* bonus = S().Create("Bonus", w.inGame);
    bonus->Add<CoinUiBehaviour>()->GiveACoinBonus(0.3f, coin);
    Seconds(0.4);
    EXPECT_EQ(Stored(), INT_MAX);
}

TEST_F(CoinTest, OtherTagsDoNothing) {
    // The lower-case "box" is in the list because the tag comparison is case-sensitive.
    for (const char* tag : {"", "Untagged", "FinishLine", "box"}) {
        Collider& other = Toucher(tag);
        coin->Get<CoinBehaviour>()->OnTriggerBegin(other);
    }
    EXPECT_EQ(Stored(), 7);
    EXPECT_EQ(FlyingCoins(), 0);
    EXPECT_FALSE(coin->IsDestroyed());
}

TEST_F(CoinTest, TheLabelChangesOnlyWhenTheFlyingCoinLands) {
    EXPECT_EQ(w.Text(w.coinObj->Child(0)), "0");
    coin->Get<CoinBehaviour>()->OnTriggerBegin(*box);
    EXPECT_EQ(Stored(), 8);
    // The flight ends between 0.55 s and 0.65 s: the first check still finds the coin in the air,
    // and the 0.1 s below carries it past landing.
    Seconds(0.55);
    EXPECT_EQ(w.Text(w.coinObj->Child(0)), "0");
    EXPECT_EQ(FlyingCoins(), 1);
    engine.settings->Write(StoredKeys::CoinsSaved, 12);  // more coins counted while this one flew
    Seconds(0.1);
    EXPECT_EQ(w.Text(w.coinObj->Child(0)), "12") << "the label shows the full stored total";
    Frames(1);
    EXPECT_EQ(FlyingCoins(), 0);
}

TEST_F(CoinTest, TheFlyingCoinTravelsToTheCounter) {
    w.coinObj->SetPosition({600, 1200, 0});
    w.coinObj->SetLocalScale({0.5f, 0.5f, 0.5f});
    coin->Get<CoinBehaviour>()->OnTriggerBegin(*box);
    SceneObject* flying = nullptr;
    for (SceneObject* c : w.inGame->Children())
        if (c->Get<CoinUiBehaviour>()) flying = c;
    ASSERT_NE(flying, nullptr);
    Ref<SceneObject> handle = flying;
    // Just short of landing, because the coin is removed soon after it arrives. By now its
    // position and scale must practically match the counter's.
    Seconds(0.58);
    ASSERT_TRUE(handle);
    EXPECT_NEAR(handle->Position().x, 600, 1);
    EXPECT_NEAR(handle->Position().y, 1200, 1);
    EXPECT_NEAR(handle->LocalScale().x, 0.5f, 1e-3f);
}

TEST_F(CoinTest, SpinsFortyDegreesPerSecondOfGameTime) {
    const Quat start = coin->Rotation();
    // Half time scale for 1 s of real time is 0.5 s of game time, so 40 degrees per second gives
    // 20 degrees.
    engine.time.timeScale = 0.5f;
    Seconds(1.0);
    EXPECT_NEAR(AngleBetween(start, coin->Rotation()), 20.0f, 0.5f);
}

}  // namespace
