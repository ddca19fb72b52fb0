/*
 * Serves Bullet's allocations from free lists, one per size class, under a single mutex. A header
 * in front of each block records its class when the heap supplies it and survives reuse, so
 * freeing needs only the pointer. Blocks allocated before the routing is installed would lack that
 * header.
 */
#include "platform/BulletMemory.h"

#include <LinearMath/btAlignedAllocator.h>

#include <array>
#include <mutex>
#include <new>

namespace {

// Size classes: multiples of 16 up to 1 KiB, then powers of two.
constexpr std::size_t kHeader = 16;  // the class index, before the block (keeps 16-byte alignment)
constexpr std::size_t kSmallStep = 16, kSmallLimit = 1024;
constexpr int kSmallClasses = static_cast<int>(kSmallLimit / kSmallStep);
constexpr int kClasses = kSmallClasses + 48;

int ClassOf(std::size_t n) {
    // The last term lifts a request of 0 bytes from -1 to class 0; 16 gives 0, 17 gives 1, 1024
    // gives 63.
    if (n <= kSmallLimit) return static_cast<int>((n + kSmallStep - 1) / kSmallStep) - 1 + (n == 0);
    int c = kSmallClasses;
    std::size_t size = kSmallLimit * 2;
    while (size < n) size *= 2, ++c;
    return c;
}

std::size_t SizeOf(int c) {
    if (c < kSmallClasses) return static_cast<std::size_t>(c + 1) * kSmallStep;
    // Must mirror ClassOf: 3000 bytes gets class 65 there, and 1024 << 2 here gives 4096.
    return kSmallLimit << (c - kSmallClasses + 1);
}

// Overlays the first bytes of a freed block, so keeping one allocates nothing.
struct FreeBlock {
    FreeBlock* next;
};

struct Pool {
    std::mutex lock;
    std::array<FreeBlock*, kClasses> kept{};
    std::size_t fromHeap = 0, keptCount = 0;
};

Pool& ThePool() {
    static Pool* pool = new Pool;  // never destroyed: Bullet may free into it at exit
    return *pool;
}

void* Take(std::size_t n) {
    const int c = ClassOf(n);
    Pool& p = ThePool();
    {
        std::lock_guard<std::mutex> g(p.lock);
        if (FreeBlock* b = p.kept[static_cast<std::size_t>(c)]) {
            p.kept[static_cast<std::size_t>(c)] = b->next;
            --p.keptCount;
            return b;
        }
        ++p.fromHeap;
    }
    // Allocates the full class size, not n, so the block fits any later request of its class.
    auto* raw = static_cast<unsigned char*>(::operator new(SizeOf(c) + kHeader));
    *reinterpret_cast<int*>(raw) = c;
    return raw + kHeader;
}

void Give(void* block) {
    if (!block) return;
    const int c = *reinterpret_cast<int*>(static_cast<unsigned char*>(block) - kHeader);
    Pool& p = ThePool();
    std::lock_guard<std::mutex> g(p.lock);
    auto* b = static_cast<FreeBlock*>(block);
    b->next = p.kept[static_cast<std::size_t>(c)];
    p.kept[static_cast<std::size_t>(c)] = b;
    ++p.keptCount;
}

}  // namespace

void UseRecyclingBulletMemory() {
    static const bool installed = [] {
        btAlignedAllocSetCustom(&Take, &Give);
        return true;
    }();
    (void)installed;
}

std::size_t BulletMemoryBlocksFromHeap() {
    Pool& p = ThePool();
    std::lock_guard<std::mutex> g(p.lock);
    return p.fromHeap;
}

std::size_t BulletMemoryBlocksKept() {
    Pool& p = ThePool();
    std::lock_guard<std::mutex> g(p.lock);
    return p.keptCount;
}
