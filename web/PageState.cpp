#include "web/PageState.h"

#include <nlohmann/json.hpp>

#include "audio/PlanarFeed.h"
#include "level/Global.h"
#include "level/OptionKeys.h"
#include "level/SettingToggle.h"
#include "level/StoredKeys.h"
#include "level/TapToContinueButton.h"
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

// Where a tap lands on the shown continue control (after a run), in client coordinates.
bool ContinueAt(Engine& engine, const WebFrontEnd& front, Vec2& at) {
    bool found = false;
    engine.scene.ForEachObject([&](SceneObject& o) {
        UiRect r;
        if (found || !o.Get<TapToContinueButton>() || !o.ActiveInHierarchy() || !UiScreenRect(o, front.Drawable(), r))
            return;
        at = front.ToClient({(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2});
        found = true;
    });
    return found;
}

}  // namespace

std::string DescribePage(Engine& engine, const WebFrontEnd& front, WebGameSound* sound) {
    Global* g = Global::Main();
    const PlayerController* pc = g && g->Player ? g->Player->Get<PlayerController>() : nullptr;
    const TowerController* tower = g && g->OurTower ? g->OurTower->Get<TowerController>() : nullptr;
    const Vec3 player = g && g->Player ? g->Player->Position() : Vec3{};
    // In this order, as scripts and people reading the page's state expect it.
    nlohmann::ordered_json out = {
        {"frames", front.Frames()},
        {"screen", Screen(g)},
        {"running", g && !Global::GameStop},
        {"paused", front.Paused()},
        {"playerZ", player.z},
        {"playerX", player.x},
        {"dragging", pc && pc->Dragging()},
        {"boxes", tower ? tower->NumberOfBox() : 0},
        {"distanceTraveled", g ? g->DistanceTraveled : 0.0f},
        {"level", engine.settings->Read(StoredKeys::CurrentLevel, 1)},
        {"coins", engine.settings->Read(StoredKeys::CoinsSaved, 0)},
        {"persistent", engine.settings->IsPersistent()},
        {"width", static_cast<int>(front.Drawable().x)},
        {"height", static_cast<int>(front.Drawable().y)},
        // The line along the top of the screen (the leaderboard's news), or "".
        {"statusLine", front.StatusLine()},
    };
    // The menu's switches that are shown, where a tap turns them.
    nlohmann::ordered_json switches = nlohmann::ordered_json::object();
    for (const OptionKeys::Switch& sw : OptionKeys::kSwitches) {
        Vec2 at;
        if (SwitchAt(engine, front, sw.key, at)) switches[sw.key] = {{"x", at.x}, {"y", at.y}};
    }
    out["switches"] = std::move(switches);
    Vec2 next;
    if (ContinueAt(engine, front, next)) out["continueAt"] = {{"x", next.x}, {"y", next.y}};
    out["soundOn"] = OptionKeys::IsOn(*engine.settings, OptionKeys::SoundOn);
    out["musicOn"] = OptionKeys::IsOn(*engine.settings, OptionKeys::MusicOn);
    const QualityGovernor& quality = front.Quality();
    const int target = engine.time.targetFrameRate > 0 ? engine.time.targetFrameRate : 60;
    out["quality"] = quality.Level();
    out["qualityAuto"] = quality.Automatic();
    out["frameLoad"] = quality.LastMedian() * target;
    if (sound) {
        const PlanarFeed& feed = sound->Feed();
        out["audio"] = {
            {"open", sound->Open()},
            {"muted", sound->Muted()},
            {"held", feed.Held()},
            {"sent", static_cast<long long>(feed.FramesSent())},
            {"mixed", static_cast<long long>(sound->FramesMixed())},
            {"measured", static_cast<long long>(feed.FramesMeasured())},
            {"peak", feed.Peak()},
            {"rms", feed.Rms()},
        };
    }
    // A value that is not a number (a run gone wrong) becomes null rather than
    // text that is not JSON.
    return out.dump();
}
