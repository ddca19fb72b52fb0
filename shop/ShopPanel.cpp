/*
 * Runs the shop page. A ShopButton passes its action word to ShopPanel::Do, which moves the
 * selection or changes the store, and Show then redraws the page from the store. The selected item
 * is also previewed through the shared ShownLook, whether owned or not, and closing the page puts
 * the stored choice back. Between presses the panel keeps only whether it is open, the selected
 * index and the last message.
 */
#include "shop/ShopPanel.h"

#include <cstdio>

#include "level/Global.h"
#include "level/LevelUi.h"
#include "level/StoredKeys.h"
#include "platform/Engine.h"
#include "platform/Registry.h"
#include "platform/Settings.h"
#include "platform/WornLook.h"
#include "shop/ShopItems.h"
#include "shop/ShopStore.h"

REGISTER_BEHAVIOUR(ShopPanel, Field("Page", &ShopPanel::Page), Field("ItemName", &ShopPanel::ItemName),
                   Field("ItemKind", &ShopPanel::ItemKind), Field("ItemState", &ShopPanel::ItemState),
                   Field("Coins", &ShopPanel::Coins), Field("Action", &ShopPanel::Action),
                   Field("SwatchMain", &ShopPanel::SwatchMain), Field("SwatchAccent", &ShopPanel::SwatchAccent));
REGISTER_BEHAVIOUR(ShopButton, Field("Panel", &ShopButton::Panel), Field("Action", &ShopButton::Action));

namespace {
// Colours whichever of the two components the object has; an unset reference is skipped.
void Tint(const Ref<SceneObject>& o, Color c) {
    if (!o) return;
    if (auto* s = o->Get<Sprite>()) s->color = c;
    if (auto* i = o->Get<Image>()) i->color = c;
}
}  // namespace

// A preview replaces only the item of its own kind, so looking at a box skin keeps the chosen
// outfit on. An index outside the list means no preview.
void ShopPanel::ApplyLook(const StoredSettings& settings, int previewIndex) {
    const auto items = ShopItems::All();
    const ShopItem* preview =
        previewIndex >= 0 && previewIndex < static_cast<int>(items.size()) ? &items[previewIndex] : nullptr;
    const ShopItem& outfit =
        preview && preview->kind == ShopKind::Outfit ? *preview : ShopStore::Chosen(settings, ShopKind::Outfit);
    const ShopItem& skin =
        preview && preview->kind == ShopKind::BoxSkin ? *preview : ShopStore::Chosen(settings, ShopKind::BoxSkin);
    WornLook& look = ShownLook();
    // The free items are the game's own colours.
    look.outfit = outfit.price > 0;
    look.outfitMain = outfit.main;
    look.outfitAccent = outfit.accent;
    look.boxSkin = skin.price > 0;
    look.boxMain = skin.main;
}

void ShopPanel::OnStart() {
    // Puts the saved choice on at the start, without waiting for the shop to be opened.
    ApplyLook(Settings());
    if (Page) Page->SetActive(false);
}

