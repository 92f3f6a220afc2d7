/*
 * Implements two growable pointer arrays that share their capacity, header and gap-closing
 * helpers: kmArray retains its elements, kmCArray only stores values. Both keep num live slots at
 * the front of a block of max slots and grow by doubling. Growth can move the block, so a pointer
 * into arr is good only until the next insertion that makes room. A failed allocation aborts the
 * process, so callers get no null to check for. Index and room checks are asserts, which vanish
 * when NDEBUG is defined, so callers must keep to the ranges themselves.
 */
#include "kumo/scene/nodes/CArray.h"

#include "kumo/foundation/Ref.h"

#include <cassert>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace kumo {

namespace {

constexpr std::int32_t kDefaultCapacity = 7;

// Zero and negative requests both become 7, so max starts at 1 or more. Doubling relies on that: a
// max of 0 would stay 0 and the loop in kmArrayEnsureExtraCapacity would never end.
std::int32_t initialCapacity(std::ptrdiff_t capacity) {
    assert(capacity <= std::numeric_limits<std::int32_t>::max());
    return capacity > 0 ? static_cast<std::int32_t>(capacity) : kDefaultCapacity;
}

std::int32_t doubled(std::int32_t max) {
    // The largest max that may still double is 1073741823, giving 2147483646; one more would
    // overflow a signed 32-bit integer.
    if (max > std::numeric_limits<std::int32_t>::max() / 2) {
        std::abort();  // the count could no longer be represented
    }
    return max * 2;
}

template <typename Slot>
Slot* reallocate(Slot* slots, std::int32_t count) {
    // Existing slots keep their contents, but the added ones are uninitialised, even in a kmArray
    // whose first block was zeroed.
    auto* grown = static_cast<Slot*>(std::realloc(slots, sizeof(Slot) * static_cast<std::size_t>(count)));
    if (grown == nullptr) {
        std::abort();
    }
    return grown;
}

// Leaves arr unset, so the caller must assign it before the array is used or freed.
template <typename Array>
Array* newHeader(std::int32_t max) {
    auto* array = static_cast<Array*>(std::malloc(sizeof(Array)));
    if (array == nullptr) {
        std::abort();
    }
    array->num = 0;
    array->max = max;
    return array;
}

// Closes the gap at index by moving the slots after it down by one.
template <typename Slot>
void closeGap(Slot* slots, std::int32_t numAfterRemoval, std::ptrdiff_t index) {
    // Expects num to be lowered already. Removing index 1 of 5 elements gives 4 - 1 = 3 slots to
    // move, 2 to 4 down to 1 to 3; removing the last gives 0. The ranges overlap, hence memmove.
    const auto moved = static_cast<std::size_t>(numAfterRemoval - index);
    if (moved > 0) {
        std::memmove(slots + index, slots + index + 1, sizeof(Slot) * moved);
    }
}

}  // namespace

kmArray* kmArrayNew(std::ptrdiff_t capacity) {
    const std::int32_t max = initialCapacity(capacity);
    auto* array = newHeader<kmArray>(max);
    array->arr = static_cast<Ref**>(std::calloc(static_cast<std::size_t>(max), sizeof(Ref*)));
    if (array->arr == nullptr) {
        std::abort();
    }
    return array;
}

void kmArrayFree(kmArray*& array) {
    if (array == nullptr) {
        return;
    }
    // The elements go first, while the header and slots still exist, since a release may run a
    // destructor that looks at this array.
    kmArrayRemoveAllObjects(array);
    std::free(array->arr);
    std::free(array);
    array = nullptr;
}

void kmArrayDoubleCapacity(kmArray* array) {
    array->max = doubled(array->max);
    array->arr = reallocate(array->arr, array->max);
}

void kmArrayEnsureExtraCapacity(kmArray* array, std::ptrdiff_t extra) {
    // May double more than once: with 7 of 7 slots used and 10 extra wanted, max goes to 14 and
    // then 28 to fit 17.
    while (array->max < array->num + extra) {
        kmArrayDoubleCapacity(array);
    }
}

// Compares addresses, not contents, in a linear scan from the front.
std::ptrdiff_t kmArrayGetIndexOfObject(const kmArray* array, const Ref* object) {
    for (std::int32_t i = 0; i < array->num; ++i) {
        if (array->arr[i] == object) {
            return i;
        }
    }
    return -1;
}

bool kmArrayContainsObject(const kmArray* array, const Ref* object) {
    return kmArrayGetIndexOfObject(array, object) != -1;
}

