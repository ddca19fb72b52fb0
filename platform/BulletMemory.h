// Bullet's memory, recycled. Every block Bullet frees is kept, by its size
// class, for the next allocation of that class; only a class with nothing
// kept asks the heap (operator new). A world in steady play keeps taking and
// giving back the same few kinds of block (broadphase tree nodes as objects
// move between its trees, contact pairs and their points as they come and
// go), so once play has warmed up Bullet's step touches the heap no more.
// Memory is never handed back; the pool stays as large as the most Bullet has
// held at once.
#pragma once

#include <cstddef>

// Routes Bullet's allocations through the pool. Call before Bullet allocates
// anything (the physics world does, when the first one is made); later calls
// do nothing.
void UseRecyclingBulletMemory();

// Blocks taken from the heap so far, and blocks now kept for reuse.
std::size_t BulletMemoryBlocksFromHeap();
std::size_t BulletMemoryBlocksKept();
