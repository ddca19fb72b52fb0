#include "app/WindowedGame.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "app/Autopilot.h"
#include "app/DailyLaunch.h"
#include "app/HumanPilot.h"
#include "app/ExitCode.h"
#include "app/RandomPilot.h"
#include "app/GameSetup.h"
#include "app/GameSound.h"
#include "app/GameStateHash.h"
#include "app/Replay.h"
#include "app/ReplayPlayer.h"
#include "app/ReplayRecorder.h"
#include "app/BoardClient.h"
#include "app/BoardGhostFetch.h"
#include "app/DailyBoardSession.h"
#include "daily/DailyDate.h"
#include "app/BoardOutbox.h"
#include "app/BoardRunWatch.h"
#include "app/BoardSetting.h"
#include "app/RunKeeper.h"
#include "level/Global.h"
#include "platform/Engine.h"
#include "platform/Settings.h"

#ifdef SWAYSTACK_HAS_WINDOW
#include "panel/TuningPanel.h"
#include "render/ControllerHaptics.h"
#include "render/Window.h"
#endif

#ifdef SWAYSTACK_HAS_WINDOW
namespace {
std::string MakeScratch(const char* stem) {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
    return mkdtemp(pattern.data()) ? pattern : std::string();
}

struct RemoveScratch {
    std::string dir;
    ~RemoveScratch() {
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
};

// Plays a replay in the window at a chosen speed, frame for frame as recorded.
class WindowPlayback {
public:
    WindowPlayback(const Replay& r, const std::string& name) : _replay(r), _player(r), _name(name) {}
    ReplayPlayer& Player() { return _player; }

    void Step(Engine& e, float realDt) {
        _clock += realDt * kSpeeds[_speed];
        // Never more than a few frames' worth behind: a slow machine plays slower, not in jumps.
        _clock = std::min(_clock, 0.25);
        int ran = 0;
        while (!_player.Done() && ran < 64) {
            const float dt = _replay.frames[_player.Played()].dt;
            if (_clock < dt) break;
            _clock -= dt;
            _player.ApplyNext(e);
            e.Frame(dt);
            _player.CheckAfterFrame(e);
            ++ran;
        }
        if (_player.Done() && !_ended) {
            _ended = true;
            _matched = _replay.ended && GameStateHash(e) == _replay.finalHash;
        }
    }

    void Key(const std::string& key) {
        if (key == "Right" || key == "Up" || key == "=" || key == "Keypad +") _speed = std::min(_speed + 1, 4);
        else if (key == "Left" || key == "Down" || key == "-" || key == "Keypad -") _speed = std::max(_speed - 1, 0);
    }

