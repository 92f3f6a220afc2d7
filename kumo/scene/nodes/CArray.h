#pragma once
// Plain growable arrays on the C allocator, for the engine's hottest per-frame lists.

#include <cstddef>
#include <cstdint>

namespace kumo {

class Ref;

/// An array of Ref pointers that retains what it holds. Slots below num hold the
/// elements; slots from num up to max are spare room.
struct kmArray {
    std::int32_t num;
    std::int32_t max;
    Ref** arr;
};

/// An array of pointer-size values that owns nothing. Slots beyond num are
/// uninitialised.
struct kmCArray {
    std::int32_t num;
    std::int32_t max;
    void** arr;
};

// kmArray. Indices must lie within 0 to num - 1 (num for insertion), and plain appends
// need room already made; the "WithResize" forms make it.

/// Room for capacity elements, or 7 when capacity is 0; the slots are zeroed.
kmArray* kmArrayNew(std::ptrdiff_t capacity);

/// Releases every element and frees the array; the caller's pointer becomes null.
/// Accepts null.
void kmArrayFree(kmArray*& array);

/// Doubles the room.
void kmArrayDoubleCapacity(kmArray* array);

/// Doubles the room until it fits num + extra elements.
void kmArrayEnsureExtraCapacity(kmArray* array, std::ptrdiff_t extra);

/// Index of the first occurrence, or -1.
std::ptrdiff_t kmArrayGetIndexOfObject(const kmArray* array, const Ref* object);
bool kmArrayContainsObject(const kmArray* array, const Ref* object);

/// Retains the object and stores it at the end.
void kmArrayAppendObject(kmArray* array, Ref* object);
void kmArrayAppendObjectWithResize(kmArray* array, Ref* object);

/// Appends (retaining) every element of other, in order; other may be array itself.
void kmArrayAppendArray(kmArray* array, const kmArray* other);
void kmArrayAppendArrayWithResize(kmArray* array, const kmArray* other);

/// Removes the element at index, keeping the order of the rest; releases it when
/// releaseObj is set (after it has left the array).
void kmArrayRemoveObjectAtIndex(kmArray* array, std::ptrdiff_t index, bool releaseObj = true);

/// Removes the first occurrence of the object, if any.
void kmArrayRemoveObject(kmArray* array, const Ref* object, bool releaseObj = true);

/// Removes (releasing) the first occurrence here of each element of other.
void kmArrayRemoveArray(kmArray* array, const kmArray* other);

/// Releases the elements from the last to the first, leaving the array empty.
void kmArrayRemoveAllObjects(kmArray* array);

// kmCArray.

/// Room for capacity values, or 7 when capacity is 0; the slots are not cleared.
kmCArray* kmCArrayNew(std::ptrdiff_t capacity);

/// Frees the array. Accepts null.
void kmCArrayFree(kmCArray* array);

/// Stores the value at index, moving later values up by one. The room doubles first
/// when the insertion would fill it.
void kmCArrayInsertValueAtIndex(kmCArray* array, void* value, std::ptrdiff_t index);

/// Removes the value at index, moving later values down by one.
void kmCArrayRemoveValueAtIndex(kmCArray* array, std::ptrdiff_t index);

}  // namespace kumo
