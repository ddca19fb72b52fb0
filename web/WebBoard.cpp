#include "web/WebBoard.h"

#include <emscripten/emscripten.h>

#include <utility>

#include <nlohmann/json.hpp>

#include "app/Replay.h"
#include "level/StoredKeys.h"
#include "platform/Engine.h"
#include "platform/Settings.h"

namespace {

// 1 when the page plays for a board (the script then calls swaystack_board_started).
EM_JS(int, web_board_begin, (int level, int version), {
    return Module.board ? Module.board.begin(level, version) : 0;
});

// 1 when the script keeps the run (in the browser's storage, or in memory when that fails).
EM_JS(int, web_board_submit, (const char* json), {
    return Module.board ? Module.board.submit(UTF8ToString(json)) : 0;
});

// A new visit of the page, for the next run's token.
EM_JS(void, web_board_next_run, (), {
    if (Module.board) Module.board.nextRun();
});

}  // namespace

bool WebBoard::Begin(int level) { return web_board_begin(level, SimulationVersion()) != 0; }

void WebBoard::Play(const ReplayRecorder& recorder, std::string server, std::string player, BoardToken token) {
    _player = std::move(player);
    _watch = std::make_unique<BoardRunWatch>(
        recorder,
        [](const BoardSubmission& s, std::string& error) {
            const nlohmann::json j{{"server", s.server}, {"runId", s.runId}, {"replay", s.replay},
                                   {"score", s.score},   {"boxes", s.boxes}, {"height", s.height}};
            if (web_board_submit(j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str())) return true;
            error = "the page's script did not take the run";
            return false;
        },
        std::move(server), std::move(token));
    Compose();
}

void WebBoard::AfterFrame(Engine& e) {
    if (!_watch || _leaving) return;
    _watch->AfterFrame(e);
    if (_watch->Sent() != _sent) {
        _sent = _watch->Sent();
        Compose();
    }
    if (_sceneLoads < 0) _sceneLoads = e.SceneLoads();
    if (e.SceneLoads() == _sceneLoads) return;
    // The next try: a won run moves the player's own level on, and the next
    // run starts fresh on a token of its own.
    _leaving = true;
    const int reached = e.settings->Read(StoredKeys::CurrentLevel, 1);
    {
        StoredSettings page(std::string(kPageDataDirectory) + "/settings.db", &e.log);
        if (reached > page.Read(StoredKeys::CurrentLevel, 1)) page.Write(StoredKeys::CurrentLevel, reached);
    }
    web_board_next_run();
}

void WebBoard::SetNews(std::string news) {
    _news = std::move(news);
    Compose();
}

void WebBoard::Compose() {
    if (!_news.empty()) _line = _news;
    else if (_watch && !_sent) _line = "leaderboard: playing for " + _player;
    else _line.clear();
}
