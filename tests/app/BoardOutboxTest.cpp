// The game's side of the leaderboard against a stand-in board on loopback:
// runs wait on disk until the board takes them, and the setting is kept.
#if SWAYSTACK_HAS_BOARD_CLIENT
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "TempDir.h"
#include "app/BoardOutbox.h"
#include "app/BoardSetting.h"

namespace {
namespace fs = std::filesystem;

// Answers submissions with `submitStatus` and verdicts as verified at rank 4.
class FakeBoard {
public:
    // The routes are set before the thread starts serving, and the port is bound here rather than
    // on the thread, so Url() is already right when the constructor returns.
    FakeBoard() {
        _http.Post(R"(/v1/runs/([0-9a-z]+))", [this](const httplib::Request& req, httplib::Response& res) {
            // Read once, so the choice to record and the status answered agree even if the test
            // changes it meanwhile.
            const int status = submitStatus.load();
            if (status == 202) {
                std::lock_guard lock(_mutex);
                received.push_back(nlohmann::json::parse(req.body));
                // The id travels in the path, not through this body field, so it is added for the
                // tests to compare.
                received.back()["runId"] = req.matches[1];
            }
            res.status = status;
            res.set_content(R"({"status":"error","reason":"stand-in says )" + std::to_string(status) + "\"}",
                            "application/json");
        });
        _http.Get(R"(/v1/runs/([0-9a-z]+))", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"status":"verified","score":10,"rank":4})", "application/json");
        });
        port = _http.bind_to_any_port("127.0.0.1");
        _thread = std::thread([this] { _http.listen_after_bind(); });
    }
    // stop() makes the listening call return; without it join() would wait forever.
    ~FakeBoard() {
        _http.stop();
        _thread.join();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port); }
    // Handlers append on the server's threads, so even the count needs the lock.
    size_t Received() {
        std::lock_guard lock(_mutex);
        return received.size();
    }
    // Returns a copy, which stays valid after the lock is released. With nothing received, at(0)
    // throws.
    nlohmann::json First() {
        std::lock_guard lock(_mutex);
        return received.at(0);
    }

    // Atomic because the test changes it while handlers may be reading it.
    std::atomic<int> submitStatus{202};
    int port = 0;
    std::vector<nlohmann::json> received;

private:
    httplib::Server _http;
    std::thread _thread;
    std::mutex _mutex;
};

