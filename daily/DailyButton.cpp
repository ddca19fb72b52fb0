/*
 * Labels the menu entry from DailyTrack's state and the stored standing, and turns a press into a
 * switch between the daily track and the levels. OnStart only reads that state; OnPointerPress
 * changes it first and then asks for the scene load.
 */
#include "daily/DailyButton.h"

#include <cstdio>

#include "daily/DailyDate.h"
#include "daily/DailyResults.h"
#include "daily/DailySeed.h"
#include "daily/DailyTrack.h"
#include "level/Global.h"
#include "level/LevelUi.h"
#include "platform/Engine.h"
#include "platform/Registry.h"

REGISTER_BEHAVIOUR(DailyButton, Field("LevelLabel", &DailyButton::LevelLabel));

void DailyButton::OnStart() {
    char line[96];
    if (DailyTrack::Active()) {
        const std::string day = DailyDate::Text(DailyTrack::InPlay);
        std::snprintf(line, sizeof line, "DAILY %s", day.c_str());
        SetText(LabelOn(LevelLabel.Get()), line);
        SetText(ChildLabel(ObjectPtr(), 0), "BACK TO LEVELS");
    } else {
        SetText(ChildLabel(ObjectPtr(), 0), "DAILY TRACK");
    }
    // While a daily track is active the standing belongs to the day in play, not to Today; without
    // a positive day the second label keeps its text.
    const int day = DailyTrack::Active() ? DailyTrack::InPlay : DailyTrack::Today;
    if (day <= 0) return;
    const DailyStanding s = DailyResults::Read(Settings(), day);
    if (s.finished)
        std::snprintf(line, sizeof line, "BEST %d  TRIES %d  STREAK %d", s.bestScore, s.attempts, s.streak);
    else
        std::snprintf(line, sizeof line, "LEVEL %d  TRIES %d  STREAK %d", DailySeed::Level(day), s.attempts,
                      s.streak);
    SetText(ChildLabel(ObjectPtr(), 1), line);
}

void DailyButton::OnPointerPress() {
    // The menu is gone once the run has begun; one press is one scene load.
    if (_pressed || !Global::GameStop) return;
    _pressed = true;
    PlaySound(SoundCue::ButtonPressed);
    if (DailyTrack::Active())
        DailyTrack::End();
    else if (DailyTrack::Today > 0)
        DailyTrack::Begin(Engine::Get(), DailyTrack::Today);
    // Reached even with no track active and Today at 0, when the press only reloads the scene.
    Engine::Get().LoadScene("SampleScene");
}
