/*
 * Makes one blocking request per call with a client of its own, so no connection carries over.
 * Without SWAYSTACK_HAS_BOARD_CLIENT, stubs refuse every origin and request instead. Either set
 * leaves through one function table, which HttpModule.cpp finds by name.
 */
#include "app/HttpExchange.h"

#if SWAYSTACK_HAS_BOARD_CLIENT
#include <httplib.h>

#include <stdexcept>

bool HttpOriginUsable(const std::string& origin) {
    try {
        return httplib::Client(origin).is_valid();
    } catch (const std::invalid_argument&) {  // a scheme the library has no client for ("ftp://...")
        return false;
    }
}

HttpReply HttpExchange(const std::string& origin, int timeoutMs, const std::string& method, const std::string& path,
                       const std::string& body) {
    // The constructor below would throw on an unsupported scheme; checking first turns that into
    // an unanswered reply.
    if (!HttpOriginUsable(origin)) {
        HttpReply reply;
        reply.error = "\"" + origin + "\" is not an address this game can reach";
        return reply;
    }
    httplib::Client c(origin);
    const time_t s = timeoutMs / 1000;
    // The remainder in microseconds: 2500 ms gives s = 2, us = 500000. Connect, read and write
    // each get this limit, so the whole exchange can outlast timeoutMs.
    const time_t us = (timeoutMs % 1000) * 1000;
    c.set_connection_timeout(s, us);
    c.set_read_timeout(s, us);
    c.set_write_timeout(s, us);
    // A request goes out in more than one write: no waiting for the server's delayed ACK between them.
    c.set_tcp_nodelay(true);
    // Anything but "POST" goes out as a GET, without body.
    const httplib::Result r = method == "POST" ? c.Post(path, body, "application/json") : c.Get(path);
    HttpReply reply;
    if (!r) {
        reply.error = httplib::to_string(r.error());
        return reply;
    }
    // A 404 or 500 counts as answered too.
    reply.answered = true;
    reply.status = r->status;
    reply.body = r->body;
    return reply;
}

std::string HttpQueryValue(const std::string& value) { return httplib::detail::encode_query_param(value); }

#else

bool HttpOriginUsable(const std::string&) { return false; }
HttpReply HttpExchange(const std::string&, int, const std::string&, const std::string&, const std::string&) {
    HttpReply reply;
    reply.error = "this build of the game has no leaderboard client";
    return reply;
}
std::string HttpQueryValue(const std::string& value) { return value; }

#endif

// C linkage keeps the name unmangled for dlsym.
extern "C" const HttpFunctions* swaystack_http_functions() {
    static const HttpFunctions functions{&HttpOriginUsable, &HttpExchange, &HttpQueryValue};
    return &functions;
}
