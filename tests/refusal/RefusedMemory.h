#pragma once
// Memory refused as the system refuses what it has not: this program replaces the global
// allocation functions (every form of operator new and delete, on malloc and free) with
// ones that, while a `RefusedMemory` lives on the calling thread, count what is asked for
// and refuse it from a chosen allocation on. Other threads allocate as ever.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace kumo::test {

class RefusedMemory {
public:
    /// Counts nothing past this: nothing is refused.
    static constexpr uint64_t kNever = std::numeric_limits<uint64_t>::max();

    /// Refuses, with std::bad_alloc (or null from the nothrow forms), every allocation of at
    /// least `atLeast` bytes from the `from`-th of them on, counting from 0. Given
    /// `sizes`, the sizes of those allocations are noted there as they come, up to the room
    /// it has reserved (it never grows while it notes).
    explicit RefusedMemory(uint64_t from, std::size_t atLeast = 0, std::vector<std::size_t>* sizes = nullptr);
    /// Lifts the refusal.
    ~RefusedMemory();
    RefusedMemory(const RefusedMemory&) = delete;
    RefusedMemory& operator=(const RefusedMemory&) = delete;

    /// The allocations of at least `atLeast` bytes asked for so far, refused or not.
    uint64_t counted() const;
    /// Those refused.
    uint64_t refused() const;
};

}  // namespace kumo::test
