#pragma once
// Heap allocations made through operator new by the whole benchmark program, counted so
// that a benchmark can report how many of its steady-state frames still allocate.

#include <cstdint>

namespace bench {

/// Allocations made so far (every thread).
std::uint64_t allocationCount();

}  // namespace bench
