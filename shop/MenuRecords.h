// MenuRecords: the menu's line of records and goal — the best score and best
// height kept in the store (child 0), and what the next purchase of the shop
// needs (child 1): "NEXT: MINT OUTFIT 150  (40 TO GO)".
#pragma once

#include "platform/Behaviour.h"

class MenuRecords : public BehaviourOf<MenuRecords> {
public:
    static constexpr const char* kClassName = "MenuRecords";
    void OnStart() override;
    void OnFrame() override;

private:
    void Show();
    int _coins = -1;
};
