// BoardRunWatch: the window's or the page's run for the leaderboard. The
// session starts from a fresh store on the seed the board gave; the watch
// follows its first run with the same figures the headless summary takes (the
// verifiers compute them again from the replay) and, once they are final (as
// the headless game ends its run), or when the scene reloads or the game
// closes after the run ended, hands the replay of the session up to then to
// its sender (the window's outbox, the page's storage). A later run of the
// same game would start from what the first one left, which the verifiers do
// not take: the window and the page give every run a fresh game of its own
// (and a watch of its own) on a token of its own.
#pragma once

#include <functional>
#include <string>

#include "app/BoardClient.h"

class Engine;
class ReplayRecorder;

class BoardRunWatch {
public:
    // Keeps the run for sending; false with a message when it cannot.
    using Sender = std::function<bool(const BoardSubmission&, std::string& error)>;
    BoardRunWatch(const ReplayRecorder& recorder, Sender send, std::string server, BoardToken token);
    // After every engine frame (after the recorder's).
    void AfterFrame(Engine& e);
    // When the game closes.
    void Close(Engine& e);
    bool Sent() const { return _sent; }

private:
    void Hand(Engine& e);

    const ReplayRecorder& _recorder;
    Sender _send;
    std::string _server;
    BoardToken _token;
    int _sceneLoads = -1;
    bool _finished = false, _over = false, _sent = false;
    double _endsAt = -1;
    float _score = 0;
    int _boxes = 0, _height = 0;
};
