// Counts heap allocations made by this thread while a scope is open, so tests
// can show that a steady frame allocates nothing.
#pragma once

#include <cstddef>

namespace alloc_count {
void Begin();
// Allocations since Begin.
size_t End();
}  // namespace alloc_count
