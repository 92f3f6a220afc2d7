/*
 * Inflates zlib and gzip streams into malloc'd buffers and unpacks KCZ containers. The
 * inflateMemory variants lead to one growing-buffer loop, since their output size is not known
 * beforehand. A KCZ header states its size, so that path allocates once and calls uncompress,
 * after deciphering the bytes if the signature asks for it. Two pieces of state are shared by all
 * calls: an atomic output limit, which both paths consult, and the cipher's key with its key
 * stream, guarded by a mutex and rebuilt lazily after a key change.
 */
#include "kumo/platform/ZipUtils.h"

#include "kumo/foundation/Log.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace kumo {

namespace {

constexpr ssize_t kDefaultHint = 256 * 1024;
// Bytes 0-3 signature, 4-5 compression type, 6-7 version, 12-15 uncompressed length, the numbers
// big-endian; bytes 8-11 are not looked at here. The zlib stream follows.
constexpr size_t kKCZHeaderSize = 16;
// The most a deflate stream gives per byte: a 258-byte match in two bits.
constexpr uint64_t kMaxDeflateRatio = 1032;

std::atomic<ssize_t> inflateLimit{ZipUtils::kDefaultInflateLimit};

// Enciphered containers: the key and the key stream made from it, built once per key.
constexpr int kKeyStreamWords = 1024;
constexpr int kFullyEnciphered = 512;
constexpr int kEncipherDistance = 64;

// The mutex covers every other field. While `built` is false the stream does not match the key and
// must not be used.
struct Cipher {
    std::mutex mutex;
    uint32_t key[4] = {0, 0, 0, 0};
    uint32_t stream[kKeyStreamWords] = {};
    bool built = false;
};

Cipher& cipher() {
    static Cipher c;
    return c;
}

// XXTEA (Corrected Block TEA) over the whole block, in place: the standard constant
// and 6 + 52 / n = 6 cycles for a block of 1024 words.
void buildKeyStream(Cipher& c) {
    // The key stream is an encrypted block of zeros, so a rebuild has to clear what the previous
    // key left behind.
    std::fill(std::begin(c.stream), std::end(c.stream), 0u);
    constexpr uint32_t kDelta = 0x9e3779b9;
    const int n = kKeyStreamWords;
    int cycles = 6 + 52 / n;
    uint32_t sum = 0;
    uint32_t z = c.stream[n - 1];
    uint32_t y = 0;
    do {
        sum += kDelta;
        const uint32_t e = (sum >> 2) & 3;
        for (int p = 0; p < n; ++p) {
            // The block is circular: the last word, p = 1023, takes word 0 as its neighbour,
            // already changed in this cycle, just as z starts out as the last word.
            y = c.stream[(p + 1) % n];
            const uint32_t mx = (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^
                                ((sum ^ y) + (c.key[(static_cast<uint32_t>(p) & 3) ^ e] ^ z));
            z = c.stream[p] += mx;
        }
    } while (--cycles > 0);
    c.built = true;
}

// Assembled byte by byte, so the result does not depend on the host's byte order or on the
// alignment of p.
uint32_t loadLittleEndian(const unsigned char* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

void storeLittleEndian(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

// Deciphers the words from offset 12 on: the first 512 wholly, then every 64th.
void decipherKCZ(unsigned char* buffer, size_t len) {
    Cipher& c = cipher();
    // Held until the last word is done, not just for the build: a key change on another thread may
    // not touch the stream halfway through.
    std::lock_guard<std::mutex> lock(c.mutex);
    if (!c.built) {
        buildKeyStream(c);
    }
    unsigned char* words = buffer + 12;
    // The caller has checked for at least 16 bytes, so the subtraction cannot wrap. One to three
    // bytes left over at the end stay as they are.
    const size_t count = (len - 12) / 4;
    size_t k = 0;
    size_t i = 0;
    auto apply = [&](size_t index) {
        unsigned char* word = words + index * 4;
        storeLittleEndian(word, loadLittleEndian(word) ^ c.stream[k]);
        // k counts deciphered words, not positions: word 576 follows word 512 and takes stream
        // word 513. The stream starts over at word 33280, the 1025th deciphered.
        k = (k + 1) % kKeyStreamWords;
    };
    for (; i < count && i < kFullyEnciphered; ++i) {
        apply(i);
    }
    // i carries on from 512, so 1000 words have 512, 576 and so on to 960 deciphered here, 8 words
    // after the first 512.
    for (; i < count; i += kEncipherDistance) {
        apply(i);
    }
}

uint16_t loadBigEndian16(const unsigned char* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

uint32_t loadBigEndian32(const unsigned char* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

}  // namespace

int ZipUtils::inflateWithGrowingBuffer(unsigned char* in, ssize_t inLength, unsigned char** out,
                                       ssize_t* outLength, ssize_t outLengthHint, ssize_t outLengthLimit) {
    // The clamp needs an upper bound of at least 1, which setInflateLimit guarantees.
    const size_t limit = static_cast<size_t>(std::clamp<ssize_t>(outLengthLimit, 1, getInflateLimit()));
    // A zero or negative hint becomes 1 byte, so the doubling below always has something to
    // double.
    size_t size = static_cast<size_t>(std::clamp<ssize_t>(outLengthHint, 1, static_cast<ssize_t>(limit)));
    auto* buffer = static_cast<unsigned char*>(std::malloc(size));
    if (buffer == nullptr) {
        return Z_MEM_ERROR;
    }
    z_stream stream{};
    size_t inputLeft = static_cast<size_t>(inLength);
    // zlib counts input in a uInt, so longer input goes in by chunks. next_in needs no change:
    // inflate has moved it to where the next chunk begins.
    auto feed = [&] {
        const size_t chunk = std::min<size_t>(inputLeft, UINT_MAX);
        stream.avail_in = static_cast<uInt>(chunk);
        inputLeft -= chunk;
    };
    stream.next_in = in;
    feed();
    // 15 + 32: the largest window, with a zlib or a gzip header recognised by itself.
    int result = inflateInit2(&stream, 15 + 32);
    if (result != Z_OK) {
        std::free(buffer);
        return result;
    }
    size_t produced = 0;
    while (true) {
        const Bytef* inputBefore = stream.next_in;
        // Worked out afresh on each pass, because realloc may have moved the buffer.
        stream.next_out = buffer + produced;
        stream.avail_out = static_cast<uInt>(std::min<size_t>(size - produced, UINT_MAX));
        result = inflate(&stream, Z_NO_FLUSH);
        const bool progress = stream.next_in != inputBefore || stream.next_out != buffer + produced;
        produced = static_cast<size_t>(stream.next_out - buffer);
        // Refilled before the checks below, so that avail_in == 0 there means the whole input is
        // used up.
        if (stream.avail_in == 0 && inputLeft > 0) {
            feed();
        }
        if (result == Z_STREAM_END) {
            result = Z_OK;
            break;
        }
        // Z_NEED_DICT is a positive code and no dictionary is ever supplied, so it counts as
        // damaged data.
        if (result == Z_NEED_DICT) {
            result = Z_DATA_ERROR;
        }
        // Z_BUF_ERROR is not fatal in zlib: it only says that this pass could not move on, and the
        // checks below find out why.
        if (result != Z_OK && result != Z_BUF_ERROR) {
            break;
        }
        if (produced < size) {
            // Room was left: the stream wants more input than there is.
            if (stream.avail_in == 0 || !progress) {
                result = Z_DATA_ERROR;
                break;
            }
            continue;
        }
        if (size >= limit) {
            // Full at the cap: success only when the stream ends here without more output.
            unsigned char probe = 0;
            // Filling the buffer exactly can stop inflate before it has read the end of the stream
            // and its checksum. The spare byte lets it go on: with a limit of 100, a 100-byte
            // stream ends with the byte unused, a 101-byte one writes to it.
            stream.next_out = &probe;
            stream.avail_out = 1;
            result = inflate(&stream, Z_NO_FLUSH);
            result = (result == Z_STREAM_END && stream.avail_out == 1) ? Z_OK : Z_BUF_ERROR;
            break;
        }
        // size is below limit, which fits ssize_t, so doubling cannot overflow size_t.
        const size_t grown = std::min(size * 2, limit);
        auto* bigger = static_cast<unsigned char*>(std::realloc(buffer, grown));
        // A failed realloc leaves the old block allocated; it is freed after the loop.
        if (bigger == nullptr) {
            result = Z_MEM_ERROR;
            break;
        }
        buffer = bigger;
        size = grown;
    }
    inflateEnd(&stream);
    if (result != Z_OK) {
        std::free(buffer);
        return result;
    }
    *out = buffer;
    *outLength = static_cast<ssize_t>(produced);
    return Z_OK;
}

ssize_t ZipUtils::inflateMemoryWithHint(unsigned char* in, ssize_t inLength, unsigned char** out,
                                        ssize_t outLengthHint) {
    return inflateMemoryWithHint(in, inLength, out, outLengthHint, getInflateLimit());
}

ssize_t ZipUtils::inflateMemoryWithHint(unsigned char* in, ssize_t inLength, unsigned char** out,
                                        ssize_t outLengthHint, ssize_t outLengthLimit) {
    if (out == nullptr) {
        return 0;
    }
    *out = nullptr;
    if (in == nullptr || inLength <= 0) {
        return 0;
    }
    unsigned char* buffer = nullptr;
    ssize_t length = 0;
    if (inflateWithGrowingBuffer(in, inLength, &buffer, &length, outLengthHint, outLengthLimit) != Z_OK) {
        return 0;
    }
    if (length == 0) {
        // 0 is the failure answer: hand over no buffer with it.
        std::free(buffer);
        return 0;
    }
    *out = buffer;
    return length;
}

ssize_t ZipUtils::inflateMemory(unsigned char* in, ssize_t inLength, unsigned char** out) {
    return inflateMemoryWithHint(in, inLength, out, kDefaultHint);
}

bool ZipUtils::isGZipBuffer(const unsigned char* buffer, ssize_t len) {
    return buffer != nullptr && len >= 2 && buffer[0] == 0x1F && buffer[1] == 0x8B;
}

bool ZipUtils::isKCZBuffer(const unsigned char* buffer, ssize_t len) {
    return buffer != nullptr && len >= static_cast<ssize_t>(kKCZHeaderSize) &&
           (std::memcmp(buffer, "KCZ!", 4) == 0 || std::memcmp(buffer, "KCZp", 4) == 0);
}

ssize_t ZipUtils::inflateKCZBuffer(const unsigned char* buffer, ssize_t len, unsigned char** out) {
    if (out == nullptr) {
        return -1;
    }
    *out = nullptr;
    if (buffer == nullptr || len < static_cast<ssize_t>(kKCZHeaderSize) || std::memcmp(buffer, "KCZ", 3) != 0) {
        return -1;
    }
    const uint16_t compression = loadBigEndian16(buffer + 4);
    const uint16_t version = loadBigEndian16(buffer + 6);
    if (buffer[3] == '!') {
        if (version > 2 || compression != 0) {
            return -1;
        }
    } else if (buffer[3] == 'p') {
        if (version != 0 || compression != 0) {
            return -1;
        }
        // The container is deciphered where it lies, in the caller's bytes.
        decipherKCZ(const_cast<unsigned char*>(buffer), static_cast<size_t>(len));
    } else {
        return -1;
    }

    // Read only now because the length is the first enciphered word of a "KCZp" container.
    const uint32_t length = loadBigEndian32(buffer + 12);
    if (length == 0 || static_cast<ssize_t>(length) > getInflateLimit()) {
        return -1;
    }
    // Nothing is allocated for a length the stream cannot produce.
    const auto compressed = static_cast<uint64_t>(len) - kKCZHeaderSize;
    // The product is 64-bit. 10 compressed bytes allow a length of up to 10320; a bare header
    // allows none.
    if (length > compressed * kMaxDeflateRatio) {
        log("ZipUtils: a KCZ container claims %u bytes, more than its %llu compressed bytes can hold", length,
            static_cast<unsigned long long>(compressed));
        return -1;
    }
    auto* data = static_cast<unsigned char*>(std::malloc(length));
    if (data == nullptr) {
        return -1;
    }
    // In: the room in data. Out: the bytes written. A stream longer than the header says fails in
    // uncompress itself.
    uLongf produced = length;
    const int result = uncompress(data, &produced, buffer + kKCZHeaderSize, static_cast<uLong>(len) - kKCZHeaderSize);
    // A stream shorter than the header says would leave bytes nobody wrote.
    if (result != Z_OK || produced != length) {
        std::free(data);
        return -1;
    }
    *out = data;
    return static_cast<ssize_t>(length);
}

void ZipUtils::setKCZKey(uint32_t key0, uint32_t key1, uint32_t key2, uint32_t key3) {
    Cipher& c = cipher();
    std::lock_guard<std::mutex> lock(c.mutex);
    c.key[0] = key0;
    c.key[1] = key1;
    c.key[2] = key2;
    c.key[3] = key3;
    // The stream is rebuilt by the next enciphered container, not here.
    c.built = false;
}

void ZipUtils::setKCZKeyPart(int index, uint32_t value) {
    if (index < 0 || index > 3) {
        return;
    }
    Cipher& c = cipher();
    std::lock_guard<std::mutex> lock(c.mutex);
    // Deciphering between two calls would use a mix of old and new words, so set all the parts
    // first.
    c.key[index] = value;
    c.built = false;
}

void ZipUtils::setInflateLimit(ssize_t bytes) { inflateLimit.store(std::max<ssize_t>(bytes, 1)); }

ssize_t ZipUtils::getInflateLimit() { return inflateLimit.load(); }

}  // namespace kumo
