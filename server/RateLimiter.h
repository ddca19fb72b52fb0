// Per-client token buckets: each client may make `rate` requests a second
// on average and `burst` at once. Buckets of clients gone quiet are dropped.
#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

class RateLimiter {
public:
    using Clock = std::chrono::steady_clock;
    RateLimiter(double rate, double burst) : _rate(rate), _burst(burst) {}
    // True when the client may go ahead (and uses one token); `now` is passed for tests.
    bool Allow(const std::string& client, Clock::time_point now = Clock::now());
    // Seconds until the client has a token again.
    double WaitSeconds(const std::string& client, Clock::time_point now = Clock::now());

private:
    struct Bucket {
        double tokens;
        Clock::time_point at;
    };
    void Refill(Bucket& b, Clock::time_point now) const;
    double _rate, _burst;
    std::mutex _mutex;
    std::unordered_map<std::string, Bucket> _buckets;
    Clock::time_point _lastSweep{};
};
