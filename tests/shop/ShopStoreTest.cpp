// Purchases: coins never go below zero, a purchase is one commit with its coin
// debit (all of it is kept or none), and what is bought and worn survives a
// restart.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <set>
#include <string>

#include "TempDir.h"
#include "level/StoredKeys.h"
#include "platform/Settings.h"
#include "shop/ShopItems.h"
#include "shop/ShopStore.h"

namespace {
// Checks purchases against a settings store, mostly one kept in a real file. Those tests seed a
// coin count through a connection that is then closed, open the store again, buy, and read back
// coins, ownership and the worn item. Opening the same path anew plays the part of a restart or
// shows what really reached the file. A second SQLite connection can hold the write lock to make a
// commit fail.
const ShopItem& Item(const char* id) {
    const ShopItem* i = ShopItems::Find(id);
    EXPECT_TRUE(i) << id;
    return *i;
}

// The store is closed on return, so the test's own store reads the coins from the file. Flush is
// checked because a write can stay pending until then.
void Seed(const std::string& path, int coins) {
    StoredSettings s(path);
    s.Write(StoredKeys::CoinsSaved, coins);
    ASSERT_TRUE(s.Flush());
}

// Holds the store's write lock from another connection, as another program writing it would.
class Writer {
public:
    // BEGIN IMMEDIATE takes SQLite's write lock at once, not at the first write, so held tells
    // whether the lock is really ours.
    explicit Writer(const std::string& path) {
        sqlite3_open(path.c_str(), &_db);
        held = sqlite3_exec(_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    // Nothing was written in the transaction, so the commit changes no data and just gives the
    // lock back.
    void Release() { sqlite3_exec(_db, "COMMIT", nullptr, nullptr, nullptr); }
    // After an earlier Release the second COMMIT finds no transaction and fails; its result is
    // ignored.
    ~Writer() {
        Release();
        sqlite3_close(_db);
    }
    // Must be asserted before use: without the lock a purchase would simply go through.
    bool held = false;

private:
    sqlite3* _db = nullptr;
};
}  // namespace

TEST(ShopItems, IdsAndCodesAreUniqueAndEachKindHasOneFreeItem) {
    std::set<std::string> ids;
    // Codes are unique within a kind only, so an outfit and a box skin may share one.
    std::set<std::pair<int, int>> codes;
    // Indexed by the kind's numeric value, so a further kind needs a longer array.
    int free[2] = {0, 0};
    for (const ShopItem& i : ShopItems::All()) {
        // insert reports false in second when the value was already there, which is how a
        // duplicate shows.
        EXPECT_TRUE(ids.insert(i.id).second) << i.id;
        EXPECT_TRUE(codes.insert({static_cast<int>(i.kind), i.code}).second) << i.id;
        EXPECT_GT(i.code, 0) << i.id;
        EXPECT_GE(i.price, 0) << i.id;
        if (i.price == 0) ++free[static_cast<int>(i.kind)];
    }
    EXPECT_EQ(free[0], 1);
    EXPECT_EQ(free[1], 1);
    EXPECT_EQ(ShopItems::Default(ShopKind::Outfit).price, 0);
    EXPECT_EQ(ShopItems::Default(ShopKind::BoxSkin).price, 0);
    EXPECT_EQ(ShopItems::Find("no-such-item"), nullptr);
}

TEST(ShopStore, ABuyDebitsTheCoinsAndIsOwnedAndWornAfterARestart) {
    TempDir dir;
    const std::string path = dir.File("settings.db");
    Seed(path, 1000);
    {
        StoredSettings s(path);
        EXPECT_EQ(ShopStore::Buy(s, Item("outfit-sunset")), BuyResult::Bought);
        EXPECT_EQ(s.Read(StoredKeys::CoinsSaved, 0), 600);
        // Checked while the store is still open, so the commit cannot be the work of its
        // destructor.
        EXPECT_EQ(s.PendingWrites(), 0) << "a purchase is committed when it returns";
    }
    StoredSettings s(path);
    EXPECT_EQ(s.Read(StoredKeys::CoinsSaved, 0), 600);
    EXPECT_TRUE(ShopStore::Owns(s, Item("outfit-sunset")));
    // Buying also puts the item on; no separate Choose is made. The other kind keeps its free
    // default.
    EXPECT_EQ(ShopStore::Chosen(s, ShopKind::Outfit).id, std::string("outfit-sunset"));
    EXPECT_EQ(ShopStore::Chosen(s, ShopKind::BoxSkin).id, std::string("boxes-classic"));
}

// One purchase attempt: the coins before, the item, the expected answer and the coins left after
// it.
struct CoinsCase {
    int coins;
    const char* item;
    BuyResult result;
    int coinsAfter;
};

class ShopBuy : public ::testing::TestWithParam<CoinsCase> {};

TEST_P(ShopBuy, CoinsNeverGoBelowZero) {
    TempDir dir;
    const std::string path = dir.File("settings.db");
    const CoinsCase& c = GetParam();
    Seed(path, c.coins);
    StoredSettings s(path);
    const ShopItem& item = Item(c.item);
    EXPECT_EQ(ShopStore::Buy(s, item), c.result);
    EXPECT_EQ(s.Read(StoredKeys::CoinsSaved, 0), c.coinsAfter);
    // A count that starts negative is left as it was, so the lower bound holds only for the other
    // cases.
    if (c.coins >= 0) {
        EXPECT_GE(s.Read(StoredKeys::CoinsSaved, 0), 0);
    }
    // AlreadyOwned counts as owned too: the free outfit belongs to the player without any
    // purchase.
    EXPECT_EQ(ShopStore::Owns(s, item), c.result == BuyResult::Bought || c.result == BuyResult::AlreadyOwned);
}

// Tests are named by index because the item ids contain hyphens, which test names may not.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShopBuy,
    ::testing::Values(CoinsCase{150, "outfit-mint", BuyResult::Bought, 0},          // exactly the price
                      CoinsCase{149, "outfit-mint", BuyResult::NotEnoughCoins, 149},  // one short
                      CoinsCase{0, "boxes-neon", BuyResult::NotEnoughCoins, 0},
                      CoinsCase{-50, "outfit-mint", BuyResult::NotEnoughCoins, -50},  // a damaged count buys nothing
                      CoinsCase{0, "outfit-classic", BuyResult::AlreadyOwned, 0}),   // the free one
    [](const ::testing::TestParamInfo<CoinsCase>& i) { return "case" + std::to_string(i.index); });

TEST(ShopStore, BuyingAgainChargesNothingAndWearsIt) {
    TempDir dir;
    const std::string path = dir.File("settings.db");
    Seed(path, 1000);
    StoredSettings s(path);
    // Two box skins are bought so that candy is the one worn when crates is asked for again.
    ASSERT_EQ(ShopStore::Buy(s, Item("boxes-crates")), BuyResult::Bought);
    ASSERT_EQ(ShopStore::Buy(s, Item("boxes-candy")), BuyResult::Bought);
    EXPECT_EQ(s.Read(StoredKeys::CoinsSaved, 0), 1000 - 250 - 600);
    // An owned item is not charged, yet the call still switches the worn skin from candy back to
    // crates.
    EXPECT_EQ(ShopStore::Buy(s, Item("boxes-crates")), BuyResult::AlreadyOwned);
    EXPECT_EQ(s.Read(StoredKeys::CoinsSaved, 0), 150);
    EXPECT_EQ(ShopStore::Chosen(s, ShopKind::BoxSkin).id, std::string("boxes-crates"));
}

TEST(ShopStore, AnItemNotOwnedCannotBeWornEvenIfTheStoreSaysSo) {
    StoredSettings s("");
    EXPECT_FALSE(ShopStore::Choose(s, Item("outfit-gold")));
    // Written past Choose, which has just refused. Chosen has to check ownership itself and fall
    // back to the free outfit.
    s.Write(ShopKeys::ChosenOutfit, Item("outfit-gold").code);  // a hand-edited store
    EXPECT_EQ(ShopStore::Chosen(s, ShopKind::Outfit).id, std::string("outfit-classic"));
    s.Write(ShopKeys::ChosenOutfit, 999);  // no such item
    EXPECT_EQ(ShopStore::Chosen(s, ShopKind::Outfit).id, std::string("outfit-classic"));
}

TEST(ShopStore, AStoreThatCannotKeepAPurchaseSpendsNothing) {
    StoredSettings s("");  // in memory only: nothing would outlive the run
    s.Write(StoredKeys::CoinsSaved, 5000);
    // The answer is NotSaved and not NotEnoughCoins, so the coins sufficed and only the missing
    // file stopped it. Coins, ownership and worn item must all stay as before.
    EXPECT_EQ(ShopStore::Buy(s, Item("outfit-gold")), BuyResult::NotSaved);
    EXPECT_EQ(s.Read(StoredKeys::CoinsSaved, 0), 5000);
    EXPECT_FALSE(ShopStore::Owns(s, Item("outfit-gold")));
    EXPECT_EQ(ShopStore::Chosen(s, ShopKind::Outfit).id, std::string("outfit-classic"));
}

TEST(ShopStore, APurchaseOnABusyStoreIsAllOrNothing) {
    TempDir dir;
    const std::string path = dir.File("settings.db");
    Seed(path, 1000);
    // Opened before the other connection takes the lock, so only the purchase runs into it.
    StoredSettings s(path);
    {
        Writer other(path);
        ASSERT_TRUE(other.held);
        EXPECT_EQ(ShopStore::Buy(s, Item("outfit-night")), BuyResult::NotSaved);
        // The same store object must also show the old values, not the debit it tried to commit.
        EXPECT_EQ(s.Read(StoredKeys::CoinsSaved, 0), 1000);
        EXPECT_FALSE(ShopStore::Owns(s, Item("outfit-night")));
    }
    // The writer is gone: the undone purchase reaches the store as undone.
    ASSERT_TRUE(s.Flush());
    {
        // A separate store on the same path shows what the file holds, not what s remembers.
        StoredSettings reopened(path);
        EXPECT_EQ(reopened.Read(StoredKeys::CoinsSaved, 0), 1000);
        EXPECT_FALSE(ShopStore::Owns(reopened, Item("outfit-night")));
    }
    // And now it goes through.
    EXPECT_EQ(ShopStore::Buy(s, Item("outfit-night")), BuyResult::Bought);
    StoredSettings reopened(path);
    // 1000 - 900 = 100: charged once, although two attempts were made.
    EXPECT_EQ(reopened.Read(StoredKeys::CoinsSaved, 0), 100);
    EXPECT_TRUE(ShopStore::Owns(reopened, Item("outfit-night")));
}

TEST(ShopStore, TheNextPurchaseIsTheCheapestNotOwned) {
    StoredSettings s("");
    s.Write(StoredKeys::CoinsSaved, 100);
    // Price alone decides, not what the player can afford: mint at 150 is returned although only
    // 100 coins are stored.
    const ShopItem* next = ShopStore::NextPurchase(s);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->id, std::string("outfit-mint"));
    EXPECT_EQ(ShopStore::CoinsShort(s, *next), 50);
    // Ownership is written directly, without spending coins. With nothing left to buy the answer
    // is null, which callers must expect.
    for (const ShopItem& i : ShopItems::All()) s.Write(ShopKeys::Owned(i), 1);
    EXPECT_EQ(ShopStore::NextPurchase(s), nullptr);
}
