// BoardGhostFetch: fetches the day's ghosts from the leaderboard (the day's
// best and the run just above the player's) on a thread of its own as a daily
// track starts, and offers them to the game (RemoteGhosts) once they came:
// play never waits on it. A board that is down or slow costs nothing but the
// ghosts; the file checks (format, simulation, track) are the game's own.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class BoardGhostFetch {
public:
    // day: the daily track's day (days since 1970-01-01).
    BoardGhostFetch(std::string server, std::string player, int day);
    ~BoardGhostFetch();
    BoardGhostFetch(const BoardGhostFetch&) = delete;
    BoardGhostFetch& operator=(const BoardGhostFetch&) = delete;

    // Waits up to `ms` for the fetch to end; true when it did (the headless
    // game waits, so that what its summary shows does not hang on timing).
    bool Wait(int ms);
    // Why no ghost or fewer came (empty when all was well or not yet done).
    std::string Problem() const;
    // The names of the ghosts offered (as they are labelled).
    std::vector<std::string> Offered() const;

private:
    void Fetch();

    std::string _server, _player;
    int _day;
    mutable std::mutex _mutex;
    std::condition_variable _done;
    bool _finished = false;
    std::string _problem;
    std::vector<std::string> _offered;
    std::thread _thread;
};
