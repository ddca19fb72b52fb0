/*
 * Turns HTTP requests into calls on the leaderboard store and sends the store's answers back as
 * JSON. A request first passes the pre-routing handler, which checks its origin and then its
 * client's rate. A route then checks the shape and range of the input and runs a store function
 * through WithRetry on the worker thread's own connection. An exception that leaves a route ends
 * in the exception handler, and an error status with an empty body gets its JSON from the error
 * handler. Bind has to succeed before Serve is called.
 */
#include "server/BoardHttp.h"

#include <charconv>
#include <cstdio>

namespace {
void Send(httplib::Response& res, const Answer& a) {
    res.status = a.http;
    // The replace handler writes U+FFFD for bytes that are not valid UTF-8; with the default
    // handler dump would throw on them.
    res.set_content(a.body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), "application/json");
}

void Error(httplib::Response& res, int http, const std::string& reason) {
    Send(res, {http, {{"status", "error"}, {"reason", reason}}});
}

// Accepts s only when the whole of it is a decimal number from lo to hi: "20" passes, "20x" stops
// before the end, and "+20" does not start a number for from_chars. On false, v may already hold
// an out-of-range number, so callers must not use it.
bool ParseInt(const std::string& s, int lo, int hi, int& v) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return !s.empty() && ec == std::errc() && p == s.data() + s.size() && v >= lo && v <= hi;
}

// A JSON object body, or a 400 saying why not.
bool JsonBody(const httplib::Request& req, httplib::Response& res, nlohmann::json& j) {
    // With exceptions turned off, bad JSON comes back as a discarded value; a throw would end in
    // the exception handler as a 500.
    j = nlohmann::json::parse(req.body, nullptr, false);
    if (j.is_discarded()) {
        Error(res, 400, "the body is not valid JSON");
        return false;
    }
    // The routes look members up by name, and operator[] with a string key throws on an array or a
    // number.
    if (!j.is_object()) {
        Error(res, 400, "the body must be a JSON object");
        return false;
    }
    return true;
}
}  // namespace

// _o is declared before _http and _limiter, so it is filled first and both can be built from it; o
// itself has been moved from by then.
BoardHttp::BoardHttp(HttpOptions o)
    : _o(std::move(o)), _http(std::chrono::milliseconds(_o.requestDeadlineMs)), _limiter(_o.rate, _o.burst) {
    _http.set_payload_max_length(_o.maxBody);
    _http.set_read_timeout(_o.readTimeoutSeconds, 0);
    _http.set_write_timeout(_o.readTimeoutSeconds, 0);
    // An idle kept-alive connection occupies a worker thread, so it is dropped after 5 seconds,
    // and a busy one after 100 requests.
    _http.set_keep_alive_timeout(5);
    _http.set_keep_alive_max_count(100);
    const int threads = _o.threads;
    _http.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
    Routes();
}

PgConnection& BoardHttp::Db() {
    // Opened on a thread's first use and kept for its later requests, so no two threads share a
    // connection and no lock is needed. If opening throws, db stays empty and the next call tries
    // again.
    thread_local std::unique_ptr<PgConnection> db;
    if (!db) db = std::make_unique<PgConnection>(_o.conninfo);
    return *db;
}

std::string BoardHttp::ClientOf(const httplib::Request& req) const {
    if (!_o.trustedProxies.count(req.remote_addr) || !req.has_header("X-Forwarded-For")) return req.remote_addr;
    // The proxy appends the address it saw last; what comes before it is the client's own say.
    std::string v = req.get_header_value("X-Forwarded-For");
    // From "a, b, c" this keeps " c", which the trimming below makes "c". A blank last entry falls
    // back to remote_addr.
    const size_t comma = v.rfind(',');
    if (comma != std::string::npos) v = v.substr(comma + 1);
    const size_t b = v.find_first_not_of(" \t");
    const size_t e = v.find_last_not_of(" \t");
    return b == std::string::npos ? req.remote_addr : v.substr(b, e - b + 1);
}

int BoardHttp::Bind(const std::string& host, int port) {
    if (port == 0) return _http.bind_to_any_port(host);
    return _http.bind_to_port(host, port) ? port : -1;
}

void BoardHttp::Serve() { _http.listen_after_bind(); }

