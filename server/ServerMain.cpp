// swaystack-server: the leaderboard's HTTP service. It hands out run tokens,
// takes replays into the queue in PostgreSQL and answers with verdicts and
// boards; the verifiers (swaystack-verifier) do the playing.
#include <CLI/CLI.hpp>
#include <csignal>
#include <cstdio>
#include <thread>

#include "server/BoardHttp.h"
#include "server/Migrations.h"

namespace {
// A signal handler gets no context argument, so it reaches the server through this pointer. It
// stays null until the server has bound its port.
BoardHttp* gServer = nullptr;
void OnSignal(int) {
    if (gServer) gServer->Stop();
}
}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"The Swaystack leaderboard service", "swaystack-server"};
    HttpOptions o;
    // The default address is loopback, so only this machine can connect unless --listen says
    // otherwise.
    std::string host = "127.0.0.1", migrations = DefaultMigrationsDirectory();
    int port = 8080;
    bool migrate = false, allowFast = false;
    double keepReplayDays = 7;
    int pruneSeconds = 60;
    // Repeatable options collect in these lists and are copied into the sets in o after parsing.
    std::vector<std::string> origins, proxies;
    app.add_option("--db", o.conninfo, "PostgreSQL connection string")->required();
    app.add_option("--listen", host, "Address to listen on")->capture_default_str();
    app.add_option("--port", port, "Port (0: any free one)")->capture_default_str()->check(CLI::Range(0, 65535));
    app.add_option("--origin", origins, "A browser origin allowed to call (repeatable)");
    app.add_option("--trusted-proxy", proxies,
                   "Address of a TLS terminator in front whose X-Forwarded-For names the client (repeatable)");
    app.add_flag("--migrate", migrate, "Apply the schema migrations before serving");
    app.add_option("--migrations", migrations, "The migrations folder")->capture_default_str();
    app.add_flag("--allow-fast-runs", allowFast, "Accept runs that played faster than the wall clock (load tests)");
    app.add_option("--token-seconds", o.store.tokenSeconds, "How long a run token lasts")
        ->capture_default_str()->check(CLI::Range(1, 86400));
    // Up to 2^53 - 1 each integer is exact in a double, the type JavaScript uses for the numbers
    // it reads from JSON.
    app.add_option("--seed-range", o.store.seedRange, "Seeds come from 1..N (narrow only for load runs)")
        ->check(CLI::Range(uint64_t{1}, (uint64_t{1} << 53) - 1));
    app.add_option("--max-body", o.maxBody, "Largest request body in bytes")->capture_default_str();
    app.add_option("--rate", o.rate, "Requests per second per client")->capture_default_str();
    app.add_option("--burst", o.burst, "Requests at once per client")->capture_default_str();
    app.add_option("--request-ms", o.requestDeadlineMs, "A request must arrive whole and be answered within this")
        ->capture_default_str()->check(CLI::Range(100, 600000));
    app.add_option("--threads", o.threads, "Worker threads")->capture_default_str()->check(CLI::Range(1, 512));
    app.add_option("--keep-replays-days", keepReplayDays,
                   "How long a decided run's replay is kept (the best runs on a board keep theirs while they are)")
        ->capture_default_str()->check(CLI::Range(0.0, 36500.0));
    app.add_option("--prune-seconds", pruneSeconds, "How often unused tokens and old replays are cleared")
        ->capture_default_str()->check(CLI::Range(1, 86400));
    // Fills the variables bound above. For --help or a bad option the macro returns from main, so
    // nothing below runs.
    CLI11_PARSE(app, argc, argv);
    // The flag is the reverse of the option: the check is on unless --allow-fast-runs is given.
    o.store.checkWallTime = !allowFast;
    o.origins.insert(origins.begin(), origins.end());
    o.trustedProxies.insert(proxies.begin(), proxies.end());
    // A stuck statement must not hold a worker for ever.
    if (o.conninfo.find("postgres://") != 0 && o.conninfo.find("postgresql://") != 0)
        o.conninfo += " options='-c statement_timeout=5000' connect_timeout=5";

    // Done before the port is bound, so no request meets the old schema. The connection is local
    // to this block and closes at its end, and a failure ends the process with status 1.
    if (migrate) {
        try {
            PgConnection db(o.conninfo);
            const int n = ApplyMigrations(db, migrations);
            std::printf("swaystack-server: %d migration(s) applied\n", n);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "swaystack-server: migrations failed: %s\n", e.what());
            return 1;
        }
    }
    BoardHttp server(o);
    // Port 0 lets the system choose, so the number that was bound is kept for the message below. A
    // negative result means it could not listen.
    const int bound = server.Bind(host, port);
    if (bound < 0) {
        std::fprintf(stderr, "swaystack-server: cannot listen on %s:%d\n", host.c_str(), port);
        return 1;
    }
    // Set before the handlers are installed, so a signal that reaches OnSignal finds the server.
    gServer = &server;
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    // A write to a closed connection then returns an error instead of ending the process, also for
    // writes that do not pass MSG_NOSIGNAL.
    std::signal(SIGPIPE, SIG_IGN);
    // Tokens nobody used and the replays of runs long decided are cleared now and then, a batch at a time.
    const long long keepSeconds = static_cast<long long>(keepReplayDays * 86400.0);
    std::thread pruner([&o, keepSeconds, pruneSeconds] {
        // The thread opens its own connection, since PgConnection has no lock for use from two
        // threads.
        PgConnection db(o.conninfo);
        for (;;) {
            // Sleeping first puts the first clearing one full interval after the start.
            std::this_thread::sleep_for(std::chrono::seconds(pruneSeconds));
            try {
                PruneExpiredTokens(db, 3600);
                // A result of 500, the batch size, is taken as a sign that more may be waiting:
                // results of 500, 500 and 200 make three calls and then a sleep.
                while (PruneDecidedReplays(db, keepSeconds, 500) == 500) {
                }
            } catch (const PgError&) {
                // Drops the connection so the next round starts on a new one. The error ends only
                // this round, and the loop tries again after the next sleep.
                db.Drop();
            }
        }
    });
    // The loop has no exit, so a join would wait for ever; the thread ends with the process.
    pruner.detach();
    std::printf("swaystack-server: listening on http://%s:%d\n", host.c_str(), bound);
    // Output to a pipe or file is buffered in blocks, so without the flush this line could stay
    // unseen while the server runs.
    std::fflush(stdout);
    server.Serve();
    return 0;
}
