// ShopPanel: the shop's page (an inactive canvas the menu's SHOP button
// opens). It shows one item at a time — its name, kind, price or whether it is
// owned and worn, and a preview: the runner on the menu wears the outfit
// looked at, the swatches show a box skin — with buttons to step through the
// items, to buy or wear the one shown, and to go back. On start it dresses the
// runner and the boxes in what the store says is chosen (WornLook).
#pragma once

#include <string>

#include "platform/Behaviour.h"
#include "platform/Ref.h"
#include "platform/SceneObject.h"

class StoredSettings;

class ShopPanel : public BehaviourOf<ShopPanel> {
public:
    static constexpr const char* kClassName = "ShopPanel";

    Ref<SceneObject> Page;      // the canvas shown while the shop is open
    Ref<SceneObject> ItemName;  // labels
    Ref<SceneObject> ItemKind;
    Ref<SceneObject> ItemState;
    Ref<SceneObject> Coins;
    Ref<SceneObject> Action;    // the buy / wear button (its child 0 is its label)
    Ref<SceneObject> SwatchMain;
    Ref<SceneObject> SwatchAccent;

    void OnStart() override;
    // "open", "close", "prev", "next", "act" (buy or wear the item shown).
    void Do(const std::string& what);
    int Shown() const { return _index; }
    bool IsOpen() const { return _open; }
    const std::string& LastMessage() const { return _message; }

    // Dresses the runner and the boxes in what is chosen (or previewed).
    static void ApplyLook(const StoredSettings& settings, int previewIndex = -1);

private:
    void Show();

    int _index = 0;
    bool _open = false;
    std::string _message;
};

// ShopButton: a button of the shop (and the menu's SHOP entry): a press asks
// the panel for its action.
class ShopButton : public BehaviourOf<ShopButton> {
public:
    static constexpr const char* kClassName = "ShopButton";
    Ref<SceneObject> Panel;  // the object with the ShopPanel
    std::string Action;      // as ShopPanel::Do takes it
    void OnPointerPress() override;
};
