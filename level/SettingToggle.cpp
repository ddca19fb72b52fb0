/*
 * Turns one stored switch over at a press and shows its state; the label is built from the stored
 * value, with no copy kept here.
 */
#include "level/SettingToggle.h"

#include <vector>

#include "level/LevelUi.h"
#include "level/OptionKeys.h"
#include "platform/Engine.h"
#include "platform/Registry.h"

REGISTER_BEHAVIOUR(SettingToggle, Field("Key", &SettingToggle::Key), Field("Caption", &SettingToggle::Caption));

REGISTER_VALIDATOR(SettingToggle, [](const Behaviour& b, std::vector<std::string>& problems) {
    const std::string& key = static_cast<const SettingToggle&>(b).Key;
    if (!OptionKeys::Find(key.c_str()))
        problems.push_back("Key must be SoundOn, MusicOn, HapticsOn or GhostsOn; it is \"" + key + "\"");
});

bool SettingToggle::On() const { return OptionKeys::IsOn(Settings(), Key.c_str()); }

void SettingToggle::OnStart() { Show(); }

void SettingToggle::OnPointerPress() {
    // Without this check an unknown key would read as off and a 1 would be written under it.
    if (!OptionKeys::Find(Key.c_str())) return;
    // Any value but 0 counts as on, so a stored 7 becomes 0.
    Settings().Write(Key, On() ? 0 : 1);
    Show();
    PlaySound(SoundCue::ButtonPressed);
}

void SettingToggle::Show() {
    const std::string text = Caption + (On() ? " ON" : " OFF");
    SetText(ChildLabel(ObjectPtr(), 0), text.c_str());
}
