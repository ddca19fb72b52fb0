// The leaderboard's HTTP face: routes, limits, cross-origin answers, and the
// mapping of store answers and database trouble onto responses.
#pragma once

#include <memory>
#include <set>
#include <string>

#include "server/BoardStore.h"
#include "server/GuardedHttpServer.h"
#include "server/RateLimiter.h"

struct HttpOptions {
    std::string conninfo;
    StoreOptions store;
    std::set<std::string> origins;  // browsers' origins allowed to call; empty: none
    // Addresses of the TLS terminators in front: for requests from them the
    // client is the last address of X-Forwarded-For. From anyone else that
    // header is ignored (a client could write any address there).
    std::set<std::string> trustedProxies;
    size_t maxBody = 1 << 20;
    double rate = 20, burst = 40;   // per client address
    int requestDeadlineMs = 10000;
    int readTimeoutSeconds = 5;
    int threads = 16;
};

class BoardHttp {
public:
    explicit BoardHttp(HttpOptions o);
    // Binds (port 0: any free port) and returns the port, or -1.
    int Bind(const std::string& host, int port);
    // Serves until Stop().
    void Serve();
    void Stop() { _http.stop(); }

private:
    void Routes();
    // The calling worker thread's own database connection.
    PgConnection& Db();
    // The address the rate limit counts a request against.
    std::string ClientOf(const httplib::Request& req) const;
    HttpOptions _o;
    GuardedHttpServer _http;
    RateLimiter _limiter;
};
