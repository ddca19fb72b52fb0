#include "app/BoardClient.h"


#if SWAYSTACK_HAS_BOARD_CLIENT
#include <httplib.h>

#include <memory>

#include <nlohmann/json.hpp>

namespace {
// scheme://host[:port] of a URL, without any path.
std::string Origin(const std::string& url) {
    const size_t scheme = url.find("://");
    const size_t hostAt = scheme == std::string::npos ? 0 : scheme + 3;
    const size_t path = url.find('/', hostAt);
    return path == std::string::npos ? url : url.substr(0, path);
}

std::unique_ptr<httplib::Client> Connect(const std::string& url, int timeoutMs) {
    auto c = std::make_unique<httplib::Client>(Origin(url));
    const time_t s = timeoutMs / 1000;
    const time_t us = (timeoutMs % 1000) * 1000;
    c->set_connection_timeout(s, us);
    c->set_read_timeout(s, us);
    c->set_write_timeout(s, us);
    // A request goes out in more than one write: no waiting for the server's delayed ACK between them.
    c->set_tcp_nodelay(true);
    return c;
}

// The answer's JSON object, or false with what went wrong.
bool Answer(const httplib::Result& r, const std::string& what, nlohmann::json& j, std::string& error, int& status) {
    if (!r) {
        error = what + ": the leaderboard did not answer (" + httplib::to_string(r.error()) + ")";
        return false;
    }
    status = r->status;
    j = nlohmann::json::parse(r->body, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        error = what + ": the leaderboard answered " + std::to_string(r->status) + " without JSON";
        return false;
    }
    return true;
}
}  // namespace

BoardClient::BoardClient(std::string url, int timeoutMs) : _url(std::move(url)), _timeoutMs(timeoutMs) {}

bool BoardClient::Available(std::string&) { return true; }

bool BoardClient::Start(const std::string& player, int level, int simulationVersion, BoardToken& out,
                        std::string& error) {
    auto c = Connect(_url, _timeoutMs);
    if (!c->is_valid()) {
        error = "the leaderboard address \"" + _url + "\" is not one this game can reach";
        return false;
    }
    const nlohmann::json body{{"player", player}, {"level", level}, {"version", simulationVersion}};
    nlohmann::json j;
    int status = 0;
    if (!Answer(c->Post("/v1/runs/start", body.dump(), "application/json"), "starting a run", j, error, status))
        return false;
    if (status != 200 || !j.contains("runId") || !j["runId"].is_string() || !j.contains("seed") ||
        !j["seed"].is_number_unsigned()) {
        error = "starting a run: " + j.value("reason", "the leaderboard answered " + std::to_string(status));
        return false;
    }
    out.runId = j["runId"].get<std::string>();
    out.seed = j["seed"].get<uint64_t>();
    out.version = j.value("version", simulationVersion);
    out.expires = j.value("expires", "");
    return true;
}

BoardClient::Sent BoardClient::Submit(const std::string& runId, const std::string& replay, double score, int boxes,
                                      int height, std::string& error) {
    auto c = Connect(_url, _timeoutMs);
    const nlohmann::json body{{"replay", replay}, {"score", score}, {"boxes", boxes}, {"height", height}};
    nlohmann::json j;
    int status = 0;
    if (!Answer(c->Post("/v1/runs/" + runId, body.dump(), "application/json"), "sending the run", j, error, status))
        return Sent::Later;
    // Refused at the door (422) or sent before (409) is a verdict too: the status read says it.
    if (status == 202 || status == 409 || status == 422) return Sent::Taken;
    error = "sending the run: " + j.value("reason", "the leaderboard answered " + std::to_string(status));
    return status == 429 || status >= 500 ? Sent::Later : Sent::Refused;
}

bool BoardClient::Status(const std::string& runId, BoardVerdict& out, std::string& error) {
    auto c = Connect(_url, _timeoutMs);
    nlohmann::json j;
    int status = 0;
    if (!Answer(c->Get("/v1/runs/" + runId), "reading the verdict", j, error, status)) return false;
    if (status != 200 || !j.contains("status") || !j["status"].is_string()) {
        error = "reading the verdict: " + j.value("reason", "the leaderboard answered " + std::to_string(status));
        return false;
    }
    out.status = j["status"].get<std::string>();
    out.reason = j.contains("reason") && j["reason"].is_string() ? j["reason"].get<std::string>() : "";
    out.score = j.contains("score") && j["score"].is_number() ? j["score"].get<double>() : 0;
    out.rank = j.contains("rank") && j["rank"].is_number_integer() ? j["rank"].get<int>() : 0;
    return true;
}

#else

BoardClient::BoardClient(std::string url, int timeoutMs) : _url(std::move(url)), _timeoutMs(timeoutMs) {
    (void)_url;
    (void)_timeoutMs;
}

bool BoardClient::Available(std::string& error) {
    error = "this build of the game has no leaderboard client";
    return false;
}

bool BoardClient::Start(const std::string&, int, int, BoardToken&, std::string& error) { return Available(error); }
BoardClient::Sent BoardClient::Submit(const std::string&, const std::string&, double, int, int, std::string& error) {
    Available(error);
    return Sent::Refused;
}
bool BoardClient::Status(const std::string&, BoardVerdict&, std::string& error) { return Available(error); }

#endif
