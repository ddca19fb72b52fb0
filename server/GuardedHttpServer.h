// An HTTP server whose every request must arrive whole within a deadline:
// a client that trickles its request (a byte a second) is cut off when the
// deadline passes, however often single bytes arrive, so slow clients cannot
// hold the worker threads.
#pragma once

#include <httplib.h>

#include <chrono>

class GuardedHttpServer : public httplib::Server {
public:
    explicit GuardedHttpServer(std::chrono::milliseconds requestDeadline) : _deadline(requestDeadline) {}

private:
    bool process_and_close_socket(socket_t sock) override;
    std::chrono::milliseconds _deadline;
};
