/*
 * Steps the stored ghost opacity on each press and redraws the label from the stored values, so
 * the two agree. The on/off switch and the opacity are separate settings, and switching off leaves
 * the opacity as it was.
 */
#include "ghost/GhostSetting.h"

#include <algorithm>
#include <cstdio>

#include "ghost/GhostContext.h"
#include "level/LevelUi.h"
#include "level/OptionKeys.h"
#include "platform/Engine.h"
#include "platform/Registry.h"
#include "platform/Settings.h"

REGISTER_BEHAVIOUR(GhostSetting);

void GhostSetting::OnStart() { Show(); }

void GhostSetting::OnPointerPress() {
    StoredSettings& s = Settings();
    const int opacity = s.Read(GhostContext::OpacityKey, GhostContext::kDefaultOpacity);
    if (!OptionKeys::IsOn(s, OptionKeys::GhostsOn)) {
        s.Write(OptionKeys::GhostsOn, 1);
        s.Write(GhostContext::OpacityKey, kSteps[0]);
    } else {
        // Finds the first step strictly above the stored opacity: 25 goes to 40, an odd 30 also to
        // 40, and 60 finds none, which switches the ghosts off.
        const int* next = std::upper_bound(std::begin(kSteps), std::end(kSteps), opacity);
        if (next == std::end(kSteps))
            s.Write(OptionKeys::GhostsOn, 0);
        else
            s.Write(GhostContext::OpacityKey, *next);
    }
    Show();
    PlaySound(SoundCue::ButtonPressed);
}

void GhostSetting::Show() {
    const StoredSettings& s = Settings();
    char text[32];
    if (!OptionKeys::IsOn(s, OptionKeys::GhostsOn))
        std::snprintf(text, sizeof text, "GHOSTS OFF");
    else
        std::snprintf(text, sizeof text, "GHOSTS %d%%",
                      std::clamp(s.Read(GhostContext::OpacityKey, GhostContext::kDefaultOpacity), 0, 100));
    SetText(ChildLabel(ObjectPtr(), 0), text);
}
