// swaystack-verifier: takes queued runs from the leaderboard's database, plays
// each replay again and records the verdict. Run any number of them, on any
// number of machines, against the same database; each plays one run at a time.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <thread>

#include "server/BoardStore.h"
#include "server/verifier/ReplayCheck.h"

namespace {
// Raised by the signal handler and cleared nowhere. The main loop looks at it between jobs and
// after a lost connection while recording, so a replay that is already playing is played out and
// its verdict tried once before the process leaves.
std::atomic<bool> gStop{false};
void OnSignal(int) { gStop = true; }

// Flushed line by line, so that a log read through a pipe shows "holding" before the process stops
// itself.
void Say(const std::string& name, const std::string& what) {
    std::printf("swaystack-verifier %s: %s\n", name.c_str(), what.c_str());
    std::fflush(stdout);
}

// PostgreSQL ties a LISTEN to its session, so every reconnect has to issue it again. Without it
// new jobs would still be found, but only when the wait in the main loop times out.
void Listen(PgConnection& db) { db.Exec("LISTEN swaystack_jobs"); }
}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Plays queued leaderboard runs again and records their verdicts", "swaystack-verifier"};
    std::string conninfo, name;
    int lease = 30, maxAttempts = 3;
    bool holdBeforeVerdict = false;
    CheckLimits limits;
    app.add_option("--db", conninfo, "PostgreSQL connection string")->required();
    app.add_option("--name", name, "This verifier's name (default: host and process id)");
    app.add_option("--lease-seconds", lease, "How long a claim holds without renewal")
        ->capture_default_str()->check(CLI::Range(1, 3600));
    app.add_option("--max-attempts", maxAttempts, "Claims of one run before it is rejected")
        ->capture_default_str()->check(CLI::Range(1, 100));
    app.add_option("--cpu-budget-ms", limits.cpuBudgetMs, "CPU time one replay may take")->capture_default_str();
    app.add_flag("--hold-before-verdict", holdBeforeVerdict,
                 "Fault tests: stop (SIGSTOP) after playing the first run, before its verdict");
    CLI11_PARSE(app, argc, argv);
    if (name.empty()) {
        char host[256] = {};
        // One byte less than the zero-filled buffer, so a host name that is cut short still ends
        // in a null.
        gethostname(host, sizeof host - 1);
        name = std::string(host) + ":" + std::to_string(getpid());
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    const int version = VerifierSimulationVersion();
    PgConnection db(conninfo);
    auto lastBeat = std::chrono::steady_clock::time_point{};
    bool announced = false;
    int backoffMs = 100;
    // One pass connects if needed, sends a heartbeat if one is due, and takes at most one job
    // through to its verdict. Heartbeats go out only from here, so none is sent while a replay
    // plays; the lease renewal covers that time.
    while (!gStop) {
        try {
            if (!db.Up()) {
                db.Ensure();
                Listen(db);
                // Forgetting the last beat makes the new connection announce itself at once rather
                // than up to five seconds later.
                lastBeat = {};
            }
            const auto now = std::chrono::steady_clock::now();
            if (now - lastBeat > std::chrono::seconds(5)) {
                Heartbeat(db, name, version);
                lastBeat = now;
                if (!announced) {
                    Say(name, "ready (simulation version " + std::to_string(version) + ")");
                    announced = true;
                }
            }
            backoffMs = 100;
            std::optional<ClaimedJob> job = ClaimJob(db, version, name, lease);
            if (!job) {
                // Woken by a submission; the timeout also catches leases that ran out.
                db.WaitNotify(std::chrono::milliseconds(1000));
                continue;
            }
            Say(name, "claimed " + job->runId);
            Verdict v;
            v.runId = job->runId;
            v.verifier = name;
            // With the default of 3, a job whose count is 3 is still played and one at 4 is
            // rejected unplayed, so a run that keeps bringing its verifier down does not go round
            // forever.
            if (job->attempts > maxAttempts) {
                v.reason = "the run could not be verified in " + std::to_string(maxAttempts) + " attempts";
            } else {
                // CheckReplay calls back about every 50 ms, and this time thins that to one
                // renewal per third of the lease: every 10 s for 30 s. The division is in whole
                // seconds, so a lease of 1 or 2 gives 0 and renews on every call.
                auto lastRenew = std::chrono::steady_clock::now();
                const CheckOutcome c = CheckReplay(*job, limits,
                                                   std::chrono::milliseconds(50), [&] {
                    // Keep the lease while playing; a lost renewal is no reason to stop.
                    if (std::chrono::steady_clock::now() - lastRenew < std::chrono::seconds(lease) / 3) return;
                    // Set before the attempt, so a failed renewal waits another third instead of
                    // trying again on the next tick.
                    lastRenew = std::chrono::steady_clock::now();
                    try {
                        RenewLease(db, job->runId, name, lease);
                    } catch (const PgError&) {
                    }
                });
                v.verified = c.verified;
                v.reason = c.reason;
                v.score = c.score;
                v.boxes = c.boxes;
                v.height = c.height;
                v.cpuMs = c.cpuMs;
            }
            if (holdBeforeVerdict) {
                // Stopped with the job played but not decided: the test kills it here, or lets
                // another verifier decide first and then continues it.
                Say(name, "holding " + job->runId);
                // Execution resumes on the next line after a SIGCONT, and clearing the flag there
                // means only the first job is held. No renewal happens while stopped, so the lease
                // can run out.
                raise(SIGSTOP);
                holdBeforeVerdict = false;
            }
            // The verdict is the same however often it is worked out: keep trying until the database takes it.
            for (int attempt = 0;; ++attempt) {
                try {
                    const bool counted = RecordVerdict(db, v, *job);
                    Say(name, std::string(counted ? "verdict " : "already decided ") + job->runId + " " +
                                  (v.verified ? "verified" : "rejected: " + v.reason));
                    break;
                } catch (const PgError& e) {
                    // Only a lost connection is worth repeating here. Other errors go to the outer
                    // handler, which gives up this verdict and leaves the job to its lease.
                    if (!e.connectionLost) throw;
                    if (gStop) return 0;
                    // Waits 100, 200, 400, 800 and 1600 ms, then 2000 each time (100 << 5 is 3200,
                    // capped). Limiting the shift to 5 keeps it from overflowing however long the
                    // database is away.
                    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(2000, 100 << std::min(attempt, 5))));
                    try {
                        db.Ensure();
                        Listen(db);
                    } catch (const PgError&) {
                    }
                }
            }
        } catch (const PgError& e) {
            if (!e.connectionLost) {
                std::fprintf(stderr, "swaystack-verifier %s: database: %s\n", name.c_str(), e.what());
            }
            // Dropped after either kind of error, so the next pass connects afresh and listens
            // again.
            db.Drop();
            std::this_thread::sleep_for(std::chrono::milliseconds(backoffMs));
            backoffMs = std::min(backoffMs * 2, 2000);
        }
    }
    return 0;
}