    std::string Status() const {
        char buf[200];
        const char* end = !_ended ? "" : !_replay.ended ? "  -  end (no recorded final state)"
                                     : _matched       ? "  -  end, the same final state"
                                                      : "  -  end, a DIFFERENT final state";
        std::snprintf(buf, sizeof buf, "Replay %s  %zu/%zu  x%g  (Esc pause, arrows speed)%s", _name.c_str(),
                      _player.Played(), _player.Total(), kSpeeds[_speed], end);
        return buf;
    }

private:
    static constexpr double kSpeeds[5] = {0.25, 0.5, 1, 2, 4};
    const Replay& _replay;
    ReplayPlayer _player;
    std::string _name;
    double _clock = 0;
    int _speed = 2;
    bool _ended = false, _matched = false;
};

int PlayReplayInWindow(const WindowedOptions& options) {
    Replay replay;
    std::string error;
    const std::string scenePath = options.scenePath.empty() ? DefaultScenePath() : options.scenePath;
    if (!LoadReplay(options.replayPath, replay, error) ||
        !CheckReplayFits(replay, options.replayPath, scenePath, error)) {
        std::fprintf(stderr, "swaystack: %s\n", error.c_str());
        return kExitReplayRefused;
    }
    // A replay never touches the player's own progress.
    RemoveScratch cleanup{MakeScratch("swaystack-replay")};
    GameOptions g;
    g.dataDirectory = cleanup.dir;
    g.scenePath = scenePath;
    g.logToStderr = true;
    ApplyReplayHeader(replay, g);
    std::vector<std::string> errors;
    std::unique_ptr<Game> game = CreateGame(g, errors, std::make_unique<ControllerHaptics>());
    if (!game) {
        for (const auto& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
        return kExitBadInput;
    }
    GameSound sound(*game->engine, options.mute);
    WindowPlayback playback(replay, std::filesystem::path(options.replayPath).filename().string());
    playback.Player().Begin(*game);
    WindowOptions w;
    w.width = static_cast<int>(replay.screen.x);
    w.height = static_cast<int>(replay.screen.y);
    w.screenshotPath = options.screenshotPath;
    w.frames = options.frames;
    w.realFrameTimes = true;
    w.playback = [&](Engine& e, float dt) {
        sound.Sync();
        playback.Step(e, dt);
    };
    w.onKey = [&](const std::string& key) { playback.Key(key); };
    w.onHold = [&](bool held) { sound.SetPaused(held); };
    w.status = [&] { return playback.Status(); };
    return RunWindowed(*game->engine, w, nullptr);
}
}  // namespace
#endif

int WindowedMain(const WindowedOptions& options) {
#ifdef SWAYSTACK_HAS_WINDOW
    if (!options.replayPath.empty()) return PlayReplayInWindow(options);
    GameOptions g;
    g.dataDirectory = options.dataDirectory;
    // A screenshot run never touches the player's saved progress unless asked to.
    RemoveScratch cleanup;
    if (!options.screenshotPath.empty() && g.dataDirectory.empty()) cleanup.dir = g.dataDirectory = MakeScratch("swaystack-shot");
    g.scenePath = options.scenePath;
    g.seed = options.seed;
    g.level = options.level;
    g.logToStderr = true;
    // In a screenshot run nobody is there to close an interstitial.
    g.headlessAds = !options.screenshotPath.empty();
    // The leaderboard: given on the command line (and kept for later starts), or kept from before.
    const std::string playerDir = options.dataDirectory.empty() ? DefaultDataDirectory() : options.dataDirectory;
    BoardSetting board;
    if (options.screenshotPath.empty()) {
        std::string error;
        if (!options.server.empty()) {
            board = {options.server, options.player};
            if (!SaveBoardSetting(playerDir, board, error)) std::fprintf(stderr, "swaystack: %s\n", error.c_str());
        } else {
            board = LoadBoardSetting(playerDir);
        }
    }
    std::unique_ptr<BoardOutbox> outbox;
    std::unique_ptr<BoardGhostFetch> ghostFetch;
    BoardToken token;
    RemoveScratch boardScratch;
    if (board.Configured()) {
        // Runs that could not go before go now, whatever this session does.
        outbox = std::make_unique<BoardOutbox>(playerDir + "/board-outbox");
        outbox->Start();
        // The token is asked for once, before the window opens, with a short timeout: without it the
        // game plays as it always does.
        std::string error;
        const int level = options.level > 0 ? options.level : 1;
        // A daily run asks for the day's track: the board takes its seed and level from the date.
        const std::string daily = options.dailyDay > 0 ? DailyDate::Text(options.dailyDay) : std::string();
        if (BoardClient(board.server, 2000).Start(board.player, level, SimulationVersion(), token, error, daily)) {
            // A board run starts from a fresh store on the board's seed; the player's own progress stays as it is.
            boardScratch.dir = g.dataDirectory = MakeScratch("swaystack-board");
            g.seed = token.seed;
            g.level = level;
            // On the day's track the player's own best still races along.
            if (options.dailyDay > 0) LendDailyGhost(playerDir, boardScratch.dir, options.dailyDay);
        } else {
            std::fprintf(stderr, "swaystack: %s; playing without the leaderboard\n", error.c_str());
            token = {};
        }
        // The day's best and the run above the player's come while the track plays (never waited for).
        if (options.dailyDay > 0)
            ghostFetch = std::make_unique<BoardGhostFetch>(board.server, board.player, options.dailyDay);
    }
    SetUpDailyLaunch(g, options.dailyDay, options.ghostsHidden);
    std::vector<std::string> errors;
    int failure = kExitBadInput;
    std::unique_ptr<Game> game = CreateGame(g, errors, std::make_unique<ControllerHaptics>(), &failure);
    if (!game) {
        for (const auto& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
        return failure;
    }
    ReplayRecorder recorder;
    std::string error;
    if (!recorder.Begin(*game, options.recordPath, error)) {
        std::fprintf(stderr, "swaystack: %s\n", error.c_str());
        return kExitReplayRefused;
    }
    RunKeeper keeper(recorder, game->engine->dataDirectory);
    std::unique_ptr<BoardRunWatch> boardRun;
    if (!token.runId.empty())
        boardRun = std::make_unique<BoardRunWatch>(
            recorder, [&outbox](const BoardSubmission& s, std::string& why) { return outbox->Add(s, why); },
            board.server, token);
    GameSound sound(*game->engine, options.mute);
    const bool keepRuns = options.screenshotPath.empty();
    WindowOptions w;
    w.width = options.width;
    w.height = options.height;
    w.screenshotPath = options.screenshotPath;
    w.frames = options.frames;
    w.alsoAtFrames = options.alsoAtFrames;
    const PilotKind pilotKind = options.autopilot ? PilotKind::Autopilot : options.pilot;
    w.autopilot = pilotKind != PilotKind::None;
    w.realFrameTimes = !options.recordPath.empty();
    w.afterFrame = [&](Engine& e) {
        recorder.AfterFrame(e);
        if (keepRuns) keeper.AfterFrame(e);
        if (boardRun) boardRun->AfterFrame(e);
    };
    if (outbox) {
        // The board's news along the top of the screen: sending, then the run's rank or why it was refused.
        w.status = [&] {
            const std::string news = outbox->Status();
            if (!news.empty()) return news;
            return boardRun && !boardRun->Sent() ? "leaderboard: playing for " + board.player : std::string();
        };
    }
    w.onHold = [&](bool held) { sound.SetPaused(held); };
    TuningPanel panel(options.scenePath.empty() ? DefaultScenePath() : options.scenePath, options.panel);
    w.tool = &panel;
    Autopilot pilot;
    RandomPilot erratic(game->seed);
    HumanPilot person(game->seed, pilotKind == PilotKind::HumanSlow ? HumanPilot::HumanSlow() : HumanPilot::Human());
    const int rc = RunWindowed(*game->engine, w, [&](Engine& e, float dt) {
        if (pilotKind == PilotKind::Autopilot) pilot.BeforeFrame(e);
        else if (pilotKind == PilotKind::Random) erratic.BeforeFrame(e);
        else if (pilotKind == PilotKind::Human || pilotKind == PilotKind::HumanSlow) person.BeforeFrame(e);
        recorder.BeforeFrame(e, dt);
        sound.Sync();
    });
    Engine& e = *game->engine;
    if (keepRuns) keeper.Close(e);
    if (boardRun) boardRun->Close(e);
    Global* global = Global::Main();
    const bool finished = global && global->EndGameCanvas && global->EndGameCanvas->ActiveInHierarchy();
    const bool over = global && global->GameOverCanvas && global->GameOverCanvas->ActiveInHierarchy();
    recorder.Finish(e, finished ? "finish" : over ? "game over" : "unfinished");
    if (!boardScratch.dir.empty() && options.dailyDay > 0 && keepRuns) {
        // The session's attempts at the day's track count in the player's own standing.
        e.settings->Flush();
        std::string keepError;
        if (!KeepDailySession(*e.settings, boardScratch.dir, playerDir, options.dailyDay, keepError))
            std::fprintf(stderr, "swaystack: %s\n", keepError.c_str());
    }
    if (rc == kExitOk && recorder.StreamFailed()) return kExitReplayRefused;
    return rc;
#else
    (void)options;
    std::fprintf(stderr,
                 "swaystack: this build has no window; run `swaystack --headless --autopilot` to play headless\n");
    return kExitNoDisplay;
#endif
}
