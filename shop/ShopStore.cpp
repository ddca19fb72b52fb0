/*
 * Answers what the player owns, wears and can afford from integer entries of the settings store
 * passed in, and keeps no state of its own. Owns is the base rule that Chosen, Choose, Buy and
 * NextPurchase go through, so a free item counts as owned without any entry. Buy writes the new
 * values first and then flushes them, and writes the old ones back when no flush succeeds.
 */
#include "shop/ShopStore.h"

#include <algorithm>

#include "level/StoredKeys.h"
#include "platform/Settings.h"

namespace ShopKeys {
std::string Owned(const ShopItem& item) { return std::string("Owned.") + item.id; }
}  // namespace ShopKeys

namespace ShopStore {
namespace {
const char* ChoiceKey(ShopKind kind) { return kind == ShopKind::Outfit ? ShopKeys::ChosenOutfit : ShopKeys::ChosenBoxSkin; }
}  // namespace

bool Owns(const StoredSettings& s, const ShopItem& item) {
    return item.price == 0 || s.Read(ShopKeys::Owned(item), 0) != 0;
}

const ShopItem& Chosen(const StoredSettings& s, ShopKind kind) {
    const ShopItem* item = ShopItems::FindCode(kind, s.Read(ChoiceKey(kind), 0));
    return item && Owns(s, *item) ? *item : ShopItems::Default(kind);
}

bool Choose(StoredSettings& s, const ShopItem& item) {
    if (!Owns(s, item)) return false;
    // An unset entry reads as 0, so choosing an item whose code is 0 then writes nothing.
    if (s.Read(ChoiceKey(item.kind), 0) != item.code) s.Write(ChoiceKey(item.kind), item.code);
    return true;
}

BuyResult Buy(StoredSettings& s, const ShopItem& item, int commitTries, void (*beforeCommit)()) {
    if (Owns(s, item)) {
        Choose(s, item);
        return BuyResult::AlreadyOwned;
    }
    const int coins = s.Read(StoredKeys::CoinsSaved, 0);
    // A negative price is refused because the debit below would add coins: 10 - (-5) is 15.
    if (item.price < 0 || coins < item.price) return BuyResult::NotEnoughCoins;
    const std::string owned = ShopKeys::Owned(item);
    const char* choiceKey = ChoiceKey(item.kind);
    // Both old values must be read before the writes, or the undo would restore the new ones.
    const int ownedBefore = s.Read(owned, 0);
    const int choiceBefore = s.Read(choiceKey, 0);
    s.Write(StoredKeys::CoinsSaved, coins - item.price);
    s.Write(owned, 1);
    s.Write(choiceKey, item.code);
    if (beforeCommit) beforeCommit();
    bool saved = false;
    // A count of 0 or less still gets one flush.
    for (int i = 0; i < std::max(1, commitTries) && !saved; ++i) saved = s.Flush();
    if (saved) return BuyResult::Bought;
    // Not kept: put memory back as it was, so the coins are not spent on nothing
    // (the old values reach the store with the next flush that works, matching it).
    s.Write(StoredKeys::CoinsSaved, coins);
    s.Write(owned, ownedBefore);
    s.Write(choiceKey, choiceBefore);
    return BuyResult::NotSaved;
}

const ShopItem* NextPurchase(const StoredSettings& s) {
    const ShopItem* best = nullptr;
    // The strict comparison keeps the earlier of two equally cheap items.
    for (const ShopItem& i : ShopItems::All())
        if (!Owns(s, i) && (!best || i.price < best->price)) best = &i;
    return best;
}

int CoinsShort(const StoredSettings& s, const ShopItem& item) {
    // A negative balance counts as 0: a price of 100 with -20 coins is 100 short.
    return std::max(0, item.price - std::max(0, s.Read(StoredKeys::CoinsSaved, 0)));
}

const char* Describe(BuyResult r) {
    switch (r) {
        case BuyResult::Bought: return "bought";
        case BuyResult::AlreadyOwned: return "already owned";
        case BuyResult::NotEnoughCoins: return "not enough coins";
        case BuyResult::NotSaved: return "the settings store cannot keep a purchase right now";
    }
    return "";
}
}  // namespace ShopStore
