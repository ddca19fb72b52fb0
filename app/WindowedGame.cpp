#include "app/WindowedGame.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "app/Autopilot.h"
#include "app/ContinuePilot.h"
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
#include "level/StoredKeys.h"
#include "platform/Engine.h"
#include "platform/Settings.h"

#ifdef SWAYSTACK_HAS_WINDOW
#include "panel/TuningPanel.h"
#include "render/ControllerHaptics.h"
#include "render/Window.h"
#endif

#ifdef SWAYSTACK_HAS_WINDOW
namespace {
// mkdtemp replaces the X's in place, so on success the pattern itself holds the new directory's
// name. On failure the result is empty, which RemoveScratch takes as nothing to delete.
std::string MakeScratch(const char* stem) {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
    return mkdtemp(pattern.data()) ? pattern : std::string();
}

// Declare it before the game that uses the directory: locals are destroyed in reverse order, so
// the game is gone before its files are. The error_code overload keeps a failed removal from
// throwing out of the destructor.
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
    // Keeps a reference to the replay, not a copy, so the replay must outlive this object.
    WindowPlayback(const Replay& r, const std::string& name) : _replay(r), _player(r), _name(name) {}
    ReplayPlayer& Player() { return _player; }

    // Adds scaled real time to a clock and pays for recorded frames out of it, each at its
    // recorded length. At x2 a real frame of 0.02 s adds 0.04; with recorded frames of 0.015 two
    // of them run and 0.01 stays for the next call.
    void Step(Engine& e, float realDt) {
        _clock += realDt * kSpeeds[_speed];
        // Never more than a few frames' worth behind: a slow machine plays slower, not in jumps.
        _clock = std::min(_clock, 0.25);
        int ran = 0;
        // The cap of 64 bounds the work of one call, since a recorded frame of zero length takes
        // nothing off the clock.
        while (!_player.Done() && ran < 64) {
            const float dt = _replay.frames[_player.Played()].dt;
            if (_clock < dt) break;
            _clock -= dt;
            _player.ApplyNext(e);
            e.Frame(dt);
            _player.CheckAfterFrame(e);
            ++ran;
        }
        // Judged once, in the step that reaches the end. With no recorded final state _matched
        // stays false, so Status has to test _replay.ended before it.
        if (_player.Done() && !_ended) {
            _ended = true;
            _matched = _replay.ended && GameStateHash(e) == _replay.finalHash;
        }
    }

