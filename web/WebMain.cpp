// The browser game: the shipped scene and font come preloaded in the page's
// file system at the paths the desktop game uses; progress is kept in the
// browser's storage. The page's address may ask for ?level=N (stored before the
// scene loads, like --level), ?seed=S and ?autopilot=1, as the desktop game's
// options do, ?mute=1 as --mute does, and ?fixedstep=1 (1/60 s of game time per
// drawn frame, as in the desktop's screenshot runs).
//
// The page records the visit as the desktop window does (app/RunKeeper.h):
// after each run the session up to its end is kept in the page's memory, and
// window.swaystack.lastRun() (the page's "Save last run" link) hands it out as
// a .swayreplay file that the desktop game and scripts/web-verify.sh verify.
//
// A page set to play for a leaderboard (?server=URL&player=NAME, kept for
// later visits; web/WebBoard.h) waits for its run's token before the game
// starts, then plays the board's seed and sends the run in the background.
#include <emscripten/emscripten.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/Autopilot.h"
#include "app/DailyLaunch.h"
#include "app/GameSetup.h"
#include "app/BoardSetting.h"
#include "app/GameStateHash.h"
#include "app/ReplayRecorder.h"
#include "app/RunKeeper.h"
#include "level/StoredKeys.h"
#include "platform/Settings.h"
#include "audio/PlanarFeed.h"
#include "daily/DailyDate.h"
#include "platform/Engine.h"
#include "web/PageState.h"
#include "web/VibrationHaptics.h"
#include "web/WebBoard.h"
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
    if (Module.board) Module.board.gameReady();
});

// The game lives as long as the page: main returns into the browser's event loop.
std::unique_ptr<Game> g_game;
std::unique_ptr<WebGameSound> g_sound;
std::unique_ptr<WebFrontEnd> g_front;
Autopilot g_pilot;
std::string g_state;
ReplayRecorder g_recorder;
std::unique_ptr<RunKeeper> g_keeper;
std::string g_replayText;
WebBoard g_board;
// What the address asked for, kept while the page waits for a leaderboard token.
GameOptions g_options;
bool g_autopilot = false, g_fixedStep = false, g_muted = false;

int StartGame(const BoardToken* token, const std::string& server, const std::string& player);

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE const char* swaystack_state() {
    if (!g_game || !g_front) return "{\"screen\": \"loading\"}";
    g_state = DescribePage(*g_game->engine, *g_front, g_sound.get());
    return g_state.c_str();
}

// The replay of the last run the page kept (the session up to that run's end);
// before any run has ended, the session so far, ended at the current frame.
// Empty when there is nothing to give (the game never started).
extern "C" EMSCRIPTEN_KEEPALIVE const char* swaystack_last_run() {
    g_replayText.clear();
    if (!g_game || !g_keeper) return "";
    std::ifstream kept(g_keeper->LastPath(), std::ios::binary);
    if (!kept) {
        // Written between frames, so the end hash is the state the last frame left.
        const std::string dir = g_game->engine->dataDirectory + "/replays";
        const std::string soFar = dir + "/so-far.swayreplay";
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        std::string error;
        if (!SaveReplay(g_recorder.Recording(), g_recorder.Frames(), GameStateHash(*g_game->engine), "unfinished",
                        soFar, error)) {
            g_game->engine->log.Write("replay: " + error);
            return "";
        }
        kept.open(soFar, std::ios::binary);
    }
    std::ostringstream text;
    text << kept.rdbuf();
    g_replayText = text.str();
    return g_replayText.c_str();
}

// Starts a new measure of the sound's level (the page state's audio peak and rms).
extern "C" EMSCRIPTEN_KEEPALIVE void swaystack_audio_mark() {
    if (g_sound) g_sound->Feed().Mark();
}

