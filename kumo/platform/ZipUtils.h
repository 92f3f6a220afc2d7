#pragma once

#include <sys/types.h>

#include <cstdint>

namespace kumo {

/// Unpacking of compressed byte buffers: zlib and gzip streams, and the engine's KCZ image
/// container (a 16-byte header in front of a zlib stream, optionally enciphered).
///
/// Output buffers come from malloc and belong to the caller, who frees them. On failure
/// nothing is handed over: `*out` is null. Input is checked against the bytes there are,
/// and no output grows past `getInflateLimit()` bytes, so hostile input fails instead of
/// crashing or eating memory.
class ZipUtils {
public:
    /// The default cap on the output of one inflation (256 MiB).
    static constexpr ssize_t kDefaultInflateLimit = 256 * 1024 * 1024;

    /// Inflates a zlib or gzip stream (recognised by its header) into a buffer that starts
    /// at `outLengthHint` bytes and doubles as needed. Returns the number of bytes in
    /// `*out`, or 0 with `*out` null on any error: a damaged or truncated stream, output
    /// beyond the limit, no memory, or a stream that inflates to nothing.
    static ssize_t inflateMemoryWithHint(unsigned char* in, ssize_t inLength, unsigned char** out,
                                         ssize_t outLengthHint);
    /// The same with the output capped at `outLengthLimit` bytes (never above
    /// `getInflateLimit()`): for callers that know how much a stream may hold, so that a
    /// stream that inflates to more fails without filling memory first.
    static ssize_t inflateMemoryWithHint(unsigned char* in, ssize_t inLength, unsigned char** out,
                                         ssize_t outLengthHint, ssize_t outLengthLimit);
    /// The same with a starting size of 256 KB.
    static ssize_t inflateMemory(unsigned char* in, ssize_t inLength, unsigned char** out);

    /// At least 2 bytes starting 1F 8B.
    static bool isGZipBuffer(const unsigned char* buffer, ssize_t len);
    /// At least 16 bytes starting "KCZ!" (plain) or "KCZp" (enciphered).
    static bool isKCZBuffer(const unsigned char* buffer, ssize_t len);
    /// Unpacks a KCZ container: the uncompressed length from its header, with the bytes in
    /// `*out`, or -1 with `*out` null when the header is wrong (signature, compression
    /// type, version, fewer than 16 bytes, a length of 0 or beyond the limit) or the stream
    /// does not inflate to exactly that length. An enciphered container is deciphered in
    /// place in the caller's buffer first.
    static ssize_t inflateKCZBuffer(const unsigned char* buffer, ssize_t len, unsigned char** out);

    /// The key of enciphered containers; set it before the first one is read.
    static void setKCZKey(uint32_t key0, uint32_t key1, uint32_t key2, uint32_t key3);
    /// Sets one of the four key words (index 0 to 3; other indexes are ignored).
    static void setKCZKeyPart(int index, uint32_t value);

    /// The cap on the output of one inflation; at least 1.
    static void setInflateLimit(ssize_t bytes);
    static ssize_t getInflateLimit();

private:
    /// The inflate loop behind `inflateMemoryWithHint`: zlib's result code (Z_OK on
    /// success, with the buffer in `*out` and its length in `*outLength`). The output
    /// stops at `outLengthLimit` bytes.
    static int inflateWithGrowingBuffer(unsigned char* in, ssize_t inLength, unsigned char** out,
                                        ssize_t* outLength, ssize_t outLengthHint, ssize_t outLengthLimit);
};

}  // namespace kumo