void kmArrayAppendObject(kmArray* array, Ref* object) {
    assert(object != nullptr && "kmArray takes no null element");
    assert(array->num < array->max && "kmArray has no room");
    object->retain();
    array->arr[array->num] = object;
    ++array->num;
}

void kmArrayAppendObjectWithResize(kmArray* array, Ref* object) {
    kmArrayEnsureExtraCapacity(array, 1);
    kmArrayAppendObject(array, object);
}

void kmArrayAppendArray(kmArray* array, const kmArray* other) {
    // Counted before the loop: other may be this array, growing as it goes.
    const std::int32_t count = other->num;
    for (std::int32_t i = 0; i < count; ++i) {
        kmArrayAppendObject(array, other->arr[i]);
    }
}

void kmArrayAppendArrayWithResize(kmArray* array, const kmArray* other) {
    // Room is made before other->arr is read, so appending an array to itself reads from the moved
    // block.
    kmArrayEnsureExtraCapacity(array, other->num);
    kmArrayAppendArray(array, other);
}

void kmArrayRemoveObjectAtIndex(kmArray* array, std::ptrdiff_t index, bool releaseObj) {
    assert(index >= 0 && index < array->num && "kmArray index out of range");
    Ref* object = array->arr[index];
    --array->num;
    closeGap(array->arr, array->num, index);
    // Released once it is out, so a destructor that this sets off finds the array whole.
    if (releaseObj && object != nullptr) {
        object->release();
    }
}

// Later duplicates stay, each with its own retain. With releaseObj false the array's retain is not
// given back, so the caller has to account for it.
void kmArrayRemoveObject(kmArray* array, const Ref* object, bool releaseObj) {
    const std::ptrdiff_t index = kmArrayGetIndexOfObject(array, object);
    if (index != -1) {
        kmArrayRemoveObjectAtIndex(array, index, releaseObj);
    }
}

void kmArrayRemoveArray(kmArray* array, const kmArray* other) {
    if (array == other) {
        // Walking the array while it shrinks would skip every other element.
        kmArrayRemoveAllObjects(array);
        return;
    }
    // Each entry of other takes out at most one occurrence: [A, A, B] less [A] leaves [A, B], and
    // less [A, A] leaves [B].
    for (std::int32_t i = 0; i < other->num; ++i) {
        kmArrayRemoveObject(array, other->arr[i], true);
    }
}

void kmArrayRemoveAllObjects(kmArray* array) {
    while (array->num > 0) {
        // Lowered before the release, so a destructor run by it no longer finds the element. The
        // loop reads num afresh, so an object appended meanwhile is released too.
        --array->num;
        Ref* object = array->arr[array->num];
        if (object != nullptr) {
            object->release();
        }
    }
}

kmCArray* kmCArrayNew(std::ptrdiff_t capacity) {
    const std::int32_t max = initialCapacity(capacity);
    auto* array = newHeader<kmCArray>(max);
    array->arr = static_cast<void**>(std::malloc(sizeof(void*) * static_cast<std::size_t>(max)));
    if (array->arr == nullptr) {
        std::abort();
    }
    return array;
}

// Takes the pointer by value, so unlike kmArrayFree it leaves the caller's variable unchanged. The
// stored values are not freed.
void kmCArrayFree(kmCArray* array) {
    if (array == nullptr) {
        return;
    }
    array->num = 0;
    std::free(array->arr);
    std::free(array);
}

void kmCArrayInsertValueAtIndex(kmCArray* array, void* value, std::ptrdiff_t index) {
    assert(index >= 0 && index <= array->num && "kmCArray index out of range");
    // Grows one element before it would be full, so there is always a spare slot.
    if (array->num + 1 >= array->max) {
        // With max 7, the insertion that finds num at 6 already doubles the room to 14. One
        // doubling is enough, because num is below max on entry.
        array->max = doubled(array->max);
        array->arr = reallocate(array->arr, array->max);
    }
    const auto moved = static_cast<std::size_t>(array->num - index);
    if (moved > 0) {
        std::memmove(array->arr + index + 1, array->arr + index, sizeof(void*) * moved);
    }
    array->arr[index] = value;
    ++array->num;
}

void kmCArrayRemoveValueAtIndex(kmCArray* array, std::ptrdiff_t index) {
    assert(index >= 0 && index < array->num && "kmCArray index out of range");
    --array->num;
    closeGap(array->arr, array->num, index);
}

}  // namespace kumo