void BoardHttp::Routes() {
    // Before any route: cross-origin checks, then the client's rate.
    _http.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        // A refused origin or a preflight is answered here, before it counts against the client's
        // rate. The headers are set ahead of the rate check, so a browser page can also read the
        // 429. Requests without an Origin header skip this block.
        if (req.has_header("Origin")) {
            const std::string origin = req.get_header_value("Origin");
            if (!_o.origins.count(origin)) {
                Error(res, 403, "requests from this origin are not accepted");
                return httplib::Server::HandlerResponse::Handled;
            }
            res.set_header("Access-Control-Allow-Origin", origin);
            res.set_header("Vary", "Origin");
            if (req.method == "OPTIONS") {
                res.status = 204;
                res.set_header("Access-Control-Allow-Methods", "GET, POST");
                res.set_header("Access-Control-Allow-Headers", "Content-Type");
                res.set_header("Access-Control-Max-Age", "600");
                return httplib::Server::HandlerResponse::Handled;
            }
        }
        const std::string client = ClientOf(req);
        if (!_limiter.Allow(client)) {
            const double wait = _limiter.WaitSeconds(client);
            // The header takes whole seconds, so the wait is cut and one is added: 0.3 becomes 1
            // and 2.5 becomes 3.
            res.set_header("Retry-After", std::to_string(static_cast<int>(wait) + 1));
            Error(res, 429, "too many requests from this address; slow down");
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    _http.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
        try {
            // Rethrowing recovers the exception's type, and the clauses are tried in order. The
            // detail goes to stderr; the client gets a general sentence.
            if (ep) std::rethrow_exception(ep);
        } catch (const PgError& e) {
            std::fprintf(stderr, "swaystack-server: database: %s\n", e.what());
            Error(res, 503, "the leaderboard's database is unavailable; try again shortly");
            return;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "swaystack-server: %s\n", e.what());
        } catch (...) {
        }
        Error(res, 500, "the server failed on this request");
    });
    _http.set_error_handler([](const httplib::Request& req, httplib::Response& res) {
        // httplib calls this for error statuses set by the routes too, and their JSON must not be
        // overwritten.
        if (!res.body.empty()) return;
        if (res.status == 413 && req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0)
            Error(res, 413, "a form body is limited to 8 KB; send the body as application/json");
        else if (res.status == 413) Error(res, 413, "the body is larger than the server accepts");
        else if (res.status == 404) Error(res, 404, "no such endpoint");
        else if (res.status == 400) Error(res, 400, "the request is malformed");
        else Error(res, res.status, "the request was not handled");
    });

    _http.Get("/v1/health", [this](const httplib::Request&, httplib::Response& res) {
        WithRetry(Db(), [](PgConnection& c) { return c.Exec("SELECT 1"); });
        Send(res, {200, {{"status", "ok"}}});
    });

    // Must stay registered before the POST route for a run id: "start" also fits that pattern, and
    // httplib takes the first match.
    _http.Post("/v1/runs/start", [this](const httplib::Request& req, httplib::Response& res) {
        nlohmann::json j;
        if (!JsonBody(req, res, j)) return;
        if (!j.contains("player") || !j["player"].is_string())
            return Error(res, 400, "\"player\" must be a string");
        if (!j.contains("level") || !j["level"].is_number_integer())
            return Error(res, 400, "\"level\" must be a whole number");
        std::optional<int> version;
        if (j.contains("version")) {
            if (!j["version"].is_number_integer()) return Error(res, 400, "\"version\" must be a whole number");
            version = j["version"].get<int>();
        }
        const std::string player = j["player"].get<std::string>();
        // Read as 64 bits and range-checked before the cast to int; cast first, 4294967297 would
        // turn into level 1.
        const long long level = j["level"].get<long long>();
        if (level < 1 || level > 100000) return Error(res, 400, "the level must be a whole number from 1 to 100000");
        Send(res, WithRetry(Db(), [&](PgConnection& c) {
                 return StartRun(c, _o.store, player, static_cast<int>(level), version);
             }));
    });

    _http.Post(R"(/v1/runs/([0-9A-Za-z]{1,64}))", [this](const httplib::Request& req, httplib::Response& res) {
        nlohmann::json j;
        if (!JsonBody(req, res, j)) return;
        if (!j.contains("replay") || !j["replay"].is_string()) return Error(res, 400, "\"replay\" must be a string");
        if (!j.contains("score") || !j["score"].is_number()) return Error(res, 400, "\"score\" must be a number");
        // Both counts are checked as 64-bit numbers, so the get<int> calls below cannot overflow.
        for (const char* k : {"boxes", "height"})
            if (!j.contains(k) || !j[k].is_number_integer() || j[k].get<long long>() < 0 ||
                j[k].get<long long>() > 1000000)
                return Error(res, 400, std::string("\"") + k + "\" must be a whole number from 0 to 1000000");
        Submission s;
        s.replay = j["replay"].get<std::string>();
        s.score = j["score"].get<double>();
        s.boxes = j["boxes"].get<int>();
        s.height = j["height"].get<int>();
        const std::string runId = req.matches[1];
        Send(res, WithRetry(Db(), [&](PgConnection& c) { return SubmitRun(c, _o.store, runId, s); }));
    });

    _http.Get(R"(/v1/runs/([0-9A-Za-z]{1,64}))", [this](const httplib::Request& req, httplib::Response& res) {
        const std::string runId = req.matches[1];
        Send(res, WithRetry(Db(), [&](PgConnection& c) { return RunStatus(c, _o.store, runId); }));
    });

    _http.Get("/v1/leaderboard", [this](const httplib::Request& req, httplib::Response& res) {
        // Level 0 stands for a missing parameter and selects the board over all levels; an
        // explicit level=0 is refused, since ParseInt starts at 1.
        int level = 0, limit = 20;
        if (req.has_param("level") && !ParseInt(req.get_param_value("level"), 1, 100000, level))
            return Error(res, 400, "\"level\" must be a whole number from 1 to 100000");
        if (req.has_param("limit") && !ParseInt(req.get_param_value("limit"), 1, 100, limit))
            return Error(res, 400, "\"limit\" must be a whole number from 1 to 100");
        Send(res, WithRetry(Db(), [&](PgConnection& c) { return Leaderboard(c, level, limit); }));
    });
}
