// BoardOutbox: finished runs waiting to go to the leaderboard, one file each
// in a folder of the data directory, sent by a thread of its own so that play
// never waits on the network. A run is in the folder before Add returns (a
// crash of the game does not lose it); it leaves the folder only once the
// board has taken it (or refused it for good). One that cannot be sent stays
// and goes at the next try: every few seconds while the game runs, and at its
// next start. A file that is not a run of ours is
// moved aside (kept, never deleted) and the others go on.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "app/BoardClient.h"

class BoardOutbox {
public:
    // folder: created when missing. retryMs: the wait after a failed send.
    explicit BoardOutbox(std::string folder, int retryMs = 5000);
    // Stops the sender (a call in flight ends within the client's timeout).
    ~BoardOutbox();
    BoardOutbox(const BoardOutbox&) = delete;
    BoardOutbox& operator=(const BoardOutbox&) = delete;

    // Writes the run to the folder (whole, or not at all) and wakes the sender.
    bool Add(const BoardSubmission& s, std::string& error);
    // Starts sending what the folder holds, older runs included.
    void Start();
    // The latest news for the screen: "" before any, then "leaderboard: sending",
    // "leaderboard: rank 3", "leaderboard: rejected (why)", "leaderboard: waiting to send (why)".
    std::string Status() const;
    // Runs in the folder that have not gone yet.
    size_t Pending() const;

private:
    void Send();
    // One pass over the folder; false when a run could not be sent.
    bool SendAll();
    void SetStatus(const std::string& s);

    std::string _folder;
    int _retryMs;
    mutable std::mutex _mutex;
    std::condition_variable _wake;
    bool _stop = false, _kicked = false;
    std::string _status;
    std::thread _thread;
};
