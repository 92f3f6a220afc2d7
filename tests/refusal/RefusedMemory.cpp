// The program's own global allocation functions, on malloc and free so that every pair
// matches (AddressSanitizer sees malloc and free alike), with the refusal of RefusedMemory.

#include "refusal/RefusedMemory.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {

// The state behind RefusedMemory, which has no fields of its own: its constructor fills this in
// and `refuses` reads and updates it. There is one per thread, so one RefusedMemory at a time may
// live on a thread.
struct Refusal {
    bool armed;
    uint64_t from;
    std::size_t atLeast;
    uint64_t counted;
    uint64_t refused;
    // Borrowed, not owned: the vector must outlive the RefusedMemory it was given to. Null when no
    // sizes are wanted.
    std::vector<std::size_t>* sizes;
};

// Zero-initialised: no constructor runs for it on any thread.
thread_local Refusal tRefusal;

// Whether this allocation is refused, counting it.
bool refuses(std::size_t size) {
    Refusal& r = tRefusal;
    if (!r.armed || size < r.atLeast) {
        return false;
    }
    // Noted before the decision below, so refused sizes are listed too. A push_back beyond the
    // capacity would call operator new and come back into this function.
    if (r.sizes != nullptr && r.sizes->size() < r.sizes->capacity()) {
        r.sizes->push_back(size);  // within the room reserved: no allocation
    }
    // The old count is this allocation's index. With `from` 2, allocations 0 and 1 pass and the
    // third, index 2, is refused, as are those after it; `counted` goes on rising through
    // refusals.
    if (r.counted++ < r.from) {
        return false;
    }
    ++r.refused;
    return true;
}

void* allocate(std::size_t size) {
    if (refuses(size)) {
        // A refusal throws at once, without asking the new-handler.
        throw std::bad_alloc();
    }
    // A handler that returns may have freed something, so malloc is tried again. The loop ends
    // with a block, with no handler installed, or with an exception from the handler.
    for (;;) {
        // malloc(0) may return null, which would look like a failure here, while operator new owes
        // a non-null pointer: one byte is asked for instead.
        if (void* block = std::malloc(size == 0 ? 1 : size)) {
            return block;
        }
        std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) {
            throw std::bad_alloc();
        }
        handler();
    }
}

void* allocateAligned(std::size_t size, std::align_val_t alignment) {
    if (refuses(size)) {
        throw std::bad_alloc();
    }
    // posix_memalign takes no alignment below the size of a pointer: where that is 8, a request
    // for 4 is raised to 8.
    const std::size_t align = std::max(static_cast<std::size_t>(alignment), sizeof(void*));
    for (;;) {
        void* block = nullptr;
        if (posix_memalign(&block, align, size == 0 ? 1 : size) == 0) {
            return block;
        }
        std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) {
            throw std::bad_alloc();
        }
        handler();
    }
}

// Gives the nothrow operators their null by catching what the throwing path throws. Being
// noexcept, it ends the program if a new-handler throws something other than std::bad_alloc.
template <typename Allocate>
void* withoutThrowing(Allocate allocate) noexcept {
    try {
        return allocate();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace

namespace kumo::test {

RefusedMemory::RefusedMemory(uint64_t from, std::size_t atLeast, std::vector<std::size_t>* sizes) {
    // Both counts start again at 0 for each RefusedMemory.
    tRefusal = Refusal{true, from, atLeast, 0, 0, sizes};
}

// Clearing the flag is enough: `refuses` tests it first and then touches neither the counts nor
// the borrowed vector.
RefusedMemory::~RefusedMemory() { tRefusal.armed = false; }

// Reads the calling thread's state, so ask on the thread that made the object.
uint64_t RefusedMemory::counted() const { return tRefusal.counted; }

uint64_t RefusedMemory::refused() const { return tRefusal.refused; }

}  // namespace kumo::test

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return withoutThrowing([size] { return allocate(size); });
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return withoutThrowing([size] { return allocate(size); });
}
void* operator new(std::size_t size, std::align_val_t alignment) { return allocateAligned(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return allocateAligned(size, alignment); }
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return withoutThrowing([size, alignment] { return allocateAligned(size, alignment); });
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return withoutThrowing([size, alignment] { return allocateAligned(size, alignment); });
}

// free takes null, and blocks from posix_memalign as well as malloc, so the sized and aligned
// forms below can ignore their extra arguments.
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { std::free(block); }
