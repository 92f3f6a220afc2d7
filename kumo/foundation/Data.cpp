/*
 * Manages one malloc buffer per object: copying duplicates the bytes, while moving hands over the
 * pointer and empties the source so that only one object frees it.
 */
#include "kumo/foundation/Data.h"

#include <cstdlib>
#include <cstring>

namespace kumo {

const Data Data::Null;

Data::~Data() { clear(); }

// copy() frees the current buffer, so this relies on _bytes starting as null through its member
// initializer.
Data::Data(const Data& other) { copy(other._bytes, other._size); }

Data::Data(Data&& other) noexcept : _bytes(other._bytes), _size(other._size) {
    other._bytes = nullptr;
    other._size = 0;
}

Data& Data::operator=(const Data& other) {
    if (this != &other) {
        copy(other._bytes, other._size);
    }
    return *this;
}

Data& Data::operator=(Data&& other) noexcept {
    if (this != &other) {
        clear();
        _bytes = other._bytes;
        _size = other._size;
        other._bytes = nullptr;
        other._size = 0;
    }
    return *this;
}

void Data::copy(const unsigned char* bytes, ptrdiff_t size) {
    // The new bytes are copied before the old buffer is freed, so a range inside the
    // buffer's own bytes copies correctly.
    unsigned char* fresh = nullptr;
    if (size > 0 && bytes != nullptr) {
        fresh = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(size)));
        if (fresh != nullptr) {
            std::memcpy(fresh, bytes, static_cast<size_t>(size));
        }
    }
    // The old bytes go even when the allocation failed, which leaves the object empty.
    clear();
    if (fresh != nullptr) {
        _bytes = fresh;
        _size = size;
    }
}

void Data::fastSet(unsigned char* bytes, ptrdiff_t size) {
    _bytes = bytes;
    _size = size;
}

void Data::clear() {
    // free accepts null, and resetting the fields lets clear() run again without a double free.
    std::free(_bytes);
    _bytes = nullptr;
    _size = 0;
}

}  // namespace kumo
