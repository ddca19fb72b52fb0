// BoardClient: the game's side of the leaderboard service. It asks for a run's
// token (the server picks the seed), sends the finished run's replay, and
// reads the verdict. Every call has a connect and a read timeout, so a server
// that is down or slow costs a few seconds at most, never a hang.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct BoardToken {
    std::string runId;
    uint64_t seed = 0;
    int version = 0;
    std::string expires;
};

struct BoardVerdict {
    std::string status;  // "queued", "verified" or "rejected"
    std::string reason;
    double score = 0;
    int rank = 0;  // verified: the run's place on its level's board
};

// A finished run on its way to the board: the replay's text with the figures the game showed.
struct BoardSubmission {
    std::string server;  // the board's URL
    std::string runId;
    std::string replay;
    double score = 0;
    int boxes = 0, height = 0;
};

// A ghost of the day's track as the board keeps it: whose run, its score,
// and the ghost file's bytes (docs/ghost-format.md), not yet checked.
struct BoardGhost {
    std::string role;  // "best": the day's best; "above": the run just above the player's best
    std::string runId;
    std::string player;
    double score = 0;
    std::string file;
};

class BoardClient {
public:
    // url: "http://host:port" or "https://host[:port]"; a path after it is ignored.
    explicit BoardClient(std::string url, int timeoutMs = 5000);
    // False (and `error` says why) when this build has no leaderboard client.
    static bool Available(std::string& error);

    // daily (YYYY-MM-DD, or empty): a run on that day's track; the board takes its seed and level from the day.
    bool Start(const std::string& player, int level, int simulationVersion, BoardToken& out, std::string& error,
               const std::string& daily = {});
    enum class Sent {
        Taken,    // queued for its verdict (or already decided: the status read says what)
        Refused,  // the board will never take it (a bad or unknown run); `error` says why
        Later,    // no answer, or the board is busy or down: try again later
    };
    // The replay's text with the figures the game showed.
    Sent Submit(const std::string& runId, const std::string& replay, double score, int boxes, int height,
                std::string& error);
    bool Status(const std::string& runId, BoardVerdict& out, std::string& error);
    // The day's best run's ghost and the one just above the player's best (either may be missing).
    bool DailyGhosts(const std::string& daily, const std::string& player, std::vector<BoardGhost>& out,
                     std::string& error);

private:
    std::string _url;
    int _timeoutMs;
};
