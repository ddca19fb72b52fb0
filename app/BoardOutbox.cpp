/*
 * Keeps finished runs as files in a folder and sends them to the leaderboard from a thread of its
 * own, so that a run outlasts a program exit or a board that is down. Add writes a file and wakes
 * the sender. Send repeats SendAll, which goes through the folder, and then sleeps until the next
 * Add or, if something was left over, for the retry time at most. _mutex guards _stop, _kicked and
 * _status but not the files, which rely on renaming instead. Add works before Start too, since the
 * first pass reads whatever the folder holds.
 */
#include "app/BoardOutbox.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/BoardClient.h"

namespace fs = std::filesystem;

namespace {
constexpr const char* kExtension = ".boardrun";

// The id becomes a file name here and part of the request path in BoardClient, so only 1 to 64
// ASCII letters and digits pass: a slash or a dot could lead either one elsewhere.
bool IsRunId(const std::string& s) {
    if (s.empty() || s.size() > 64) return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
}

bool Read(const fs::path& p, BoardSubmission& s, std::string& why) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const nlohmann::json j = nlohmann::json::parse(text.str(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        why = "not JSON";
        return false;
    }
    // at() throws on a missing key and get() on a wrong type. Caught here, a spoiled file yields a
    // reason; uncaught, it would end the program from the sender thread.
    try {
        s.server = j.at("server").get<std::string>();
        s.runId = j.at("runId").get<std::string>();
        s.replay = j.at("replay").get<std::string>();
        s.score = j.at("score").get<double>();
        s.boxes = j.at("boxes").get<int>();
        s.height = j.at("height").get<int>();
    } catch (const nlohmann::json::exception& e) {
        why = e.what();
        return false;
    }
    if (!IsRunId(s.runId)) {
        why = "the run id is not one the board gives";
        return false;
    }
    return true;
}
}  // namespace

BoardOutbox::BoardOutbox(std::string folder, int retryMs) : _folder(std::move(folder)), _retryMs(retryMs) {}

BoardOutbox::~BoardOutbox() {
    {
        // Set under the mutex so that the sender cannot find _stop false and then miss the wake-up
        // just before it sleeps. The join still waits for a request in flight.
        std::lock_guard lock(_mutex);
        _stop = true;
    }
    _wake.notify_all();
    if (_thread.joinable()) _thread.join();
}

bool BoardOutbox::Add(const BoardSubmission& s, std::string& error) {
    if (!IsRunId(s.runId)) {
        error = "the run id \"" + s.runId + "\" is not one the board gives";
        return false;
    }
    std::error_code ec;
    // The result is not looked at: a folder that could not be made shows up as a failed write
    // below.
    fs::create_directories(_folder, ec);
    // Both names come from the run id, so adding the same run again replaces its file. Pending and
    // SendAll pass over ".part" because they look for kExtension.
    const fs::path final = fs::path(_folder) / (s.runId + kExtension);
    const fs::path part = fs::path(_folder) / (s.runId + ".part");
    const nlohmann::json j{{"server", s.server}, {"runId", s.runId}, {"replay", s.replay},
                           {"score", s.score},   {"boxes", s.boxes}, {"height", s.height}};
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        // Bytes that are not valid UTF-8 are replaced; by default dump would throw on them.
        out << j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        // Flushed before the test, so that a full disk is noticed here and not at the close, where
        // the failure would go unseen.
        out.flush();
        if (!out) {
            error = "cannot write " + part.string();
            fs::remove(part, ec);
            return false;
        }
    }
    // Whole or not at all: the sender only reads finished names.
    fs::rename(part, final, ec);
    if (ec) {
        error = "cannot keep the run in " + _folder + ": " + ec.message();
        fs::remove(part, ec);
        return false;
    }
    {
        std::lock_guard lock(_mutex);
        _kicked = true;
    }
    _wake.notify_all();
    return true;
}

