/*
 * Builds a JSON snapshot of the game by reading the scene, the stored settings and the front end
 * at the moment of the call. The fixed fields are formatted first. The visible menu switches, the
 * option states, the render quality and, when there is sound, the audio counters are then appended
 * in turn to one string. The local helpers pick the screen's name and find the point where a tap
 * hits a switch.
 */
#include "web/PageState.h"

#include <cstdio>

#include "audio/PlanarFeed.h"
#include "level/Global.h"
#include "level/OptionKeys.h"
#include "level/SettingToggle.h"
#include "level/StoredKeys.h"
#include "platform/Engine.h"
#include "platform/Ui.h"
#include "runner/PlayerController.h"
#include "tower/TowerController.h"
#include "web/WebFrontEnd.h"
#include "web/WebGameSound.h"

namespace {

// An unset reference counts as inactive, so callers need no null test of their own.
bool Active(const Ref<SceneObject>& o) {
    return o && o->ActiveInHierarchy();
}

// The order decides when several canvases are active: the end screens win over the menu, and the
// menu over the run.
const char* Screen(const Global* g) {
    if (!g) return "loading";
    if (Active(g->EndGameCanvas)) return "finish";
    if (Active(g->GameOverCanvas)) return "game over";
    if (Active(g->MainMenuCanvas)) return "menu";
    if (Active(g->InGameCanvas)) return "run";
    return "other";
}

// Where a tap lands on the menu's switch for `key`, in client coordinates; false when it is not shown.
bool SwitchAt(Engine& engine, const WebFrontEnd& front, const char* key, Vec2& at) {
    // The walk visits the remaining objects after a match, so this flag makes the first shown
    // switch win.
    bool found = false;
    engine.scene.ForEachObject([&](SceneObject& o) {
        const SettingToggle* t = o.Get<SettingToggle>();
        UiRect r;
        if (found || !t || t->Key != key || !o.ActiveInHierarchy() || !UiScreenRect(o, front.Drawable(), r)) return;
        // ToClient scales to CSS pixels and flips y. With an 800x1200 drawable shown at 400x600
        // from the page's corner, a centre of (140, 300) becomes (70, 450).
        at = front.ToClient({(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2});
        found = true;
    });
    return found;
}

}  // namespace

// Works before the game's Global exists: run values fall back to zero or false, while level and
// coins still come from the settings, so engine.settings must be set.
std::string DescribePage(Engine& engine, const WebFrontEnd& front, WebGameSound* sound) {
    Global* g = Global::Main();
    const PlayerController* pc = g && g->Player ? g->Player->Get<PlayerController>() : nullptr;
    const TowerController* tower = g && g->OurTower ? g->OurTower->Get<TowerController>() : nullptr;
    const float z = g && g->Player ? g->Player->Position().z : 0.0f;
    char buf[512];
    // Strings go in unescaped, so the words Screen returns must stay free of quotes and
    // backslashes.
    std::snprintf(buf, sizeof buf,
                  "{\"frames\": %lld, \"screen\": \"%s\", \"running\": %s, \"paused\": %s, \"playerZ\": %.3f, "
                  "\"playerX\": %.3f, \"dragging\": %s, \"boxes\": %d, \"distanceTraveled\": %.3f, "
                  "\"level\": %d, \"coins\": %d, \"persistent\": %s, \"width\": %d, \"height\": %d}",
                  front.Frames(), Screen(g), g && !Global::GameStop ? "true" : "false",
                  front.Paused() ? "true" : "false", static_cast<double>(z),
                  static_cast<double>(g && g->Player ? g->Player->Position().x : 0.0f),
                  pc && pc->Dragging() ? "true" : "false", tower ? tower->NumberOfBox() : 0,
                  static_cast<double>(g ? g->DistanceTraveled : 0.0f),
                  engine.settings->Read(StoredKeys::CurrentLevel, 1), engine.settings->Read(StoredKeys::CoinsSaved, 0),
                  engine.settings->IsPersistent() ? "true" : "false", static_cast<int>(front.Drawable().x),
                  static_cast<int>(front.Drawable().y));
    // Copied out here because buf is reused for each later piece.
    std::string out(buf);
    out.pop_back();  // the closing brace: the sound follows

    // The menu's switches that are shown, where a tap turns them.
    out += ", \"switches\": {";
    // Tracks entries written, not loop turns: a skipped switch must not leave a leading comma.
    bool first = true;
    for (const OptionKeys::Switch& sw : OptionKeys::kSwitches) {
        Vec2 at;
        if (!SwitchAt(engine, front, sw.key, at)) continue;
        std::snprintf(buf, sizeof buf, "%s\"%s\": {\"x\": %.1f, \"y\": %.1f}", first ? "" : ", ", sw.key,
                      static_cast<double>(at.x), static_cast<double>(at.y));
        out += buf;
        first = false;
    }
    out += "}";
    std::snprintf(buf, sizeof buf, ", \"soundOn\": %s, \"musicOn\": %s",
                  OptionKeys::IsOn(*engine.settings, OptionKeys::SoundOn) ? "true" : "false",
                  OptionKeys::IsOn(*engine.settings, OptionKeys::MusicOn) ? "true" : "false");
    out += buf;
    const QualityGovernor& quality = front.Quality();
    // The same fallback of 60 as WebFrontEnd::Frame, so the load is measured against the same
    // budget: a median of 0.025 s at 60 gives 1.5.
    const int target = engine.time.targetFrameRate > 0 ? engine.time.targetFrameRate : 60;
    std::snprintf(buf, sizeof buf, ", \"quality\": %d, \"qualityAuto\": %s, \"frameLoad\": %.3f", quality.Level(),
                  quality.Automatic() ? "true" : "false", quality.LastMedian() * target);
    out += buf;
    // Without sound the "audio" key is absent, not null.
    if (sound) {
        const PlanarFeed& feed = sound->Feed();
        std::snprintf(buf, sizeof buf,
                      ", \"audio\": {\"open\": %s, \"muted\": %s, \"held\": %s, \"sent\": %lld, \"mixed\": %lld, "
                      "\"measured\": %lld, \"peak\": %.6f, \"rms\": %.6f}",
                      sound->Open() ? "true" : "false", sound->Muted() ? "true" : "false",
                      feed.Held() ? "true" : "false", static_cast<long long>(feed.FramesSent()),
                      static_cast<long long>(sound->FramesMixed()), static_cast<long long>(feed.FramesMeasured()),
                      static_cast<double>(feed.Peak()), feed.Rms());
        out += buf;
    }
    // Restores the brace removed above; new fields must be appended before this.
    out += "}";
    return out;
}
