#include "app/BoardRunWatch.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/GameStateHash.h"
#include "app/ReplayRecorder.h"
#include "level/Global.h"
#include "platform/Engine.h"
#include "runner/PlayerController.h"
#include "tower/TowerController.h"

namespace {
bool Active(const Ref<SceneObject>& o) { return o && o->ActiveInHierarchy(); }
}  // namespace

BoardRunWatch::BoardRunWatch(const ReplayRecorder& recorder, Sender send, std::string server, BoardToken token)
    : _recorder(recorder), _send(std::move(send)), _server(std::move(server)), _token(std::move(token)) {}

void BoardRunWatch::AfterFrame(Engine& e) {
    if (_sent) return;
    if (_sceneLoads < 0) _sceneLoads = e.SceneLoads();
    if (e.SceneLoads() != _sceneLoads) {
        // This frame reloaded the scene: the first run is over.
        Hand(e);
        return;
    }
    Global* global = Global::Main();
    if (!global) return;
    auto* pc = global->Player ? global->Player->Get<PlayerController>() : nullptr;
    auto* tower = global->OurTower ? global->OurTower->Get<TowerController>() : nullptr;
    _height = pc ? pc->MaxHeighReached : 0;
    _score = Global::CurrentScore;
    if (!_finished && !_over) {
        if (Active(global->EndGameCanvas)) {
            _finished = true;
            _boxes = tower ? tower->NumberOfBox() : 0;
        } else if (Active(global->GameOverCanvas)) {
            _over = true;
            _endsAt = e.time.realTime;
        }
    }
    // The run's figures are final as the headless game's are: a second after a game over, or after a won
    // level's result panel has counted up. Then it goes, while the result is still on the screen.
    if (_finished && _endsAt < 0 && pc && !pc->IsLevelEnded() && pc->Zspeed == 0.0f)
        _endsAt = e.time.realTime + 3.5 + _boxes * 0.05;
    if (_endsAt >= 0 && e.time.realTime >= _endsAt + 1.0) Hand(e);
}

void BoardRunWatch::Close(Engine& e) {
    // A run left before its end is not a run for the board.
    if (!_sent && (_finished || _over)) Hand(e);
}

void BoardRunWatch::Hand(Engine& e) {
    _sent = true;
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "swaystack-board-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        e.log.Write("leaderboard: no temporary folder for the run's replay");
        return;
    }
    const std::string path = pattern + "/run.swayreplay";
    std::string error;
    BoardSubmission s;
    if (SaveReplay(_recorder.Recording(), _recorder.Frames(), GameStateHash(e),
                   _finished ? "finish" : _over ? "game over" : "unfinished", path, error)) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        s.replay = text.str();
    }
    std::error_code ec;
    fs::remove_all(pattern, ec);
    if (s.replay.empty()) {
        e.log.Write("leaderboard: the run's replay could not be kept" + (error.empty() ? "" : ": " + error));
        return;
    }
    s.server = _server;
    s.runId = _token.runId;
    s.score = _score;
    s.boxes = _boxes;
    s.height = _height;
    if (!_send(s, error)) e.log.Write("leaderboard: " + error);
}
