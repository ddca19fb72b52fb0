/*
 * Runs a single fetch on a thread that the constructor starts: the board's ghosts are decoded one
 * by one, named, and offered together as one set. Fetch works on locals and publishes its results
 * under _mutex at the very end, which is when Wait, Problem and Offered can see them.
 */
#include "app/BoardGhostFetch.h"

#include <chrono>
#include <memory>

#include "app/BoardClient.h"
#include "app/GhostExport.h"
#include "daily/DailyDate.h"
#include "ghost/RemoteGhosts.h"

BoardGhostFetch::BoardGhostFetch(std::string server, std::string player, int day)
    : _server(std::move(server)), _player(std::move(player)), _day(day) {
    // Cleared before the thread exists, so this cannot wipe the ghosts the new fetch offers.
    RemoteGhosts::Clear();
    _thread = std::thread([this] { Fetch(); });
}

BoardGhostFetch::~BoardGhostFetch() {
    // A fetch in flight ends within the client's timeout.
    if (_thread.joinable()) _thread.join();
}

void BoardGhostFetch::Fetch() {
    std::vector<BoardGhost> got;
    std::string error;
    BoardClient board(_server, 3000);
    auto set = std::make_shared<RemoteGhostSet>();
    set->day = _day;
    std::vector<std::string> offered;
    std::string problem;
    if (!board.DailyGhosts(DailyDate::Text(_day), _player, got, error)) problem = error;
    else if (!error.empty()) problem = error;  // one entry was malformed; the others still show
    for (const BoardGhost& g : got) {
        GhostTrack t;
        std::string why;
        if (!DecodeGhost(g.file, t, why)) {
            problem = "the ghost of " + g.player + "'s run: " + why;
            continue;
        }
        t.name = g.role == "best" ? RemoteGhosts::kDaysBest : GhostName(g.player);
        offered.push_back(t.name);
        set->tracks.push_back(std::move(t));
    }
    // Offered before _finished is set: once Wait returns true, the set has already been handed
    // over.
    if (!set->tracks.empty()) RemoteGhosts::Offer(std::move(set));
    std::lock_guard<std::mutex> lock(_mutex);
    _finished = true;
    _problem = problem;
    _offered = std::move(offered);
    _done.notify_all();
}

bool BoardGhostFetch::Wait(int ms) {
    std::unique_lock<std::mutex> lock(_mutex);
    // The predicate covers a fetch that ended before Wait was called, whose notification has
    // already passed.
    return _done.wait_for(lock, std::chrono::milliseconds(ms), [this] { return _finished; });
}

std::string BoardGhostFetch::Problem() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _problem;
}

std::vector<std::string> BoardGhostFetch::Offered() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _offered;
}
