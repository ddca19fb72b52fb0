/*
 * Talks JSON over HTTP to the leaderboard and turns each reply into a result plus an error text.
 * Start, Submit, Status and DailyGhosts each make one blocking exchange and pass the reply through
 * Answer; only then do they judge the HTTP status, so that a refusal can be told in the board's
 * own words. The run id that Start hands out is the one Submit and Status put in their paths. The
 * object keeps just the URL and the timeout between calls. Without SWAYSTACK_HAS_BOARD_CLIENT the
 * same methods are built as stubs that fail at once.
 */
#include "app/BoardClient.h"


#if SWAYSTACK_HAS_BOARD_CLIENT
#include <nlohmann/json.hpp>

#include "app/HttpExchange.h"

namespace {
// scheme://host[:port] of a URL, without any path.
std::string Origin(const std::string& url) {
    const size_t scheme = url.find("://");
    const size_t hostAt = scheme == std::string::npos ? 0 : scheme + 3;
    const size_t path = url.find('/', hostAt);
    return path == std::string::npos ? url : url.substr(0, path);
}

// The answer's JSON object, or false with what went wrong.
bool Answer(const HttpReply& r, const std::string& what, nlohmann::json& j, std::string& error, int& status) {
    if (!r.answered) {
        error = what + ": the leaderboard did not answer (" + r.error + ")";
        return false;
    }
    // Set whatever the code is: an error reply that carries a JSON object still returns true, and
    // the caller decides what its status means. With no reply at all the caller's 0 stays.
    status = r.status;
    // The false turns exceptions off, so a body that does not parse comes back as a discarded
    // value. An array or a bare number is turned away as well, because the callers look up keys in
    // j.
    j = nlohmann::json::parse(r.body, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        error = what + ": the leaderboard answered " + std::to_string(r.status) + " without JSON";
        return false;
    }
    return true;
}
}  // namespace

BoardClient::BoardClient(std::string url, int timeoutMs) : _url(std::move(url)), _timeoutMs(timeoutMs) {}

bool BoardClient::Available(std::string&) { return true; }

bool BoardClient::Start(const std::string& player, int level, int simulationVersion, BoardToken& out,
                        std::string& error, const std::string& daily) {
    if (!HttpOriginUsable(Origin(_url))) {
        error = "the leaderboard address \"" + _url + "\" is not one this game can reach";
        return false;
    }
    // The body names either a level or a day: when `daily` is given, `level` is not sent.
    nlohmann::json body{{"player", player}, {"version", simulationVersion}};
    if (daily.empty()) body["level"] = level;
    else body["daily"] = daily;
    nlohmann::json j;
    int status = 0;
    if (!Answer(HttpExchange(Origin(_url), _timeoutMs, "POST", "/v1/runs/start", body.dump()), "starting a run", j, error, status))
        return false;
    // The seed must be an unsigned JSON integer. A negative or fractional number would pass
    // through get<uint64_t> as a different seed without complaint, and the run would be played on
    // the wrong track.
    if (status != 200 || !j.contains("runId") || !j["runId"].is_string() || !j.contains("seed") ||
        !j["seed"].is_number_unsigned()) {
        error = "starting a run: " + j.value("reason", "the leaderboard answered " + std::to_string(status));
        return false;
    }
    // `out` is written only from here on, so a start that fails above leaves the caller's token as
    // it was. A reply without a version is taken to mean the version that was sent.
    out.runId = j["runId"].get<std::string>();
    out.seed = j["seed"].get<uint64_t>();
    out.version = j.value("version", simulationVersion);
    out.expires = j.value("expires", "");
    return true;
}

// The result tells the caller what to do with its copy of the run: BoardOutbox keeps the file on
// Later and removes it on Taken and Refused. Without a JSON object nothing is known of the run's
// fate, so even a 422 with a plain text body counts as Later.
BoardClient::Sent BoardClient::Submit(const std::string& runId, const std::string& replay, double score, int boxes,
                                      int height, std::string& error) {
    const nlohmann::json body{{"replay", replay}, {"score", score}, {"boxes", boxes}, {"height", height}};
    nlohmann::json j;
    int status = 0;
    if (!Answer(HttpExchange(Origin(_url), _timeoutMs, "POST", "/v1/runs/" + runId, body.dump()), "sending the run", j, error, status))
        return Sent::Later;
    // Refused at the door (422) or sent before (409) is a verdict too: the status read says it.
    if (status == 202 || status == 409 || status == 422) return Sent::Taken;
    error = "sending the run: " + j.value("reason", "the leaderboard answered " + std::to_string(status));
    // 429 and the 5xx codes speak of the board's state, not of the run, so a 503 gives Later. Any
    // other code that gets this far, such as 400 or 404, gives Refused.
    return status == 429 || status >= 500 ? Sent::Later : Sent::Refused;
}

