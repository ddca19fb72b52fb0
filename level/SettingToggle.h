// SettingToggle: an on/off switch on the menu for one of the player's stored
// switches (OptionKeys.h: sound, music, haptics). A press flips the stored
// value at once; the label on child 0 reads "<Caption> ON" or "<Caption> OFF".
// A scene that names a key other than those switches is refused, so a toggle
// can never rewrite the player's progress.
#pragma once

#include <string>

#include "platform/Behaviour.h"

class SettingToggle : public BehaviourOf<SettingToggle> {
public:
    static constexpr const char* kClassName = "SettingToggle";

    std::string Key;      // one of OptionKeys
    std::string Caption;  // e.g. "SOUND"

    bool On() const;
    void OnStart() override;
    void OnPointerPress() override;

private:
    void Show();
};
