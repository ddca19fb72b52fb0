// The render tests count allocations with the benchmarks' counter (it replaces
// operator new for the binary it is linked into); compiling it here links it
// into this suite too.
#include "bench/AllocCounter.cpp"  // NOLINT(bugprone-suspicious-include)