void BoardOutbox::Start() {
    // A second Start does nothing while the thread is there; assigning over a joinable std::thread
    // would end the program.
    if (!_thread.joinable()) _thread = std::thread([this] { Send(); });
}

std::string BoardOutbox::Status() const {
    std::lock_guard lock(_mutex);
    return _status;
}

void BoardOutbox::SetStatus(const std::string& s) {
    std::lock_guard lock(_mutex);
    _status = s;
}

size_t BoardOutbox::Pending() const {
    std::error_code ec;
    size_t n = 0;
    for (fs::directory_iterator it(_folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == kExtension) ++n;
    return n;
}

void BoardOutbox::Send() {
    for (;;) {
        const bool allSent = SendAll();
        std::unique_lock lock(_mutex);
        if (_stop) return;
        // Woken by a new run, or after a while to try again what failed.
        if (allSent) _wake.wait(lock, [this] { return _stop || _kicked; });
        else _wake.wait_for(lock, std::chrono::milliseconds(_retryMs), [this] { return _stop || _kicked; });
        if (_stop) return;
        // Add renames its file before it sets _kicked, so a run whose kick is cleared here is
        // already in the folder for the next pass. One added during a pass leaves _kicked set, and
        // the wait above ends at once.
        _kicked = false;
    }
}

bool BoardOutbox::SendAll() {
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::directory_iterator it(_folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == kExtension) files.push_back(it->path());
    // Oldest first, by the time the file was last written.
    std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
        std::error_code e1, e2;
        return fs::last_write_time(a, e1) < fs::last_write_time(b, e2);
    });
    bool all = true;
    for (const fs::path& p : files) {
        {
            std::lock_guard lock(_mutex);
            if (_stop) return false;
        }
        BoardSubmission s;
        std::string why;
        if (!Read(p, s, why)) {
            // "x.boardrun" becomes "x.boardrun.bad", whose extension is ".bad", so later passes
            // skip it while its contents are kept. `all` stays true, as trying again would not
            // help.
            fs::path aside = p;
            aside += ".bad";
            fs::rename(p, aside, ec);
            std::fprintf(stderr, "swaystack: leaderboard: %s is not a run to send (%s); moved aside to %s\n",
                         p.string().c_str(), why.c_str(), aside.string().c_str());
            continue;
        }
        SetStatus("leaderboard: sending");
        BoardClient board(s.server);
        const BoardClient::Sent sent = board.Submit(s.runId, s.replay, s.score, s.boxes, s.height, why);
        // The file stays where it is and the loop goes on, since the next run may name another
        // server. Returning false at the end makes Send try again after _retryMs.
        if (sent == BoardClient::Sent::Later) {
            SetStatus("leaderboard: waiting to send (" + why + ")");
            all = false;
            continue;
        }
        // The news first, then the file goes: whoever sees the folder empty sees the news too.
        if (sent == BoardClient::Sent::Refused) {
            SetStatus("leaderboard: not taken (" + why + ")");
            fs::remove(p, ec);
            continue;
        }
        // The verdict, for the screen: a few seconds' worth of asking, then the run stays queued.
        SetStatus("leaderboard: queued");
        fs::remove(p, ec);
        // 150 rounds with 200 ms between them come to about 30 seconds, plus the time of the
        // requests. The board has the run by now, so giving up loses only the news on the screen.
        // Later files wait meanwhile.
        for (int i = 0; i < 150; ++i) {
            BoardVerdict v;
            if (board.Status(s.runId, v, why)) {
                if (v.status == "verified") {
                    SetStatus("leaderboard: rank " + std::to_string(v.rank));
                    break;
                }
                if (v.status == "rejected") {
                    SetStatus("leaderboard: rejected (" + v.reason + ")");
                    break;
                }
            }
            std::unique_lock lock(_mutex);
            // Only _stop ends this wait early. An Add in the meantime leaves _kicked set for Send
            // to find.
            if (_wake.wait_for(lock, std::chrono::milliseconds(200), [this] { return _stop; })) return false;
        }
    }
    return all;
}