// Waits for `done`, at most a generous while (the sender's thread is what it waits on).
bool Eventually(const std::function<bool()>& done) {
    // A steady clock keeps the limit right when the system time is changed.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The numbers are score, boxes and height; the first test looks for the same three in what the
// board received.
BoardSubmission ARun(const std::string& server, const std::string& id) {
    return {server, id, "swaystack-replay 1\nframes\n", 12060.5, 34, 90};
}

TEST(BoardOutbox, KeepsARunTheBoardCannotTakeAndSendsItWhenItCan) {
    TempDir dir;
    FakeBoard board;
    board.submitStatus = 503;
    BoardOutbox outbox(dir.File("outbox"), 10);
    outbox.Start();
    std::string error;
    ASSERT_TRUE(outbox.Add(ARun(board.Url(), "abc123"), error)) << error;
    // Waiting for this status shows that a send was tried and failed. Without it, the two counts
    // below could pass before the outbox had done anything.
    ASSERT_TRUE(Eventually([&] { return outbox.Status().find("waiting to send") != std::string::npos; }));
    EXPECT_EQ(outbox.Pending(), 1u);
    EXPECT_EQ(board.Received(), 0u);
    board.submitStatus = 202;
    ASSERT_TRUE(Eventually([&] { return outbox.Status() == "leaderboard: rank 4"; })) << outbox.Status();
    EXPECT_EQ(outbox.Pending(), 0u);
    ASSERT_EQ(board.Received(), 1u);
    // Compared field by field, so a value swapped or lost between the outbox and the request body
    // shows up.
    const nlohmann::json got = board.First();
    EXPECT_EQ(got["runId"], "abc123");
    EXPECT_EQ(got["score"], 12060.5);
    EXPECT_EQ(got["boxes"], 34);
    EXPECT_EQ(got["height"], 90);
    EXPECT_EQ(got["replay"], "swaystack-replay 1\nframes\n");
}

TEST(BoardOutbox, RunsLeftByAnEarlierGameGoAtTheNextStart) {
    TempDir dir;
    FakeBoard board;
    std::string error;
    {
        // The board is down for the whole of this game.
        BoardOutbox earlier(dir.File("outbox"), 10);
        board.submitStatus = 503;
        earlier.Start();
        ASSERT_TRUE(earlier.Add(ARun(board.Url(), "first"), error)) << error;
        ASSERT_TRUE(earlier.Add(ARun(board.Url(), "second"), error)) << error;
        ASSERT_TRUE(Eventually([&] { return earlier.Status().find("waiting") != std::string::npos; }));
    }
    // The board recovers only after the earlier outbox is destroyed at the end of its block, so
    // that one cannot have delivered the runs.
    board.submitStatus = 202;
    BoardOutbox later(dir.File("outbox"), 10);
    // Checked before Start(), so the count can only come from what the constructor found in the
    // folder.
    EXPECT_EQ(later.Pending(), 2u);
    later.Start();
    ASSERT_TRUE(Eventually([&] { return later.Pending() == 0 && board.Received() == 2; }));
}

TEST(BoardOutbox, ARunRefusedForGoodLeavesAndABrokenFileIsMovedAside) {
    TempDir dir;
    FakeBoard board;
    fs::create_directories(dir.File("outbox"));
    // The JSON is cut off before its closing brace, so it cannot be parsed.
    std::ofstream(dir.File("outbox/broken.boardrun")) << "{\"server\": 5";
    // Unlike the 503 of the other tests, a 404 must end the run's stay in the outbox instead of
    // leaving it for another try.
    board.submitStatus = 404;
    BoardOutbox outbox(dir.File("outbox"), 10);
    std::string error;
    ASSERT_TRUE(outbox.Add(ARun(board.Url(), "gone"), error)) << error;
    outbox.Start();
    ASSERT_TRUE(Eventually([&] { return outbox.Pending() == 0; }));
    EXPECT_NE(outbox.Status().find("not taken"), std::string::npos) << outbox.Status();
    EXPECT_TRUE(fs::exists(dir.File("outbox/broken.boardrun.bad")));
}

TEST(BoardOutbox, RefusesARunIdThatCouldLeaveItsFolder) {
    TempDir dir;
    BoardOutbox outbox(dir.File("outbox"), 10);
    std::string error;
    // Joined to the folder as a path, this id would climb two levels up. The outbox is never
    // started, so the address plays no part.
    EXPECT_FALSE(outbox.Add(ARun("http://127.0.0.1:1", "../../escape"), error));
    EXPECT_NE(error.find("run id"), std::string::npos);
    EXPECT_EQ(outbox.Pending(), 0u);
}

TEST(BoardSetting, IsKeptAndReadBackAndABrokenOneIsNoSetting) {
    TempDir dir;
    EXPECT_FALSE(LoadBoardSetting(dir.path).Configured());
    std::string error;
    // The quotes in the player's name check that it is escaped on writing and restored on reading.
    ASSERT_TRUE(SaveBoardSetting(dir.path, {"http://board.example:8080", "Ann \"quoted\""}, error)) << error;
    const BoardSetting back = LoadBoardSetting(dir.path);
    EXPECT_EQ(back.server, "http://board.example:8080");
    EXPECT_EQ(back.player, "Ann \"quoted\"");
    EXPECT_TRUE(back.Configured());
    // This is well-formed JSON with an array where the server's text belongs, so the type has to
    // be checked as well as the syntax.
    std::ofstream(dir.File("leaderboard.json")) << "{\"server\": [1]}";
    EXPECT_FALSE(LoadBoardSetting(dir.path).Configured());
}
}  // namespace
#endif