bool BoardClient::Status(const std::string& runId, BoardVerdict& out, std::string& error) {
    nlohmann::json j;
    int status = 0;
    if (!Answer(HttpExchange(Origin(_url), _timeoutMs, "GET", "/v1/runs/" + runId, ""), "reading the verdict", j, error, status)) return false;
    if (status != 200 || !j.contains("status") || !j["status"].is_string()) {
        error = "reading the verdict: " + j.value("reason", "the leaderboard answered " + std::to_string(status));
        return false;
    }
    out.status = j["status"].get<std::string>();
    // Only the status is required. A reason, score or rank that is absent or of another type
    // becomes empty or 0, so a run still waiting for its verdict reads without an error.
    out.reason = j.contains("reason") && j["reason"].is_string() ? j["reason"].get<std::string>() : "";
    out.score = j.contains("score") && j["score"].is_number() ? j["score"].get<double>() : 0;
    out.rank = j.contains("rank") && j["rank"].is_number_integer() ? j["rank"].get<int>() : 0;
    return true;
}

namespace {
// Standard base64, as the board sends ghost files; false on any other character.
bool FromBase64(const std::string& text, std::string& out) {
    // Each character adds six bits to acc, and a byte leaves as soon as eight are held. For
    // "TWFu", T (19) and W (22) make 1238 in 12 bits; shifted right by 4 that is 77, 'M', and 4
    // bits wait for the next character. The whole text gives "Man". Old bits run off the top of
    // the unsigned acc, and the mask hides those still there.
    out.clear();
    out.reserve(text.size() / 4 * 3);
    uint32_t acc = 0;
    int bits = 0;
    size_t pad = 0;
    for (char c : text) {
        int v;
        if (c >= 'A' && c <= 'Z') v = c - 'A';
        else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
        else if (c >= '0' && c <= '9') v = c - '0' + 52;
        else if (c == '+') v = 62;
        else if (c == '/') v = 63;
        else if (c == '=') {
            ++pad;
            continue;
        } else return false;
        if (pad) return false;  // nothing after the padding
        acc = (acc << 6) | static_cast<uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((acc >> bits) & 0xFF);
        }
    }
    // Padding may be left out, and bits short of a full byte are dropped: "TQ" and "TQ==" both
    // give "M".
    return pad <= 2;
}
}  // namespace

// `error` can be set even when this returns true: a malformed entry is skipped and named there
// while the other is still delivered. An entry the board leaves out is no error, so true with an
// empty `out` is a normal answer.
bool BoardClient::DailyGhosts(const std::string& daily, const std::string& player, std::vector<BoardGhost>& out,
                              std::string& error) {
    out.clear();
    if (!HttpOriginUsable(Origin(_url))) {
        error = "the leaderboard address \"" + _url + "\" is not one this game can reach";
        return false;
    }
    const std::string path = "/v1/daily/" + HttpQueryValue(daily) +
                             "/ghosts?player=" + HttpQueryValue(player);
    nlohmann::json j;
    int status = 0;
    if (!Answer(HttpExchange(Origin(_url), _timeoutMs, "GET", path, ""), "fetching the day's ghosts", j, error, status)) return false;
    if (status != 200) {
        error = "fetching the day's ghosts: " + j.value("reason", "the leaderboard answered " + std::to_string(status));
        return false;
    }
    // The order matters: "best" comes first, so when "above" is compared with out.front() below,
    // that can only be the day's best.
    for (const char* role : {"best", "above"}) {
        if (!j.contains(role) || !j[role].is_object()) continue;
        const nlohmann::json& e = j[role];
        BoardGhost g;
        g.role = role;
        // FromBase64 stands last in the chain because it needs the ghost to be a string, and it
        // fills g.file as it tests.
        if (!e.contains("ghost") || !e["ghost"].is_string() || !e.contains("player") || !e["player"].is_string() ||
            !e.contains("runId") || !e["runId"].is_string() || !FromBase64(e["ghost"].get<std::string>(), g.file)) {
            error = std::string("fetching the day's ghosts: the \"") + role + "\" entry is malformed";
            continue;
        }
        g.runId = e["runId"].get<std::string>();
        g.player = e["player"].get<std::string>();
        g.score = e.contains("score") && e["score"].is_number() ? e["score"].get<double>() : 0;
        // The day's best may be the run just above too: one ghost of it is enough.
        if (!out.empty() && out.front().runId == g.runId) continue;
        out.push_back(std::move(g));
    }
    return true;
}

#else

// The casts count as a use of the two fields, which no stub reads, for compilers that warn about
// unused private members.
BoardClient::BoardClient(std::string url, int timeoutMs) : _url(std::move(url)), _timeoutMs(timeoutMs) {
    (void)_url;
    (void)_timeoutMs;
}

bool BoardClient::Available(std::string& error) {
    error = "this build of the game has no leaderboard client";
    return false;
}

bool BoardClient::Start(const std::string&, int, int, BoardToken&, std::string& error, const std::string&) {
    return Available(error);
}
bool BoardClient::DailyGhosts(const std::string&, const std::string&, std::vector<BoardGhost>&, std::string& error) {
    return Available(error);
}
BoardClient::Sent BoardClient::Submit(const std::string&, const std::string&, double, int, int, std::string& error) {
    Available(error);
    // Refused rather than Later: a build without the client can never send the run, and Later
    // would have BoardOutbox retry it without end.
    return Sent::Refused;
}
bool BoardClient::Status(const std::string&, BoardVerdict&, std::string& error) { return Available(error); }

#endif
