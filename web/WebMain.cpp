// The browser game: the shipped scene and font come preloaded in the page's
// file system at the paths the desktop game uses; progress is kept in the
// browser's storage. The page's address may ask for ?level=N (stored before the
// scene loads, like --level), ?seed=S and ?autopilot=1, as the desktop game's
// options do, ?mute=1 as --mute does, and ?fixedstep=1 (1/60 s of game time per
// drawn frame, as in the desktop's screenshot runs).
#include <emscripten/emscripten.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/Autopilot.h"
#include "app/DailyLaunch.h"
#include "app/GameSetup.h"
#include "audio/PlanarFeed.h"
#include "daily/DailyDate.h"
#include "platform/Engine.h"
#include "web/PageState.h"
#include "web/VibrationHaptics.h"
#include "web/WebFrontEnd.h"
#include "web/WebGameSound.h"

namespace {

// An integer from the page's query string; fallback when absent or not a number.
EM_JS(int, web_query_int, (const char* name, int fallback), {
    try {
        var v = new URLSearchParams(window.location.search).get(UTF8ToString(name));
        if (v === null || !/^-?[0-9]{1,9}$/.test(v)) return fallback;
        return parseInt(v, 10);
    } catch (e) { return fallback; }
});

// Shows why the game cannot run in place of the canvas (the page's status line).
EM_JS(void, web_show_error, (const char* text), {
    var msg = UTF8ToString(text);
    console.error(msg);
    if (Module.showError) Module.showError(msg);
});

EM_JS(void, web_ready, (), {
    if (Module.onGameReady) Module.onGameReady();
});

// The game lives as long as the page: main returns into the browser's event loop.
std::unique_ptr<Game> g_game;
std::unique_ptr<WebGameSound> g_sound;
std::unique_ptr<WebFrontEnd> g_front;
Autopilot g_pilot;
std::string g_state;

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE const char* swaystack_state() {
    if (!g_game || !g_front) return "{\"screen\": \"loading\"}";
    g_state = DescribePage(*g_game->engine, *g_front, g_sound.get());
    return g_state.c_str();
}

// Starts a new measure of the sound's level (the page state's audio peak and rms).
extern "C" EMSCRIPTEN_KEEPALIVE void swaystack_audio_mark() {
    if (g_sound) g_sound->Feed().Mark();
}

int main() {
    GameOptions options;
    // The device log and analytics lines go to the page's memory (and the
    // console); only the settings need to outlive the visit.
    options.dataDirectory = "/swaystack";
    options.scenePath = "/scenes/SampleScene.json";
    options.level = web_query_int("level", 0);
    options.seed = static_cast<uint64_t>(web_query_int("seed", 0));
    options.logToStderr = true;
    options.headlessAds = false;
    const bool autopilot = web_query_int("autopilot", 0) != 0;
    const bool fixedStep = web_query_int("fixedstep", 0) != 0;
    const bool muted = web_query_int("mute", 0) != 0;
    // ?daily=1 opens on today's daily track; ?ghosts=0 hides the ghosts for the visit.
    SetUpDailyLaunch(options, web_query_int("daily", 0) != 0 ? static_cast<int>(DailyDate::TodayUtc()) : 0,
                     web_query_int("ghosts", 1) == 0);

    std::vector<std::string> errors;
    g_game = CreateGame(options, errors, std::make_unique<VibrationHaptics>());
    if (!g_game) {
        std::string text;
        for (const auto& e : errors) text += e + "\n";
        web_show_error(text.c_str());
        return 2;
    }
    g_sound = std::make_unique<WebGameSound>(*g_game->engine, muted);
    g_front = std::make_unique<WebFrontEnd>(*g_game->engine, [autopilot](Engine& e) {
        if (autopilot) g_pilot.BeforeFrame(e);
        g_sound->Sync();
    });
    g_front->SetHoldListener([](bool held) { g_sound->SetPaused(held); });
    g_front->SetFixedStep(fixedStep);
    std::string error;
    if (!g_front->Start(error)) {
        web_show_error(error.c_str());
        return 4;
    }
    web_ready();
    return 0;
}
