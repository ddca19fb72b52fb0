// ShopStore: what the player owns and wears, in the settings store ("Owned.<id>"
// 1 once bought; "ChosenOutfit" and "ChosenBoxSkin" hold an item's code), and
// the purchase itself.
//
// A purchase is one commit of the store: the coin debit, the item owned and
// chosen are written together and flushed as one transaction, so a kill at
// any moment leaves either all of it or none. A purchase the store cannot
// take now (busy past its wait, read-only, full, no store at all) is undone
// in memory and refused: coins are never spent on an item that is not kept,
// and never go below zero.
#pragma once

#include <string>

#include "shop/ShopItems.h"

class StoredSettings;

namespace ShopKeys {
inline constexpr const char* ChosenOutfit = "ChosenOutfit";
inline constexpr const char* ChosenBoxSkin = "ChosenBoxSkin";
std::string Owned(const ShopItem& item);  // "Owned.outfit-sunset"
}  // namespace ShopKeys

enum class BuyResult {
    Bought,          // debited, owned and chosen, committed
    AlreadyOwned,    // nothing charged; it is now the chosen one
    NotEnoughCoins,  // nothing changed
    NotSaved,        // the store cannot take it now; nothing changed
};

namespace ShopStore {
bool Owns(const StoredSettings& s, const ShopItem& item);
// The item worn of a kind (the free one when the stored choice is not owned or unknown).
const ShopItem& Chosen(const StoredSettings& s, ShopKind kind);
// Chooses an owned item (committed at the store's next flush); false when it is not owned.
bool Choose(StoredSettings& s, const ShopItem& item);
// `commitTries`: how many flushes a busy store gets (each waits a couple of
// milliseconds); a frame of the game gives one, the command line more.
// `beforeCommit` runs between the writes and the commit (a test's kill lands there).
BuyResult Buy(StoredSettings& s, const ShopItem& item, int commitTries = 1, void (*beforeCommit)() = nullptr);
// The cheapest item not yet owned, or null when everything is.
const ShopItem* NextPurchase(const StoredSettings& s);
// Coins still missing for an item (0 when the coins reach).
int CoinsShort(const StoredSettings& s, const ShopItem& item);
const char* Describe(BuyResult r);
}  // namespace ShopStore
