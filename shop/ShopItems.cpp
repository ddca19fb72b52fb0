/*
 * Holds the shop's catalogue as one constant table and looks items up in it. Every item handed out
 * is a pointer or reference into that table, so it stays valid for the whole program, and
 * ShopPanel can tell items apart by address.
 */
#include "shop/ShopItems.h"

namespace ShopItems {
namespace {
// Prices follow what a level pays (docs/shop.md): the first buy after two or
// three levels, the dearest after a few evenings of play.
constexpr ShopItem kItems[] = {
    {"outfit-classic", ShopKind::Outfit, 1, "CLASSIC", 0, {0.95f, 0.45f, 0.2f, 1}, {0.2f, 0.3f, 0.7f, 1}},
    {"outfit-mint", ShopKind::Outfit, 2, "MINT", 150, {0.45f, 0.9f, 0.7f, 1}, {0.1f, 0.35f, 0.35f, 1}},
    {"outfit-sunset", ShopKind::Outfit, 3, "SUNSET", 400, {1.0f, 0.35f, 0.45f, 1}, {1.0f, 0.8f, 0.25f, 1}},
    {"outfit-night", ShopKind::Outfit, 4, "NIGHT", 900, {0.15f, 0.15f, 0.3f, 1}, {0.55f, 0.75f, 1.0f, 1}},
    {"outfit-gold", ShopKind::Outfit, 5, "GOLD", 2000, {1.0f, 0.8f, 0.2f, 1}, {0.55f, 0.35f, 0.05f, 1}},
    {"boxes-classic", ShopKind::BoxSkin, 1, "CLASSIC", 0, {1, 1, 1, 1}, {1, 1, 1, 1}},
    {"boxes-crates", ShopKind::BoxSkin, 2, "CRATES", 250, {0.78f, 0.55f, 0.3f, 1}, {0.45f, 0.28f, 0.12f, 1}},
    {"boxes-candy", ShopKind::BoxSkin, 3, "CANDY", 600, {1.0f, 0.6f, 0.85f, 1}, {1.0f, 1.0f, 1.0f, 1}},
    {"boxes-marble", ShopKind::BoxSkin, 4, "MARBLE", 1200, {0.92f, 0.92f, 0.95f, 1}, {0.35f, 0.4f, 0.5f, 1}},
    {"boxes-neon", ShopKind::BoxSkin, 5, "NEON", 2500, {0.2f, 1.0f, 0.9f, 1}, {0.9f, 0.2f, 1.0f, 1}},
};
}  // namespace

std::span<const ShopItem> All() { return kItems; }

const ShopItem* Find(const std::string& id) {
    for (const ShopItem& i : kItems)
        if (id == i.id) return &i;
    return nullptr;
}

// Codes repeat across kinds, so both must match: code 2 is MINT among the outfits and CRATES among
// the box skins. A code that no item has gives null.
const ShopItem* FindCode(ShopKind kind, int code) {
    for (const ShopItem& i : kItems)
        if (i.kind == kind && i.code == code) return &i;
    return nullptr;
}

// These are positions in kItems: the box skins start at 5, after five outfits. Adding or moving
// rows ahead of either free item means changing its index here.
const ShopItem& Default(ShopKind kind) { return kind == ShopKind::Outfit ? kItems[0] : kItems[5]; }

const char* KindName(ShopKind kind) { return kind == ShopKind::Outfit ? "outfit" : "box skin"; }
}  // namespace ShopItems