    void Key(const std::string& key) {
        // The speed is an index into kSpeeds, held within 0 to 4; it starts at 2, which is x1.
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

namespace {
// One game in the window: a board run's fresh store, the game, its recording,
// the kept runs, the board's watch, its sound and its pilots. Members go in
// the reverse order: the game before the folder its store lives in.
struct Play {
    RemoveScratch scratch;
    std::unique_ptr<Game> game;
    ReplayRecorder recorder;
    std::unique_ptr<RunKeeper> keeper;
    std::unique_ptr<BoardRunWatch> boardRun;
    std::unique_ptr<GameSound> sound;
    std::unique_ptr<Autopilot> pilot;
    std::unique_ptr<RandomPilot> erratic;
    std::unique_ptr<HumanPilot> person;
    // The autopilot playing for the board goes on to the next try by itself.
    std::unique_ptr<ContinuePilot> goOn;
    int sceneLoads = 0;
};

// The window's leaderboard: the setting, the outbox, and the token for the next run.
struct WindowBoard {
    BoardSetting setting;
    std::unique_ptr<BoardOutbox> outbox;
    std::unique_ptr<BoardGhostFetch> ghostFetch;
    // Asked for in the background when a run's scene reloads: the next run's fresh game.
    std::future<std::optional<BoardToken>> next;
    int nextLevel = 1;
    std::string problem;  // why the last token did not come, for the screen
};

std::optional<BoardToken> AskForToken(const BoardSetting& board, int level, int dailyDay, int timeoutMs) {
    BoardToken token;
    std::string error;
    // A daily run asks for the day's track: the board takes its seed and level from the date.
    const std::string daily = dailyDay > 0 ? DailyDate::Text(dailyDay) : std::string();
    if (BoardClient(board.server, timeoutMs).Start(board.player, level, SimulationVersion(), token, error, daily))
        return token;
    std::fprintf(stderr, "swaystack: %s; playing without the leaderboard\n", error.c_str());
    return std::nullopt;
}

// A new game with its recording and helpers; null (errors printed, `failure` set) when it cannot start.
// token: a board run, from a fresh store of its own on the board's seed at `g.level`.
std::unique_ptr<Play> StartPlay(GameOptions g, const WindowedOptions& options, const std::string& playerDir,
                                WindowBoard& board, const BoardToken* token, int& failure) {
    auto play = std::make_unique<Play>();
    std::map<std::string, int> switches;
    if (token) {
        // A board run starts from a fresh store on the board's seed, with the player's own switches
        // (sound, music, haptics); the player's own progress stays as it is.
        play->scratch.dir = g.dataDirectory = MakeScratch("swaystack-board");
        g.seed = token->seed;
        {
            StoredSettings own(playerDir + "/settings.db");
            switches = BoardRunSwitches(own);
        }
        g.storedValues = &switches;
        // On the day's track the player's own best still races along.
        if (options.dailyDay > 0) LendDailyGhost(playerDir, play->scratch.dir, options.dailyDay);
    }
    SetUpDailyLaunch(g, options.dailyDay, options.ghostsHidden);
    std::vector<std::string> errors;
    failure = kExitBadInput;
    play->game = CreateGame(g, errors, std::make_unique<ControllerHaptics>(), &failure);
    if (!play->game) {
        for (const auto& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
        return nullptr;
    }
    std::string error;
    if (!play->recorder.Begin(*play->game, options.recordPath, error)) {
        std::fprintf(stderr, "swaystack: %s\n", error.c_str());
        failure = kExitReplayRefused;
        return nullptr;
    }
    play->keeper = std::make_unique<RunKeeper>(play->recorder, play->game->engine->dataDirectory);
    if (token) {
        BoardOutbox* outbox = board.outbox.get();
        play->boardRun = std::make_unique<BoardRunWatch>(
            play->recorder, [outbox](const BoardSubmission& s, std::string& why) { return outbox->Add(s, why); },
            board.setting.server, *token);
    }
    play->sound = std::make_unique<GameSound>(*play->game->engine, options.mute);
    const uint64_t seed = play->game->seed;
    const PilotKind kind = options.autopilot ? PilotKind::Autopilot : options.pilot;
    play->pilot = std::make_unique<Autopilot>();
    play->erratic = std::make_unique<RandomPilot>(seed);
    play->person = std::make_unique<HumanPilot>(
        seed, kind == PilotKind::HumanSlow ? HumanPilot::HumanSlow() : HumanPilot::Human());
    if (kind == PilotKind::Autopilot && board.outbox) play->goOn = std::make_unique<ContinuePilot>();
    play->sceneLoads = play->game->engine->SceneLoads();
    return play;
}

// The end of a game: its last run kept, a board run's replay handed on if it ended, the recording closed,
// and a daily board session's attempts added to the player's own standing.
void EndPlay(Play& play, const WindowedOptions& options, const std::string& playerDir, bool keepRuns) {
    Engine& e = *play.game->engine;
    if (keepRuns) play.keeper->Close(e);
    if (play.boardRun) play.boardRun->Close(e);
    Global* global = Global::Main();
    const bool finished = global && global->EndGameCanvas && global->EndGameCanvas->ActiveInHierarchy();
    const bool over = global && global->GameOverCanvas && global->GameOverCanvas->ActiveInHierarchy();
    play.recorder.Finish(e, finished ? "finish" : over ? "game over" : "unfinished");
    if (!play.scratch.dir.empty() && options.dailyDay > 0 && keepRuns) {
        // The session's attempts at the day's track count in the player's own standing.
        e.settings->Flush();
        std::string keepError;
        if (!KeepDailySession(*e.settings, play.scratch.dir, playerDir, options.dailyDay, keepError))
            std::fprintf(stderr, "swaystack: %s\n", keepError.c_str());
    }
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
    WindowBoard board;
    if (options.screenshotPath.empty()) {
        std::string error;
        if (!options.server.empty()) {
            board.setting = {options.server, options.player};
            if (!SaveBoardSetting(playerDir, board.setting, error))
                std::fprintf(stderr, "swaystack: %s\n", error.c_str());
        } else {
            board.setting = LoadBoardSetting(playerDir);
        }
    }
    std::optional<BoardToken> token;
    if (board.setting.Configured()) {
        // Runs that could not go before go now, whatever this session does.
        board.outbox = std::make_unique<BoardOutbox>(playerDir + "/board-outbox");
        board.outbox->Start();
        // The first token is asked for before the window opens, with a short timeout: without it the
        // game plays as it always does.
        g.level = options.level > 0 ? options.level : 1;
        token = AskForToken(board.setting, g.level, options.dailyDay, 2000);
        // The day's best and the run above the player's come while the track plays (never waited for).
        if (options.dailyDay > 0)
            board.ghostFetch = std::make_unique<BoardGhostFetch>(board.setting.server, board.setting.player,
                                                                 options.dailyDay);
    }
    int failure = kExitBadInput;
    std::unique_ptr<Play> play = StartPlay(g, options, playerDir, board, token ? &*token : nullptr, failure);
    if (!play) return failure;
    const bool keepRuns = options.screenshotPath.empty();
    // Every run for the board is a game of its own, from a fresh store on a token of its own, as the
    // verifiers play it; a session recorded to a file stays one game.
    const bool freshRuns = board.outbox && options.recordPath.empty();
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
        play->recorder.AfterFrame(e);
        if (keepRuns) play->keeper->AfterFrame(e);
        if (play->boardRun) play->boardRun->AfterFrame(e);
        if (freshRuns && e.SceneLoads() != play->sceneLoads && !board.next.valid()) {
            // The next try: its token is asked for in the background at the level this game reached.
            play->sceneLoads = e.SceneLoads();
            board.nextLevel = e.settings->Read(StoredKeys::CurrentLevel, 1);
            board.next = std::async(std::launch::async, AskForToken, board.setting, board.nextLevel,
                                    options.dailyDay, 2000);
        }
    };
    w.switchGame = [&] {
        if (!board.next.valid() || board.next.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            return false;
        std::optional<BoardToken> next = board.next.get();
        // Without a token this game plays on, unranked, and the next try asks again.
        board.problem = next ? "" : "leaderboard: no token for this run (the board did not answer)";
        if (!next) {
            // The pilots start afresh on the new try in the same game.
            play->pilot = std::make_unique<Autopilot>();
            if (play->goOn) play->goOn = std::make_unique<ContinuePilot>();
            return false;
        }
        token = std::move(next);
        return true;
    };
    w.nextGame = [&]() -> Engine& {
        EndPlay(*play, options, playerDir, keepRuns);
        play.reset();
        GameOptions n = g;
        n.level = board.nextLevel;
        int failed = kExitBadInput;
        play = StartPlay(n, options, playerDir, board, &*token, failed);
        // A fresh game that cannot start (a full disk, say) plays on without the board.
        if (!play) play = StartPlay(g, options, playerDir, board, nullptr, failed);
        if (!play) {
            std::fprintf(stderr, "swaystack: the next game could not start\n");
            std::exit(failed);
        }
        return *play->game->engine;
    };
    if (board.outbox) {
        // The board's news along the top of the screen: sending, then the run's rank or why it was refused.
        w.status = [&] {
            const std::string news = board.outbox->Status();
            if (!news.empty()) return news;
            if (!board.problem.empty()) return board.problem;
            return play->boardRun && !play->boardRun->Sent() ? "leaderboard: playing for " + board.setting.player
                                                              : std::string();
        };
    }
    w.onHold = [&](bool held) { play->sound->SetPaused(held); };
    TuningPanel panel(options.scenePath.empty() ? DefaultScenePath() : options.scenePath, options.panel);
    w.tool = &panel;
    const int rc = RunWindowed(*play->game->engine, w, [&](Engine& e, float dt) {
        if (pilotKind == PilotKind::Autopilot) play->pilot->BeforeFrame(e);
        if (play->goOn) play->goOn->BeforeFrame(e);
        else if (pilotKind == PilotKind::Random) play->erratic->BeforeFrame(e);
        else if (pilotKind == PilotKind::Human || pilotKind == PilotKind::HumanSlow) play->person->BeforeFrame(e);
        play->recorder.BeforeFrame(e, dt);
        play->sound->Sync();
    });
    EndPlay(*play, options, playerDir, keepRuns);
    if (rc == kExitOk && play->recorder.StreamFailed()) return kExitReplayRefused;
    return rc;
#else
    (void)options;
    std::fprintf(stderr,
                 "swaystack: this build has no window; run `swaystack --headless --autopilot` to play headless\n");
    return kExitNoDisplay;
#endif
}
