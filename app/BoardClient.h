// BoardClient: the game's side of the leaderboard service. It asks for a run's
// token (the server picks the seed), sends the finished run's replay, and
// reads the verdict. Every call has a connect and a read timeout, so a server
// that is down or slow costs a few seconds at most, never a hang.
#pragma once

#include <cstdint>
#include <string>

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

class BoardClient {
public:
    // url: "http://host:port" or "https://host[:port]"; a path after it is ignored.
    explicit BoardClient(std::string url, int timeoutMs = 5000);
    // False (and `error` says why) when this build has no leaderboard client.
    static bool Available(std::string& error);

    bool Start(const std::string& player, int level, int simulationVersion, BoardToken& out, std::string& error);
    enum class Sent {
        Taken,    // queued for its verdict (or already decided: the status read says what)
        Refused,  // the board will never take it (a bad or unknown run); `error` says why
        Later,    // no answer, or the board is busy or down: try again later
    };
    // The replay's text with the figures the game showed.
    Sent Submit(const std::string& runId, const std::string& replay, double score, int boxes, int height,
                std::string& error);
    bool Status(const std::string& runId, BoardVerdict& out, std::string& error);

private:
    std::string _url;
    int _timeoutMs;
};
