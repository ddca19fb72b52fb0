/*
 * Serves one accepted connection, holding each request to an absolute deadline. The loop waits for
 * the first bytes of a request under the keep-alive limit, then sets a new deadline and lets
 * httplib read, handle and answer through a DeadlineStream. The stream polls before each read or
 * write for no longer than the time left, so steady small progress never extends the deadline. The
 * socket belongs to this code, which shuts and closes it when the loop ends.
 */
#include "server/GuardedHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace {
using Clock = std::chrono::steady_clock;

// A socket stream that gives up once its deadline has passed.
class DeadlineStream : public httplib::Stream {
public:
    DeadlineStream(int sock, std::chrono::milliseconds readTimeout, std::chrono::milliseconds writeTimeout)
        : _sock(sock), _readTimeout(readTimeout), _writeTimeout(writeTimeout) {}
    void SetDeadline(Clock::time_point d) { _deadline = d; }

    // Waits for the shorter of the timeout and the time left: with 300 ms left and a timeout of
    // 5000 ms, poll gets 300. False stands for a passed deadline, a timeout or a poll error alike.
    bool WaitFor(short events, std::chrono::milliseconds timeout) const {
        for (;;) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(_deadline - Clock::now());
            if (left.count() <= 0) return false;
            pollfd p{_sock, events, 0};
            const int n = ::poll(&p, 1, static_cast<int>(std::min(left, timeout).count()));
            // A signal can interrupt poll. Going round again recomputes the time left, so
            // interruptions cannot carry the wait past the deadline.
            if (n < 0 && errno == EINTR) continue;
            // A hang-up or socket error counts as ready, so the recv or send that follows reports
            // it at once.
            return n > 0 && (p.revents & (events | POLLHUP | POLLERR));
        }
    }
    bool is_readable() const override { return WaitFor(POLLIN, _readTimeout); }
    bool is_writable() const override { return WaitFor(POLLOUT, _writeTimeout); }
    // Gives -1 when the wait fails and 0 when the peer has closed its side; a positive count may
    // be less than size.
    ssize_t read(char* ptr, size_t size) override {
        if (!is_readable()) return -1;
        for (;;) {
            ssize_t n = ::recv(_sock, ptr, size, 0);
            if (n < 0 && errno == EINTR) continue;
            return n;
        }
    }
    ssize_t write(const char* ptr, size_t size) override {
        if (!is_writable()) return -1;
        for (;;) {
            // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of a
            // SIGPIPE. The count returned may be less than size.
            ssize_t n = ::send(_sock, ptr, size, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            return n;
        }
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override { Address(true, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { Address(false, ip, port); }
    socket_t socket() const override { return _sock; }

private:
    // If the lookup fails, ip and port keep the values the caller gave them. sockaddr_storage has
    // room for either address family, and ss_family tells which one to read it as.
    void Address(bool remote, std::string& ip, int& port) const {
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        auto* sa = reinterpret_cast<sockaddr*>(&addr);
        if ((remote ? getpeername(_sock, sa, &len) : getsockname(_sock, sa, &len)) != 0) return;
        char buf[INET6_ADDRSTRLEN] = {};
        if (addr.ss_family == AF_INET) {
            auto* in = reinterpret_cast<sockaddr_in*>(&addr);
            inet_ntop(AF_INET, &in->sin_addr, buf, sizeof buf);
            port = ntohs(in->sin_port);
        } else if (addr.ss_family == AF_INET6) {
            auto* in = reinterpret_cast<sockaddr_in6*>(&addr);
            inet_ntop(AF_INET6, &in->sin6_addr, buf, sizeof buf);
            port = ntohs(in->sin6_port);
        }
        ip = buf;
    }
    int _sock;
    std::chrono::milliseconds _readTimeout, _writeTimeout;
    // Already expired at the start: until SetDeadline is called, WaitFor returns false without
    // polling.
    Clock::time_point _deadline = Clock::now();
};
}  // namespace

bool GuardedHttpServer::process_and_close_socket(socket_t sock) {
    using std::chrono::milliseconds;
    using std::chrono::seconds;
    // httplib keeps a timeout as seconds plus microseconds: 5 and 250000 make 5250 ms. Anything
    // below a millisecond is dropped.
    const auto readTimeout = std::chrono::duration_cast<milliseconds>(seconds(read_timeout_sec_)) +
                             std::chrono::duration_cast<milliseconds>(std::chrono::microseconds(read_timeout_usec_));
    const auto writeTimeout =
        std::chrono::duration_cast<milliseconds>(seconds(write_timeout_sec_)) +
        std::chrono::duration_cast<milliseconds>(std::chrono::microseconds(write_timeout_usec_));
    // A response goes out in more than one write; without this the second waits for the client's delayed ACK.
    const int on = 1;
    ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    DeadlineStream strm(sock, readTimeout, writeTimeout);
    bool ok = false;
    // is_running is asked again before each request, so a stopping server takes no further request
    // from a kept-alive connection.
    for (size_t left = keep_alive_max_count_; left > 0 && is_running(); --left) {
        // Between requests a kept-alive connection may idle for the keep-alive time...
        strm.SetDeadline(Clock::now() + seconds(keep_alive_timeout_sec_));
        // Polling consumes nothing, so process_request still finds the request from its first
        // byte.
        if (!strm.WaitFor(POLLIN, seconds(keep_alive_timeout_sec_))) break;
        // ...and once a request begins it must be in, handled and answered before the deadline.
        strm.SetDeadline(Clock::now() + _deadline);
        bool closed = false;
        // Passing true on the last permitted request tells httplib to close the connection after
        // it. The deadline acts only where the stream waits: a handler that overruns is not
        // interrupted, but its answer can no longer be written.
        ok = process_request(strm, left == 1, closed, nullptr);
        if (!ok || closed) break;
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return ok;
}
