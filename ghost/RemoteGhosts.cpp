/*
 * One shared pointer behind a mutex, with a counter beside it that lets a poller skip the lock
 * while the number stands still.
 */
#include "ghost/RemoteGhosts.h"

#include <mutex>

namespace RemoteGhosts {
namespace {
std::mutex gMutex;
std::shared_ptr<const RemoteGhostSet> gSet;
std::atomic<uint32_t> gGeneration{0};
}  // namespace

void Offer(std::shared_ptr<const RemoteGhostSet> set) {
    {
        std::lock_guard<std::mutex> lock(gMutex);
        gSet = std::move(set);
    }
    // Raised after the swap, so a reader that sees the new number finds this set or a later one.
    gGeneration.fetch_add(1, std::memory_order_release);
}

void Clear() { Offer(nullptr); }

uint32_t Generation() { return gGeneration.load(std::memory_order_acquire); }

std::shared_ptr<const RemoteGhostSet> Current() {
    std::lock_guard<std::mutex> lock(gMutex);
    return gSet;
}
}  // namespace RemoteGhosts
