#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace {
thread_local bool t_counting = false;
thread_local size_t t_count = 0;
}  // namespace

namespace alloc_count {
void Begin() {
    t_count = 0;
    t_counting = true;
}
size_t End() {
    t_counting = false;
    return t_count;
}
}  // namespace alloc_count

void* operator new(std::size_t n) {
    if (t_counting) ++t_count;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    return operator new(n);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
