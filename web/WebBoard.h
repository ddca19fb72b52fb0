// WebBoard: the page playing for the leaderboard, the game's side of the
// page's script web/board.js (which keeps the setting, asks for tokens, and
// sends runs with the browser's fetch, never holding up a frame).
//
// A page set to play for a board (see web/board.js for the address's
// ?server=URL&player=NAME) asks for a token before its game starts, as the
// desktop window does before it opens; the game then plays the board's seed
// from a fresh store at the player's level, held in memory for the visit (the
// player's own progress in the browser's storage stays as it is, but for the
// level, which a won run moves on). When the run's figures are final the
// watch (app/BoardRunWatch.h) hands its replay to the script, which keeps it
// in the browser's storage until the board has taken it. When the scene
// reloads for the next try, the page starts a new visit with a new token, so
// every run of a sitting is a fresh start the verifiers take, each on a seed
// of the board's choosing.
//
// The line along the top of the screen: "leaderboard: playing for NAME", then
// the script's news ("leaderboard: rank 3", "leaderboard: waiting to send ...").
#pragma once

#include <memory>
#include <string>

#include "app/BoardClient.h"
#include "app/BoardRunWatch.h"

class Engine;
class ReplayRecorder;

class WebBoard {
public:
    // The page's own store, where the player's progress is kept, and the
    // data directory of a board run's fresh one.
    static constexpr const char* kPageDataDirectory = "/swaystack";
    static constexpr const char* kRunDataDirectory = "/swaystack-board";

    // Asks the page's script for a run's token at `level`. True when the page
    // plays for a board: the game then starts when the script calls back
    // (swaystack_board_started), with a token or without one. False: no board
    // is set, start the game now.
    static bool Begin(int level);

    // The run plays for the board with this token (from the recorder's start).
    void Play(const ReplayRecorder& recorder, std::string server, std::string player, BoardToken token);
    // After every engine frame (after the recorder's).
    void AfterFrame(Engine& e);
    // The script's latest news about the board.
    void SetNews(std::string news);
    const std::string& StatusLine() const { return _line; }
    bool Playing() const { return _watch != nullptr; }

private:
    void Compose();

    std::unique_ptr<BoardRunWatch> _watch;
    std::string _player, _news, _line;
    int _sceneLoads = -1;
    bool _sent = false, _leaving = false;
};