// Words that change the page fall through to the click sound and the redraw at the end. Closing,
// an unknown word and an open refused during a run return before that.
void ShopPanel::Do(const std::string& what) {
    const int count = static_cast<int>(ShopItems::All().size());
    StoredSettings& s = Settings();
    if (what == "open") {
        if (!Global::GameStop) return;  // the run has begun
        _open = true;
        _message.clear();
        // Open on the next purchase, else on what is worn.
        const ShopItem* next = ShopStore::NextPurchase(s);
        const ShopItem& worn = ShopStore::Chosen(s, ShopKind::Outfit);
        const ShopItem* first = next ? next : &worn;
        // Matched by address, so NextPurchase and Chosen have to return items of the table itself,
        // not copies. With no match the index stays where it was.
        for (int i = 0; i < count; ++i)
            if (&ShopItems::All()[i] == first) _index = i;
        if (Page) Page->SetActive(true);
    } else if (what == "close") {
        _open = false;
        if (Page) Page->SetActive(false);
        ApplyLook(s);
        return;
    } else if (what == "prev" || what == "next") {
        // Stepping back adds count - 1 because % keeps a negative sign in C++: with ten items,
        // "prev" from 0 gives 9 and "next" from 9 gives 0.
        _index = (_index + (what == "next" ? 1 : count - 1)) % count;
        _message.clear();
    } else if (what == "act") {
        const ShopItem& item = ShopItems::All()[_index];
        if (ShopStore::Owns(s, item)) {
            ShopStore::Choose(s, item);
            _message = "WORN";
        } else {
            const BuyResult r = ShopStore::Buy(s, item);
            // Any result other than these two is shown as a failed save.
            _message = r == BuyResult::Bought           ? "BOUGHT!"
                       : r == BuyResult::NotEnoughCoins ? "NOT ENOUGH COINS"
                                                        : "CANNOT SAVE NOW - TRY AGAIN";
            if (r == BuyResult::Bought) {
                // The coin counters on the menu show what is left.
                if (Global* g = Global::Main()) SetIntText(ChildLabel(g->CoinObjMainMenu.Get(), 0), s.Read(StoredKeys::CoinsSaved, 0));
            }
        }
    } else {
        return;
    }
    PlaySound(SoundCue::ButtonPressed);
    Show();
}

void ShopPanel::Show() {
    // Do can get here with the page closed, and drawing then would put a preview on that no close
    // takes off.
    if (!_open) return;
    StoredSettings& s = Settings();
    const ShopItem& item = ShopItems::All()[_index];
    const bool owned = ShopStore::Owns(s, item);
    const bool worn = &ShopStore::Chosen(s, item.kind) == &item;
    char line[96];
    SetText(LabelOn(ItemName.Get()), item.name);
    std::snprintf(line, sizeof line, "%s  %d / %d", item.kind == ShopKind::Outfit ? "OUTFIT" : "BOX SKIN", _index + 1,
                  static_cast<int>(ShopItems::All().size()));
    SetText(LabelOn(ItemKind.Get()), line);
    const int coins = std::max(0, s.Read(StoredKeys::CoinsSaved, 0));
    SetIntText(ChildLabel(Coins.Get(), 0), coins);
    // The answer to the last press takes the place of the item's state until the selection moves
    // or the shop is opened again.
    if (!_message.empty())
        SetText(LabelOn(ItemState.Get()), _message.c_str());
    else if (worn)
        SetText(LabelOn(ItemState.Get()), "WORN");
    else if (owned)
        SetText(LabelOn(ItemState.Get()), "OWNED");
    else if (coins >= item.price)
        SetText(LabelOn(ItemState.Get()), "YOU CAN BUY IT");
    else {
        // Coins are below the price in this branch, so the number is above zero: 110 coins against
        // 150 gives 40.
        std::snprintf(line, sizeof line, "%d MORE COINS NEEDED", item.price - coins);
        SetText(LabelOn(ItemState.Get()), line);
    }
    if (owned)
        SetText(ChildLabel(Action.Get(), 0), worn ? "WORN" : "WEAR");
    else {
        std::snprintf(line, sizeof line, "BUY  %d", item.price);
        SetText(ChildLabel(Action.Get(), 0), line);
    }
    // A button that cannot do anything now looks it.
    const bool live = (owned && !worn) || (!owned && coins >= item.price);
    // Only the colour changes. A press on the grey button still reaches Do, which answers "NOT
    // ENOUGH COINS" for an item that costs too much.
    Tint(Action, live ? Color(0.2f, 0.75f, 0.35f, 0.95f) : Color(0.3f, 0.32f, 0.4f, 0.8f));
    Tint(SwatchMain, item.main);
    Tint(SwatchAccent, item.accent);
    ApplyLook(s, _index);
}

// A button with no panel set, or one whose object has no ShopPanel, ignores the press.
void ShopButton::OnPointerPress() {
    if (ShopPanel* p = Panel ? Panel->Get<ShopPanel>() : nullptr) p->Do(Action);
}
