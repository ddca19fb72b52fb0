/*
 * Writes the menu's two lines from the stored settings. Show does all the drawing and remembers
 * the coin count it drew from; the per-frame check compares that with the store and redraws only
 * on a difference.
 */
#include "shop/MenuRecords.h"

#include <cstdio>

#include "level/LevelUi.h"
#include "level/StoredKeys.h"
#include "platform/Engine.h"
#include "platform/Registry.h"
#include "platform/Settings.h"
#include "shop/ShopStore.h"

REGISTER_BEHAVIOUR(MenuRecords);

void MenuRecords::OnStart() { Show(); }

// Coins change while the menu is up only by a purchase; the line follows them.
void MenuRecords::OnFrame() {
    if (Settings().Read(StoredKeys::CoinsSaved, 0) != _coins) Show();
}

void MenuRecords::Show() {
    const StoredSettings& s = Settings();
    // Kept as read, not clamped like the records below: a clamped copy of a negative value would
    // differ from the store in OnFrame and redraw on every frame.
    _coins = s.Read(StoredKeys::CoinsSaved, 0);
    char line[96];
    std::snprintf(line, sizeof line, "BEST %d   HEIGHT %d", std::max(0, s.Read(StoredKeys::BestScore, 0)),
                  std::max(0, s.Read(StoredKeys::BestHeightReached, 0)));
    SetText(ChildLabel(ObjectPtr(), 0), line);
    const ShopItem* next = ShopStore::NextPurchase(s);
    if (!next)
        std::snprintf(line, sizeof line, "THE WHOLE SHOP IS YOURS");
    else if (const int shortBy = ShopStore::CoinsShort(s, *next); shortBy > 0)
        std::snprintf(line, sizeof line, "NEXT: %s %s %d  (%d TO GO)", next->name,
                      next->kind == ShopKind::Outfit ? "OUTFIT" : "BOXES", next->price, shortBy);
    else
        std::snprintf(line, sizeof line, "READY TO BUY: %s %s %d", next->name,
                      next->kind == ShopKind::Outfit ? "OUTFIT" : "BOXES", next->price);
    SetText(ChildLabel(ObjectPtr(), 1), line);
}
