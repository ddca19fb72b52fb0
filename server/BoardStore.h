// What the leaderboard keeps and how it changes: tokens handed out,
// submissions checked against them and queued, the queue's claims and
// leases, verdicts, and the boards read back. Server and verifiers share it;
// every statement is parameterised.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "server/Pg.h"

struct StartedRun {
    std::string runId;
    uint64_t seed = 0;
    int version = 0;
    std::string expires;  // ISO 8601, UTC
};

struct Submission {
    std::string replay;
    double score = 0;
    int boxes = 0;
    int height = 0;
};

// How a request went: the HTTP status and the JSON body to answer with.
struct Answer {
    int http = 200;
    nlohmann::json body;
};

struct StoreOptions {
    int tokenSeconds = 900;
    // Seeds are drawn from [1, seedRange]; load runs narrow it so recorded replays can match.
    uint64_t seedRange = (1ull << 53) - 1;
    bool checkWallTime = true;
    int liveVerifierSeconds = 30;  // a verifier heard from within this long counts as running
};

// Versions of verifiers heard from lately, newest first.
std::vector<int> LiveVersions(PgConnection& db, int withinSeconds);

// dailyDay (days since 1970-01-01): a run on that day's track, whose seed and
// level are the day's (the game's own rule), whatever `level` says.
Answer StartRun(PgConnection& db, const StoreOptions& o, const std::string& player, int level,
                std::optional<int> version, std::optional<int64_t> dailyDay = std::nullopt);
Answer SubmitRun(PgConnection& db, const StoreOptions& o, const std::string& runId, const Submission& s);
Answer RunStatus(PgConnection& db, const StoreOptions& o, const std::string& runId);
// level 0: the board over every level (each player's best per level, summed).
Answer Leaderboard(PgConnection& db, int level, int limit);

// A job a verifier holds under its lease, with what it needs to play it.
struct ClaimedJob {
    std::string runId;
    int attempts = 0;
    std::string player;
    int level = 0;
    uint64_t seed = 0;
    int version = 0;
    double claimedScore = 0;
    int claimedBoxes = 0, claimedHeight = 0;
    std::optional<double> wallSeconds;  // start to submission; none when the check is off
    long long startedDay = 0;           // UTC days since 1970-01-01 when the token was handed out
    std::string replay;
    int64_t dailyDay = 0;  // a daily run: its day (days since 1970-01-01); 0 for a level run
};

// Takes the oldest waiting job of `version` (or one whose lease ran out) and
// commits the claim before returning it.
std::optional<ClaimedJob> ClaimJob(PgConnection& db, int version, const std::string& verifier, int leaseSeconds);
// Extends a held lease; false when the job is no longer ours.
bool RenewLease(PgConnection& db, const std::string& runId, const std::string& verifier, int leaseSeconds);
// Says the verifier is alive and which version it plays.
void Heartbeat(PgConnection& db, const std::string& verifier, int version);

struct Verdict {
    std::string runId;
    bool verified = false;
    std::string reason;  // rejected: why
    double score = 0;
    int boxes = 0, height = 0;
    double cpuMs = 0;
    std::string verifier;
};
// Extra work that commits with a verdict (for example keeping a ghost of a
// verified run); called inside the verdict's transaction, only for the first
// verdict of a run.
using VerdictStep = std::function<void(PgConnection&, const Verdict&, const ClaimedJob&)>;
// Records the verdict, updates the board and drops the job in one
// transaction. A run already decided is left as it is (a second verifier
// after a lost lease changes nothing); returns whether this verdict counted.
bool RecordVerdict(PgConnection& db, const Verdict& v, const ClaimedJob& job, const VerdictStep& extra = {});
// Deletes tokens that expired unused more than `graceSeconds` ago; returns how many.
long long PruneExpiredTokens(PgConnection& db, int graceSeconds);
// Deletes the replays of runs decided (verified or rejected) more than
// `keepSeconds` ago, at most `batch` of them; returns how many. A run that
// holds a place on a board keeps its replay as long as it does: a player's
// best on a level (the board's row) and a player's best run of a day. The
// ghosts of daily runs live in their own table and are not touched.
long long PruneDecidedReplays(PgConnection& db, long long keepSeconds, int batch);
