#pragma once
// kumo::Data: an owned byte buffer.

#include <cstddef>
#include <cstdint>

namespace kumo {

/// A byte buffer that owns its bytes. The bytes come from the system allocator
/// (malloc family) and are freed with free. An empty buffer has null bytes and size 0.
/// Move it where a buffer changes hands; copying duplicates the bytes.
class Data {
public:
    /// A process-wide empty buffer.
    static const Data Null;

    Data() = default;
    ~Data();

    /// Starts empty, then copies the other's bytes.
    Data(const Data& other);
    /// Takes the other's bytes and leaves it empty.
    Data(Data&& other) noexcept;

    /// Copies the other's bytes (nothing when it is the same object).
    Data& operator=(const Data& other);
    /// Frees what it holds, takes the other's bytes and leaves it empty
    /// (nothing when it is the same object).
    Data& operator=(Data&& other) noexcept;

    /// Frees the buffer it holds and becomes empty; when size > 0, allocates size bytes
    /// and copies them from bytes. A size of 0 or less leaves the buffer empty.
    void copy(const unsigned char* bytes, ptrdiff_t size);

    /// Adopts a buffer from the system allocator as it is, without copying and without
    /// freeing what it held: use it on an empty object.
    void fastSet(unsigned char* bytes, ptrdiff_t size);

    /// Frees the bytes and becomes empty.
    void clear();

    unsigned char* getBytes() const { return _bytes; }
    ptrdiff_t getSize() const { return _size; }

    /// True when the bytes are null or the size is 0.
    bool isNull() const { return _bytes == nullptr || _size == 0; }

private:
    unsigned char* _bytes = nullptr;
    ptrdiff_t _size = 0;
};

}  // namespace kumo
