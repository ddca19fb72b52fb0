// HttpExchange: one request to the leaderboard and its answer, with connect,
// read and write timeouts (cpp-httplib underneath). What BoardClient speaks
// through.
//
// The game executable does not link the HTTP library (nor, through it, TLS and
// compression): it loads the module swaystack-http.so from beside itself the
// first time a run talks to a leaderboard (app/HttpModule.cpp), so a run
// without one loads no network library. Tests and the verifiers link the
// library directly (app/HttpExchange.cpp).
#pragma once

#include <string>

struct HttpReply {
    bool answered = false;  // false: no answer at all (`error` says why)
    int status = 0;
    std::string body;
    std::string error;
};

// Whether origin ("http://host:port", "https://host[:port]") is one the client can address.
bool HttpOriginUsable(const std::string& origin);
// method: "GET" or "POST" (a POST's body is JSON).
HttpReply HttpExchange(const std::string& origin, int timeoutMs, const std::string& method, const std::string& path,
                       const std::string& body);
// value encoded for a URL's query or path, as the HTTP library encodes it.
std::string HttpQueryValue(const std::string& value);

// The three above, as the module hands them to the executable.
struct HttpFunctions {
    bool (*originUsable)(const std::string& origin);
    HttpReply (*exchange)(const std::string& origin, int timeoutMs, const std::string& method,
                          const std::string& path, const std::string& body);
    std::string (*queryValue)(const std::string& value);
};
extern "C" const HttpFunctions* swaystack_http_functions();
