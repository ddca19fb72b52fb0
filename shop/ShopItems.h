// ShopItems: what coins buy — outfits for the runner and skins for the tower's
// boxes. Each has a stable code (what the store keeps as the chosen one, so
// reordering the list never changes a player's choice), a coin price and the
// colours it is drawn in. The first of each kind is free and always owned.
#pragma once

#include <span>
#include <string>

#include "common/Math.h"

enum class ShopKind { Outfit, BoxSkin };

struct ShopItem {
    const char* id;    // "outfit-sunset": the name on the command line and in the store's keys
    ShopKind kind;
    int code;          // stable, > 0, unique within its kind
    const char* name;  // as the shop shows it
    int price;         // coins; 0 for the free one
    Color main;        // an outfit's body / a box's face
    Color accent;      // an outfit's limbs and head band / a box's edge band
};

namespace ShopItems {
std::span<const ShopItem> All();
// Null when there is no such item.
const ShopItem* Find(const std::string& id);
const ShopItem* FindCode(ShopKind kind, int code);
// The free item of a kind (what is worn before anything is bought).
const ShopItem& Default(ShopKind kind);
const char* KindName(ShopKind kind);  // "outfit", "box skin"
}  // namespace ShopItems
