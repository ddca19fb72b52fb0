/*
 * Allows or refuses requests by a token count per client that grows with time. Allow and
 * WaitSeconds both take the mutex and call Refill before they read a count; Refill relies on that
 * lock.
 */
#include "server/RateLimiter.h"

#include <algorithm>

void RateLimiter::Refill(Bucket& b, Clock::time_point now) const {
    const double dt = std::chrono::duration<double>(now - b.at).count();
    // At rate 2 and burst 5, a bucket with 1 token holds 4 after 1.5 seconds and stops at 5.
    if (dt > 0) b.tokens = std::min(_burst, b.tokens + dt * _rate);
    // Never moves back: a caller whose now is older must not make the same time count twice.
    b.at = std::max(b.at, now);
}

bool RateLimiter::Allow(const std::string& client, Clock::time_point now) {
    std::lock_guard lock(_mutex);
    // A full bucket is the same as none: sweep those now and then so the map stays small.
    if (now - _lastSweep > std::chrono::seconds(60)) {
        _lastSweep = now;
        for (auto it = _buckets.begin(); it != _buckets.end();) {
            Refill(it->second, now);
            it = it->second.tokens >= _burst ? _buckets.erase(it) : std::next(it);
        }
    }
    // A new client starts with a full bucket.
    auto [it, fresh] = _buckets.try_emplace(client, Bucket{_burst, now});
    Bucket& b = it->second;
    Refill(b, now);
    if (b.tokens < 1.0) return false;
    b.tokens -= 1.0;
    return true;
}

double RateLimiter::WaitSeconds(const std::string& client, Clock::time_point now) {
    std::lock_guard lock(_mutex);
    auto it = _buckets.find(client);
    if (it == _buckets.end()) return 0;
    Refill(it->second, now);
    // With 0.5 tokens at rate 2 the wait is 0.25 seconds. Asking uses no token.
    return it->second.tokens >= 1.0 ? 0 : (1.0 - it->second.tokens) / _rate;
}
