// Counts heap allocations for the benchmarks' "nothing allocated per step"
// figures: every operator new of the benchmark binary (it is replaced in
// AllocCounter.cpp). Bullet's own allocations come from the physics world's
// recycling pool (platform/BulletMemory.h), which goes to operator new for
// every block it has to take from the heap, so those are counted too.
//
//   uint64_t before = AllocCount();
//   ... steady-state work ...
//   state.counters["allocs_per_step"] = double(AllocCount() - before) / steps;
#pragma once

#include <cstdint>

// Allocations so far, on every thread.
uint64_t AllocCount();
