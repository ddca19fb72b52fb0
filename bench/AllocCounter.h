// Counts heap allocations for the benchmarks' "nothing allocated per step"
// figures: every operator new of the benchmark binary (it is replaced in
// AllocCounter.cpp) and every allocation Bullet makes through its own
// allocator, which calls malloc and would otherwise go unseen.
//
//   uint64_t before = AllocCount();
//   ... steady-state work ...
//   state.counters["allocs_per_step"] = double(AllocCount() - before) / steps;
#pragma once

#include <cstdint>

// Allocations so far, on every thread.
uint64_t AllocCount();
