/*
 * Keeps runs, their replays, the verification queue and the boards in PostgreSQL. StartRun stores
 * a run as started; SubmitRun either rejects it or makes it queued with a replay and a job;
 * ClaimJob leases that job to a verifier, and RecordVerdict settles the run and deletes the job.
 * The status column drives this: each step acts only on a run in the status it expects, so
 * repeated submissions and late verdicts change nothing in the run. Times are compared by the
 * database's clock, so servers and verifiers need not agree on theirs.
 */
#include "server/BoardStore.h"

#include <cmath>
#include <cstdio>
#include <random>

#include "daily/DailyDate.h"
#include "daily/DailySeed.h"
#include "server/PlayerName.h"
#include "server/ReplayHeader.h"

namespace {
// Four 32-bit draws, each padded to eight hex digits (255 gives "000000ff"), make the 32 lowercase
// digits IsRunId demands. Without the padding, some ids would come out short and be refused later.
// buf holds eight digits and the terminator.
std::string RandomRunId() {
    std::random_device rd;
    std::string id;
    char buf[9];
    for (int i = 0; i < 4; ++i) {
        std::snprintf(buf, sizeof buf, "%08x", static_cast<unsigned>(rd()));
        id += buf;
    }
    return id;
}

// Maps 64 random bits onto 1 to range: with range 10, a draw of 27 gives 1 + 7 = 8. range must not
// be 0, since the remainder would be undefined.
uint64_t RandomSeed(uint64_t range) {
    std::random_device rd;
    const uint64_t v = (static_cast<uint64_t>(rd()) << 32) | rd();
    return 1 + v % range;
}

Answer Fail(int http, const std::string& reason) { return {http, {{"status", "error"}, {"reason", reason}}}; }

// Seventeen significant digits are enough for a double to come back from its text bit for bit, so
// a stored score equals the one sent. 0.1 is written as 0.10000000000000001.
std::string Num(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// Settles malformed ids without a query. Uppercase hex is refused too, as RandomRunId writes
// lowercase.
bool IsRunId(const std::string& s) {
    if (s.size() != 32) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// Marks a started run rejected at submission, keeping why.
Answer RejectAtSubmit(PgConnection& db, const std::string& runId, const std::string& reason) {
    // Leaving 'started' uses up the token, so another attempt gets a 409. No job or replay is
    // stored. The change lasts only once SubmitRun commits its transaction.
    db.Exec("UPDATE runs SET status = 'rejected', reason = $2, submitted_at = now() WHERE run_id = $1",
            {runId, reason});
    return {422, {{"status", "rejected"}, {"reason", reason}}};
}
}  // namespace

// Several verifiers of one version count once. The descending order matters: StartRun takes the
// first entry as its default version.
std::vector<int> LiveVersions(PgConnection& db, int withinSeconds) {
    PgResult r = db.Exec(
        "SELECT DISTINCT version FROM verifiers WHERE seen_at > now() - make_interval(secs => $1) "
        "ORDER BY version DESC",
        {std::to_string(withinSeconds)});
    std::vector<int> v;
    for (int i = 0; i < r.Rows(); ++i) v.push_back(static_cast<int>(r.Int(i, 0)));
    return v;
}

namespace {
std::string VersionList(const std::vector<int>& v) {
    if (v.empty()) return "none";
    std::string s;
    for (int x : v) s += (s.empty() ? "" : ", ") + std::to_string(x);
    return s;
}
}  // namespace

Answer StartRun(PgConnection& db, const StoreOptions& o, const std::string& rawPlayer, int level,
                std::optional<int> version, std::optional<int64_t> dailyDay) {
    std::string player, why;
    // Replaced before the range check, so a day's level has to pass the same limits as a requested
    // one.
    if (dailyDay) level = DailySeed::Level(*dailyDay);
    if (!NormalisePlayerName(rawPlayer, player, why)) return Fail(400, why);
    if (level < 1 || level > 100000) return Fail(400, "the level must be a whole number from 1 to 100000");
    const std::vector<int> live = LiveVersions(db, o.liveVerifierSeconds);
    if (live.empty()) return Fail(503, "no verifier is running; try again later");
    // Without a requested version the newest running one is used. Starting a run for a version
    // nobody plays would leave its job waiting, hence the 409 below.
    const int v = version ? *version : live.front();
    if (std::find(live.begin(), live.end(), v) == live.end())
        return Fail(409, "no verifier for simulation version " + std::to_string(v) +
                             " is running; this server verifies versions " + VersionList(live));
    StartedRun run{RandomRunId(), dailyDay ? DailySeed::Seed(*dailyDay) : RandomSeed(o.seedRange), v, {}};
    // A day's seed uses all 64 bits; the column keeps them as a signed number.
    PgResult r = db.Exec(
        "INSERT INTO runs (run_id, player, level, seed, version, expires_at, daily_day) "
        "VALUES ($1, $2, $3, $4, $5, now() + make_interval(secs => $6), $7::date) "
        "RETURNING to_char(expires_at AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"')",
        {run.runId, player, std::to_string(level), std::to_string(static_cast<int64_t>(run.seed)),
         std::to_string(v), std::to_string(o.tokenSeconds),
         dailyDay ? PgParam(DailyDate::Text(*dailyDay)) : PgParam()});
    run.expires = r.Text(0, 0);
    nlohmann::json j{{"runId", run.runId}, {"seed", run.seed}, {"version", run.version}, {"expires", run.expires},
                     {"player", player}, {"level", level}};
    if (dailyDay) j["daily"] = DailyDate::Text(*dailyDay);
    return {200, j};
}

Answer SubmitRun(PgConnection& db, const StoreOptions& o, const std::string& runId, const Submission& s) {
    if (!IsRunId(runId)) return Fail(404, "there is no run with this id");
    PgTransaction tx(db);
    // FOR UPDATE locks the row until the transaction ends. Of two submissions of one run, the
    // second waits here, then finds the status changed and gets the 409, so a run is queued at
    // most once.
    PgResult r = db.Exec(
        "SELECT status, seed, level, version, expires_at < now(), "
        "extract(epoch FROM now() - started_at), daily_day IS NOT NULL FROM runs WHERE run_id = $1 FOR UPDATE",
        {runId});
    if (r.Rows() == 0) return Fail(404, "there is no run with this id");
    const std::string status = r.Text(0, 0);
    if (status != "started")
        return {409, {{"status", status}, {"reason", "this run was already submitted; a token is used once"}}};
    const uint64_t seed = static_cast<uint64_t>(r.Int(0, 1));
    const int level = static_cast<int>(r.Int(0, 2));
    const int version = static_cast<int>(r.Int(0, 3));
    const bool expired = r.Text(0, 4) == "t";
    const double wall = r.Double(0, 5);
    // A daily run's level is the day's (in the replay's class values, which the verifier checks);
    // the header's level is the untouched store's.
    const bool daily = r.Text(0, 6) == "t";
    Answer a;
    ReplayHeaderFields h;
    std::string why;
    // The order counts: expiry is decided before the replay is read, and h is compared only after
    // ReadReplayHeader has succeeded. The first failing check gives the reason that is stored.
    if (expired) {
        a = RejectAtSubmit(db, runId, "the run's token expired before the replay came");
    } else if (!ReadReplayHeader(s.replay, h, why)) {
        a = RejectAtSubmit(db, runId, why);
    } else if (h.simulation != version) {
        a = RejectAtSubmit(db, runId,
                           "the replay was made by simulation version " + std::to_string(h.simulation) +
                               " but the run was started for version " + std::to_string(version));
    } else if (h.seed != seed) {
        a = RejectAtSubmit(db, runId,
                           "the replay's seed " + std::to_string(h.seed) + " is not the seed " +
                               std::to_string(seed) + " this run was given");
    } else if (!daily && h.level != level) {
        a = RejectAtSubmit(db, runId,
                           "the replay's level " + std::to_string(h.level) + " is not the level " +
                               std::to_string(level) + " this run was started on");
    } else if (!std::isfinite(s.score)) {
        a = RejectAtSubmit(db, runId, "the claimed score is not a number");
    } else {
        db.Exec(
            "UPDATE runs SET status = 'queued', submitted_at = now(), claimed_score = $2, claimed_boxes = $3, "
            "claimed_height = $4, verified_by = NULL WHERE run_id = $1",
            {runId, Num(s.score), std::to_string(s.boxes), std::to_string(s.height)});
        // Run status, replay and job are written in one transaction, so a verifier cannot find a
        // job whose replay is still to come.
        db.Exec("INSERT INTO replays (run_id, body) VALUES ($1, $2)", {runId, s.replay});
        // The wall time goes with the job so the verifier can weigh it against the simulated time.
        db.Exec("INSERT INTO jobs (run_id, version, wall_seconds) VALUES ($1, $2, $3)",
                {runId, std::to_string(version), o.checkWallTime ? PgParam(Num(wall)) : PgParam()});
        // PostgreSQL delivers a notification at commit, so a listener woken by it can already see
        // the job. The payload is the version, which tells a listener whether the job is one it
        // can play.
        db.Exec("SELECT pg_notify('swaystack_jobs', $1)", {std::to_string(version)});
        a = {202, {{"status", "queued"}, {"runId", runId}}};
    }
    // Rejections reach this commit as well; without it the rejected status would be lost and the
    // token could be tried again. The early returns above have written nothing.
    tx.Commit();
    return a;
}

Answer RunStatus(PgConnection& db, const StoreOptions& o, const std::string& runId) {
    if (!IsRunId(runId)) return Fail(404, "there is no run with this id");
    PgResult r = db.Exec(
        "SELECT status, score, boxes, height, reason, level, player, version, "
        "to_char(verified_at AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"'), "
        "to_char(daily_day, 'YYYY-MM-DD') FROM runs WHERE run_id = $1",
        {runId});
    if (r.Rows() == 0) return Fail(404, "there is no run with this id");
    nlohmann::json j;
    const std::string status = r.Text(0, 0);
    j["runId"] = runId;
    j["status"] = status;
    j["level"] = r.Int(0, 5);
    j["player"] = r.Text(0, 6);
    // Columns still null are left out of the answer, so a queued run has no score and a verified
    // one has no reason.
    if (!r.Null(0, 1)) j["score"] = r.Double(0, 1);
    if (!r.Null(0, 2)) j["boxes"] = r.Int(0, 2);
    if (!r.Null(0, 3)) j["height"] = r.Int(0, 3);
    if (!r.Null(0, 4)) j["reason"] = r.Text(0, 4);
    if (!r.Null(0, 8)) j["verifiedAt"] = r.Text(0, 8);
    if (!r.Null(0, 9)) j["daily"] = r.Text(0, 9);
    if (status == "verified" && !r.Null(0, 9)) {
        // A daily run stands among the other players' bests of its day.
        PgResult rank = db.Exec(
            "SELECT 1 + count(DISTINCT player) FROM runs WHERE daily_day = $1::date AND status = 'verified' "
            "AND score > $2 AND player <> $3",
            {r.Text(0, 9), r.Text(0, 1), r.Text(0, 6)});
        j["rank"] = rank.Int(0, 0);
    } else if (status == "verified") {
        // Where the run stands among the other players' bests on its level.
        PgResult rank = db.Exec(
            "SELECT 1 + count(*) FROM board WHERE level = $1 AND score > $2 AND player <> $3",
            {r.Text(0, 5), r.Text(0, 1), r.Text(0, 6)});
        j["rank"] = rank.Int(0, 0);
    } else if (status == "queued") {
        const int version = static_cast<int>(r.Int(0, 7));
        // This reason is worked out for the answer and not stored, so it disappears once a
        // suitable verifier is heard from.
        const auto live = LiveVersions(db, o.liveVerifierSeconds);
        if (std::find(live.begin(), live.end(), version) == live.end())
            j["reason"] = "waiting: no verifier for simulation version " + std::to_string(version) + " is running";
    }
    return {200, j};
}

Answer Leaderboard(PgConnection& db, int level, int limit) {
    nlohmann::json entries = nlohmann::json::array();
    if (level > 0) {
        // rank() gives ties the same place and then skips: scores 90, 90, 80 rank 1, 1, 3. Within
        // a tie the earlier verified run is listed first, then the name decides, which keeps the
        // order stable under the limit.
        PgResult r = db.Exec(
            "SELECT rank() OVER (ORDER BY score DESC), player, score, height, boxes, run_id, "
            "to_char(verified_at AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"') "
            "FROM board WHERE level = $1 ORDER BY score DESC, verified_at, player LIMIT $2",
            {std::to_string(level), std::to_string(limit)});
        for (int i = 0; i < r.Rows(); ++i)
            entries.push_back({{"rank", r.Int(i, 0)}, {"player", r.Text(i, 1)}, {"score", r.Double(i, 2)},
                               {"height", r.Int(i, 3)}, {"boxes", r.Int(i, 4)}, {"runId", r.Text(i, 5)},
                               {"verifiedAt", r.Text(i, 6)}});
    } else {
        // Since a player has one board row per level, count(*) is the number of levels played. The
        // run id is that of the player's highest-scoring row. Note that the time and the run id
        // are in columns 5 and 6 here, the reverse of the query above.
        PgResult r = db.Exec(
            "SELECT rank() OVER (ORDER BY sum(score) DESC), player, sum(score), max(height), count(*), "
            "to_char(max(verified_at) AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"'), "
            "(array_agg(run_id ORDER BY score DESC))[1] "
            "FROM board GROUP BY player ORDER BY sum(score) DESC, player LIMIT $1",
            {std::to_string(limit)});
        for (int i = 0; i < r.Rows(); ++i)
            entries.push_back({{"rank", r.Int(i, 0)}, {"player", r.Text(i, 1)}, {"score", r.Double(i, 2)},
                               {"height", r.Int(i, 3)}, {"levels", r.Int(i, 4)}, {"verifiedAt", r.Text(i, 5)},
                               {"runId", r.Text(i, 6)}});
    }
    nlohmann::json j{{"entries", entries}};
    if (level > 0) j["level"] = level;
    else j["board"] = "all levels";
    return {200, j};
}

std::optional<ClaimedJob> ClaimJob(PgConnection& db, int version, const std::string& verifier, int leaseSeconds) {
    // One statement, so the claim is committed before the caller starts playing.
    PgResult c = db.Exec(
        "WITH next AS (SELECT run_id FROM jobs WHERE version = $1 AND (lease_until IS NULL OR lease_until < now()) "
        "ORDER BY queued_at LIMIT 1 FOR UPDATE SKIP LOCKED) "
        "UPDATE jobs j SET lease_until = now() + make_interval(secs => $2), claimed_by = $3, "
        "attempts = j.attempts + 1 FROM next WHERE j.run_id = next.run_id "
        "RETURNING j.run_id, j.attempts, j.wall_seconds",
        {std::to_string(version), std::to_string(leaseSeconds), verifier});
    if (c.Rows() == 0) return std::nullopt;
    ClaimedJob job;
    job.runId = c.Text(0, 0);
    job.attempts = static_cast<int>(c.Int(0, 1));
    if (!c.Null(0, 2)) job.wallSeconds = c.Double(0, 2);
    // Dividing the epoch by 86400 and rounding down gives the UTC day: 176400 seconds is day 2.
    // Subtracting the two dates counts days from the same origin, so startedDay and dailyDay can
    // be compared.
    PgResult r = db.Exec(
        "SELECT r.player, r.level, r.seed, r.version, r.claimed_score, r.claimed_boxes, r.claimed_height, p.body, "
        "floor(extract(epoch FROM r.started_at) / 86400)::bigint, r.daily_day - DATE '1970-01-01' "
        "FROM runs r JOIN replays p ON p.run_id = r.run_id WHERE r.run_id = $1",
        {job.runId});
    // The inner join also comes back empty when only the replay is gone. The empty result returned
    // here does not mean that the queue is empty, as other jobs may be waiting.
    if (r.Rows() == 0) {
        // A job without its run cannot be played; drop it rather than claim it forever.
        db.Exec("DELETE FROM jobs WHERE run_id = $1", {job.runId});
        return std::nullopt;
    }
    job.player = r.Text(0, 0);
    job.level = static_cast<int>(r.Int(0, 1));
    job.seed = static_cast<uint64_t>(r.Int(0, 2));
    job.version = static_cast<int>(r.Int(0, 3));
    job.claimedScore = r.Double(0, 4);
    job.claimedBoxes = static_cast<int>(r.Int(0, 5));
    job.claimedHeight = static_cast<int>(r.Int(0, 6));
    job.replay = r.Text(0, 7);
    job.startedDay = r.Int(0, 8);
    if (!r.Null(0, 9)) job.dailyDay = r.Int(0, 9);
    return job;
}

// No row matches once another verifier has claimed the job or a verdict has deleted it. A lease
// that ran out but was not taken over can still be renewed, because lease_until is not checked.
bool RenewLease(PgConnection& db, const std::string& runId, const std::string& verifier, int leaseSeconds) {
    return db.Exec("UPDATE jobs SET lease_until = now() + make_interval(secs => $3) "
                   "WHERE run_id = $1 AND claimed_by = $2",
                   {runId, verifier, std::to_string(leaseSeconds)})
               .Affected() > 0;
}

void Heartbeat(PgConnection& db, const std::string& verifier, int version) {
    // One row per verifier name: a verifier that comes back with another version replaces its old
    // entry. It has to call this more often than liveVerifierSeconds, or LiveVersions stops
    // listing it.
    db.Exec("INSERT INTO verifiers (name, version, seen_at) VALUES ($1, $2, now()) "
            "ON CONFLICT (name) DO UPDATE SET version = excluded.version, seen_at = now()",
            {verifier, std::to_string(version)});
}

bool RecordVerdict(PgConnection& db, const Verdict& v, const ClaimedJob& job, const VerdictStep& extra) {
    PgTransaction tx(db);
    // The status condition lets one verdict through: a second one waits for the row lock, then
    // matches nothing. The lease is not checked, so the first verdict to commit wins. A verified
    // run gets scores and no reason, a rejected one a reason and no scores.
    PgResult r = db.Exec(
        "UPDATE runs SET status = $2, score = $3, boxes = $4, height = $5, reason = $6, verified_at = now(), "
        "cpu_ms = $7, verified_by = $8 WHERE run_id = $1 AND status = 'queued' RETURNING player, level, daily_day IS NOT NULL",
        {v.runId, v.verified ? "verified" : "rejected", v.verified ? PgParam(Num(v.score)) : PgParam(),
         v.verified ? PgParam(std::to_string(v.boxes)) : PgParam(),
         v.verified ? PgParam(std::to_string(v.height)) : PgParam(), v.verified ? PgParam() : PgParam(v.reason),
         Num(v.cpuMs), v.verifier});
    const bool counted = r.Rows() > 0;
    // A daily run ranks on its day's board (read from the runs), not on its level's.
    if (counted && v.verified && r.Text(0, 2) != "t") {
        // Every expression reads the row as it was before the update, so run, height, boxes and
        // time change together with the score. Against a stored 50, a 70 replaces them all, while
        // another 50 only raises runs, because the comparison is strict and the older run keeps
        // its place.
        db.Exec("INSERT INTO board (level, player, run_id, score, height, boxes, verified_at) "
                "VALUES ($1, $2, $3, $4, $5, $6, now()) ON CONFLICT (level, player) DO UPDATE SET "
                "runs = board.runs + 1, "
                "run_id = CASE WHEN excluded.score > board.score THEN excluded.run_id ELSE board.run_id END, "
                "height = CASE WHEN excluded.score > board.score THEN excluded.height ELSE board.height END, "
                "boxes = CASE WHEN excluded.score > board.score THEN excluded.boxes ELSE board.boxes END, "
                "verified_at = CASE WHEN excluded.score > board.score THEN excluded.verified_at "
                "ELSE board.verified_at END, "
                "score = GREATEST(board.score, excluded.score)",
                {r.Text(0, 1), r.Text(0, 0), v.runId, Num(v.score), std::to_string(v.height),
                 std::to_string(v.boxes)});
    }
    // Runs before the commit, so if it throws, Commit is not reached and the verdict is not
    // recorded without it. job serves only this call; the statements here use v.
    if (counted && extra) extra(db, v, job);
    // Done for a verdict that did not count too, so a job left over for a decided run does not
    // come round again.
    db.Exec("DELETE FROM jobs WHERE run_id = $1", {v.runId});
    tx.Commit();
    return counted;
}

long long PruneExpiredTokens(PgConnection& db, int graceSeconds) {
    // Submitted runs have left 'started' and stay. Until the grace ends, a late submission is
    // still told that its token expired; afterwards it gets a 404. With 900-second tokens and a
    // grace of 3600, a row goes 4500 seconds after the start.
    return db.Exec("DELETE FROM runs WHERE status = 'started' AND expires_at < now() - make_interval(secs => $1)",
                   {std::to_string(graceSeconds)})
        .Affected();
}

long long PruneDecidedReplays(PgConnection& db, long long keepSeconds, int batch) {
    // The submission time stands in where verified_at is null. The strict score comparison keeps
    // the replays of all runs tied for a player's best of a day. LIMIT has no order, so which
    // replays go first is open; a result below batch means that no more were found.
    return db.Exec(
                 "DELETE FROM replays WHERE run_id IN ("
                 " SELECT r.run_id FROM replays p JOIN runs r ON r.run_id = p.run_id"
                 " WHERE r.status IN ('verified', 'rejected')"
                 " AND coalesce(r.verified_at, r.submitted_at) < now() - make_interval(secs => $1)"
                 " AND NOT EXISTS (SELECT 1 FROM jobs j WHERE j.run_id = r.run_id)"
                 " AND NOT EXISTS (SELECT 1 FROM board b WHERE b.run_id = r.run_id)"
                 " AND NOT (r.status = 'verified' AND r.daily_day IS NOT NULL AND NOT EXISTS ("
                 "  SELECT 1 FROM runs o WHERE o.daily_day = r.daily_day AND o.player = r.player"
                 "  AND o.status = 'verified' AND o.score > r.score))"
                 " LIMIT $2)",
                 {std::to_string(keepSeconds), std::to_string(batch)})
        .Affected();
}