int main() {
    GameOptions& options = g_options;
    // The device log and analytics lines go to the page's memory (and the
    // console); only the settings need to outlive the visit.
    options.dataDirectory = WebBoard::kPageDataDirectory;
    options.scenePath = "/scenes/SampleScene.json";
    options.level = web_query_int("level", 0);
    options.seed = static_cast<uint64_t>(web_query_int("seed", 0));
    options.logToStderr = true;
    options.headlessAds = false;
    g_autopilot = web_query_int("autopilot", 0) != 0;
    g_fixedStep = web_query_int("fixedstep", 0) != 0;
    g_muted = web_query_int("mute", 0) != 0;
    const int daily = web_query_int("daily", 0) != 0 ? static_cast<int>(DailyDate::TodayUtc()) : 0;
    // ?daily=1 opens on today's daily track; ?ghosts=0 hides the ghosts for the visit.
    SetUpDailyLaunch(options, daily, web_query_int("ghosts", 1) == 0);
    // A level run plays for the leaderboard set for the page, at the player's level.
    if (daily == 0) {
        int level = 1;
        {
            StoredSettings page(std::string(WebBoard::kPageDataDirectory) + "/settings.db");
            if (options.level > 0) page.Write(StoredKeys::CurrentLevel, options.level);
            level = page.Read(StoredKeys::CurrentLevel, 1);
        }
        if (WebBoard::Begin(level)) return 0;
    }
    return StartGame(nullptr, "", "");
}

// The page's script has asked the board for this visit's token: runId empty
// when none came (the game plays as it always does).
extern "C" EMSCRIPTEN_KEEPALIVE void swaystack_board_started(double seed, const char* runId, const char* server,
                                                            const char* player) {
    if (g_game) return;
    BoardToken token;
    token.runId = runId ? runId : "";
    token.seed = seed >= 1 ? static_cast<uint64_t>(seed) : 0;
    if (token.runId.empty() || token.seed == 0) {
        StartGame(nullptr, "", "");
        return;
    }
    // A board run starts from a fresh store at the player's level, on the board's seed, with the
    // player's own switches (sound, music, haptics).
    StoredSettings page(std::string(WebBoard::kPageDataDirectory) + "/settings.db");
    g_options.level = page.Read(StoredKeys::CurrentLevel, 1);
    static std::map<std::string, int> switches;
    switches = BoardRunSwitches(page);
    g_options.storedValues = &switches;
    g_options.dataDirectory = WebBoard::kRunDataDirectory;
    g_options.seed = token.seed;
    StartGame(&token, server ? server : "", player ? player : "");
}

// The leaderboard's news from the page's script, for the line along the top of the screen.
extern "C" EMSCRIPTEN_KEEPALIVE void swaystack_board_news(const char* news) { g_board.SetNews(news ? news : ""); }

namespace {
int StartGame(const BoardToken* token, const std::string& server, const std::string& player) {
    const GameOptions& options = g_options;
    const bool autopilot = g_autopilot;
    std::vector<std::string> errors;
    g_game = CreateGame(options, errors, std::make_unique<VibrationHaptics>());
    if (!g_game) {
        std::string text;
        for (const auto& e : errors) text += e + "\n";
        web_show_error(text.c_str());
        return 2;
    }
    std::string recordError;
    if (!g_recorder.Begin(*g_game, "", recordError)) {
        // The game plays on; only the export of its runs is missing.
        std::fprintf(stderr, "swaystack: %s\n", recordError.c_str());
    } else {
        g_keeper = std::make_unique<RunKeeper>(g_recorder, g_game->engine->dataDirectory);
    }
    if (token && g_keeper) g_board.Play(g_recorder, server, player, *token);
    g_sound = std::make_unique<WebGameSound>(*g_game->engine, g_muted);
    g_front = std::make_unique<WebFrontEnd>(
        *g_game->engine,
        [autopilot](Engine& e, float dt) {
            if (autopilot) g_pilot.BeforeFrame(e);
            if (g_recorder.Active()) g_recorder.BeforeFrame(e, dt);
            g_sound->Sync();
        },
        [](Engine& e) {
            if (!g_recorder.Active()) return;
            g_recorder.AfterFrame(e);
            if (g_keeper) g_keeper->AfterFrame(e);
            g_board.AfterFrame(e);
        });
    g_front->SetHoldListener([](bool held) { g_sound->SetPaused(held); });
    g_front->SetFixedStep(g_fixedStep);
    g_front->SetStatusLine(&g_board.StatusLine());
    std::string error;
    if (!g_front->Start(error)) {
        web_show_error(error.c_str());
        return 4;
    }
    web_ready();
    return 0;
}
}  // namespace
