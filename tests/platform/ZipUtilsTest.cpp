/*
 * Checks that ZipUtils inflates zlib and gzip streams, unpacks KCZ containers and turns down bad
 * input without handing out a buffer. Data from makeBytes is packed by deflateBytes and goes
 * straight to inflate, or is first wrapped by kcz, and enciphered where a test needs it, before
 * unpack. Both runners copy the returned buffer and free it. Failure reads as length 0 for plain
 * inflation and as -1 for KCZ. The inflate limit and the KCZ key are set through static calls and
 * so outlast the call that sets them: a key must be in place before an enciphered container is
 * unpacked.
 */
#include "kumo/platform/ZipUtils.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using kumo::ZipUtils;
using Bytes = std::vector<unsigned char>;

// Deterministic test bytes: `period` small gives very compressible data, 0 gives noise.
Bytes makeBytes(size_t size, uint32_t seed, size_t period = 0) {
    Bytes bytes(size);
    uint32_t state = seed;
    for (size_t i = 0; i < size; ++i) {
        // Only the first `period` bytes come from the generator. With size 1000 and period 7,
        // bytes 0 to 6 are generated and byte 7 copies byte 0.
        if (period != 0 && i >= period) {
            bytes[i] = bytes[i - period];
            continue;
        }
        // The unsigned product wraps modulo 2^32. The low bits of such a generator repeat after
        // short runs, so the top byte is the one used.
        state = state * 1664525u + 1013904223u;
        bytes[i] = static_cast<unsigned char>(state >> 24);
    }
    return bytes;
}

// windowBits 15: zlib header; 31: gzip header; -15: raw deflate without header.
Bytes deflateBytes(const Bytes& input, int windowBits, const Bytes& dictionary = {}) {
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    if (!dictionary.empty()) {
        // Must come after deflateInit2 and before the first deflate call. It marks the zlib header
        // as needing a preset dictionary, so an inflater that is given none cannot go on.
        deflateSetDictionary(&stream, dictionary.data(), static_cast<uInt>(dictionary.size()));
    }
    // Output has to fit whole, because deflate is called once with Z_FINISH and returns
    // Z_STREAM_END only if nothing is left to write.
    Bytes output(deflateBound(&stream, input.size()) + 64);
    stream.next_in = const_cast<unsigned char*>(input.data());
    stream.avail_in = static_cast<uInt>(input.size());
    stream.next_out = output.data();
    stream.avail_out = static_cast<uInt>(output.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    output.resize(stream.total_out);
    deflateEnd(&stream);
    return output;
}

Bytes zlibBytes(const Bytes& input) { return deflateBytes(input, 15); }
Bytes gzipBytes(const Bytes& input) { return deflateBytes(input, 31); }

// Runs an inflation, noting whether a buffer came back, and copies and frees that buffer.
struct Inflated {
    ssize_t length = 0;
    bool gotBuffer = false;
    Bytes bytes;
};

// Takes the input by value, so const streams can be passed although data() must be writable. A
// negative hint selects inflateMemory; 0 is a real hint and goes to inflateMemoryWithHint.
Inflated inflate(Bytes input, ssize_t hint = -1) {
    // Starts as a non-null marker that is no real buffer. A call that failed without setting `out`
    // to null would show up as gotBuffer, and the free below would be handed this address.
    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    Inflated result;
    result.length = hint < 0 ? ZipUtils::inflateMemory(input.data(), static_cast<ssize_t>(input.size()), &out)
                             : ZipUtils::inflateMemoryWithHint(input.data(), static_cast<ssize_t>(input.size()),
                                                               &out, hint);
    result.gotBuffer = out != nullptr;
    if (out != nullptr && result.length > 0) {
        result.bytes.assign(out, out + result.length);
    }
    std::free(out);
    return result;
}

class ZipUtilsTest : public testing::Test {
protected:
    // The limit is shared by all tests in the process, so a small cap left behind by one would
    // make larger inflations in the next ones fail.
    void TearDown() override { ZipUtils::setInflateLimit(ZipUtils::kDefaultInflateLimit); }
};

TEST_F(ZipUtilsTest, InflatesZlibAndGzipStreamsOfManySizes) {
    struct Case {
        size_t size;
        size_t period;
        ssize_t hint;
    };
    const Case cases[] = {
        {1, 0, -1},
        {1000, 0, -1},
        {256 * 1024, 7, -1},       // exactly the starting buffer
        {600 * 1024, 0, -1},       // grows 256 KB -> 512 KB -> 1 MB
        {3 * 1024 * 1024 + 5, 13, -1},
        {5000, 3, 1},              // a tiny hint grows from one byte
        {5000, 3, 0},
        {100, 0, 1 << 20},         // a generous hint
    };
    for (const Case& c : cases) {
        // The size doubles as the seed, so a failing case can be rebuilt from the size printed
        // with it.
        const Bytes original = makeBytes(c.size, static_cast<uint32_t>(c.size), c.period);
        for (const Bytes& packed : {zlibBytes(original), gzipBytes(original)}) {
            const Inflated result = inflate(packed, c.hint);
            EXPECT_EQ(result.length, static_cast<ssize_t>(original.size())) << c.size;
            EXPECT_TRUE(result.bytes == original) << c.size;
        }
    }
}

TEST_F(ZipUtilsTest, BytesAfterTheEndOfTheStreamAreIgnored) {
    const Bytes original = makeBytes(300, 1);
    Bytes packed = zlibBytes(original);
    // These four bytes follow the checksum that closes the zlib stream, so the inflater has to
    // stop at the stream's own end and not at the end of the input.
    packed.insert(packed.end(), {'j', 'u', 'n', 'k'});
    EXPECT_TRUE(inflate(packed).bytes == original);
}

TEST_F(ZipUtilsTest, DamagedOrTruncatedStreamsFailWithoutABuffer) {
    const Bytes original = makeBytes(50000, 9, 100);
    const Bytes zlib = zlibBytes(original);
    const Bytes gzip = gzipBytes(original);
    auto cut = [](Bytes b, size_t size) {
        b.resize(size);
        return b;
    };
    // XOR with a nonzero constant changes the byte whatever it held, so the damage is certain. The
    // parameter is a copy and the source stream stays whole for the other cases.
    auto flip = [](Bytes b, size_t at) {
        b[at] ^= 0x5A;
        return b;
    };
    struct Case {
        const char* name;
        Bytes input;
    };
    // The cuts follow the formats: zlib has a 2-byte header and a 4-byte Adler-32 at the end, gzip
    // here a 10-byte header and an 8-byte trailer of CRC-32 and length. Size - 6 therefore lands
    // inside the CRC. Flipping byte 0 turns 0x78 into 0x22, whose low four bits no longer name
    // deflate. Two zero bytes do pass zlib's divisible-by-31 header check, but name method 0
    // instead of 8.
    const Case cases[] = {
        {"zlib cut in half", cut(zlib, zlib.size() / 2)},
        {"zlib without its checksum", cut(zlib, zlib.size() - 4)},
        {"zlib missing one byte", cut(zlib, zlib.size() - 1)},
        {"zlib header only", cut(zlib, 2)},
        {"zlib one byte", cut(zlib, 1)},
        {"gzip cut in half", cut(gzip, gzip.size() / 2)},
        {"gzip missing its trailer", cut(gzip, gzip.size() - 8)},
        {"gzip header only", cut(gzip, 10)},
        {"zlib with a wrong checksum", flip(zlib, zlib.size() - 1)},
        {"gzip with a wrong CRC", flip(gzip, gzip.size() - 6)},
        {"zlib with a damaged body", flip(zlib, zlib.size() / 3)},
        {"zlib with a damaged header", flip(zlib, 0)},
        {"raw deflate without header", deflateBytes(original, -15)},
        {"a stream that needs a dictionary", deflateBytes(original, 15, makeBytes(64, 3))},
        {"not compressed at all", makeBytes(4000, 5)},
        {"nothing but zeros", Bytes(100, 0)},
    };
    for (const Case& c : cases) {
        const Inflated result = inflate(c.input);
        // A stream cut in half still yields its first bytes, yet no partial result may reach the
        // caller: length 0 and a null pointer go together.
        EXPECT_EQ(result.length, 0) << c.name;
        EXPECT_FALSE(result.gotBuffer) << c.name;
    }
}

TEST_F(ZipUtilsTest, RefusesMissingInput) {
    unsigned char byte = 0;
    // Points at a real byte before each call, so the null checks prove that the refusal itself
    // cleared the pointer.
    unsigned char* out = &byte;
    EXPECT_EQ(ZipUtils::inflateMemory(nullptr, 10, &out), 0);
    EXPECT_EQ(out, nullptr);
    out = &byte;
    EXPECT_EQ(ZipUtils::inflateMemory(&byte, 0, &out), 0);
    EXPECT_EQ(out, nullptr);
    out = &byte;
    EXPECT_EQ(ZipUtils::inflateMemory(&byte, -5, &out), 0);
    EXPECT_EQ(out, nullptr);
    // The stream is valid here, so the missing output pointer is the one reason left to refuse.
    Bytes packed = zlibBytes(makeBytes(10, 1));
    EXPECT_EQ(ZipUtils::inflateMemory(packed.data(), static_cast<ssize_t>(packed.size()), nullptr), 0);
}

TEST_F(ZipUtilsTest, AnEmptyStreamGivesNoBytesAndNoBuffer) {
    // The stream is well formed but holds nothing. Its result, length 0 and no buffer, is the same
    // as that of a damaged stream, so a caller cannot tell the two apart by it.
    const Inflated result = inflate(zlibBytes({}));
    EXPECT_EQ(result.length, 0);
    EXPECT_FALSE(result.gotBuffer);
}

TEST_F(ZipUtilsTest, OutputIsCappedSoABombFails) {
    constexpr ssize_t kLimit = 1 << 20;
    ZipUtils::setInflateLimit(kLimit);
    // 64 MB of zeros packs into about 64 KB.
    const Bytes bomb = gzipBytes(Bytes(64u << 20, 0));
    Inflated result = inflate(bomb);
    EXPECT_EQ(result.length, 0);
    EXPECT_FALSE(result.gotBuffer);

    // One byte over the cap is enough to fail; the output is not cut down to the cap.
    result = inflate(zlibBytes(Bytes(kLimit + 1, 7)));
    EXPECT_EQ(result.length, 0);

    // Exactly the cap is still allowed, also when the hint starts there.
    const Bytes exact(kLimit, 7);
    EXPECT_EQ(inflate(zlibBytes(exact)).length, kLimit);
    EXPECT_EQ(inflate(zlibBytes(exact), kLimit).length, kLimit);
    // A hint above the cap is no error by itself: what counts is the real output, which fits
    // exactly.
    EXPECT_EQ(inflate(zlibBytes(exact), 4 * kLimit).length, kLimit);

    // A cap that doubling from the hint passes over: the buffer stops at the cap itself.
    constexpr ssize_t kOddLimit = 1000 * 1000;
    // Doubling 262144 gives 524288 and then 1048576, past 1000000; from 3000 it reaches 768000 and
    // then 1536000. The last growth step must be cut to the cap, or a stream of exactly 1000000
    // bytes would be refused or a longer one let through.
    ZipUtils::setInflateLimit(kOddLimit);
    EXPECT_EQ(inflate(zlibBytes(Bytes(kOddLimit, 7))).length, kOddLimit);
    EXPECT_EQ(inflate(zlibBytes(Bytes(kOddLimit + 1, 7))).length, 0);
    EXPECT_EQ(inflate(zlibBytes(Bytes(kOddLimit + 1, 7)), 3000).length, 0);
}

// A caller that knows how much a stream may hold caps one inflation below the global cap.
TEST_F(ZipUtilsTest, ACallersCapFailsALongerStreamOnly) {
    const Bytes packed = gzipBytes(Bytes(4000, 3));
    // The stream unpacks to 4000 bytes: a cap equal to that passes, one byte less fails, and a
    // larger one changes nothing.
    for (const ssize_t cap : {ssize_t{4000}, ssize_t{3999}, ssize_t{100000}}) {
        unsigned char* out = nullptr;
        Bytes input = packed;
        const ssize_t length =
            ZipUtils::inflateMemoryWithHint(input.data(), static_cast<ssize_t>(input.size()), &out, 16, cap);
        EXPECT_EQ(length, cap >= 4000 ? 4000 : 0) << cap;
        EXPECT_EQ(out != nullptr, cap >= 4000);
        std::free(out);
    }
    // The global cap still holds over a larger one asked for.
    ZipUtils::setInflateLimit(1000);
    unsigned char* out = nullptr;
    Bytes input = packed;
    EXPECT_EQ(ZipUtils::inflateMemoryWithHint(input.data(), static_cast<ssize_t>(input.size()), &out, 16, 100000), 0);
    EXPECT_EQ(out, nullptr);
}

TEST_F(ZipUtilsTest, RecognisesGzipAndKczSignatures) {
    struct Case {
        std::string bytes;
        bool gzip;
        bool kcz;
    };
    // Twelve zero bytes after a four-letter signature make 16, the size of a full KCZ header. The
    // count is given to the constructor because a literal would end at its first zero.
    const std::string pad(12, '\0');
    const Case cases[] = {
        {"\x1f\x8b", true, false},
        {"\x1f", false, false},
        {"\x1f\x8c", false, false},
        {"KCZ!" + pad, false, true},
        {"KCZp" + pad, false, true},
        {"KCZ!" + pad.substr(1), false, false},  // 15 bytes
        {"KCZx" + pad, false, false},
        {"kcz!" + pad, false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(c.bytes.data());
        const auto len = static_cast<ssize_t>(c.bytes.size());
        EXPECT_EQ(ZipUtils::isGZipBuffer(bytes, len), c.gzip) << c.bytes;
        EXPECT_EQ(ZipUtils::isKCZBuffer(bytes, len), c.kcz) << c.bytes;
    }
    // Both lengths would be enough for the signature, so only the null pointer can cause the
    // refusal.
    EXPECT_FALSE(ZipUtils::isGZipBuffer(nullptr, 2));
    EXPECT_FALSE(ZipUtils::isKCZBuffer(nullptr, 16));
}

// --- KCZ containers ------------------------------------------------------------------------

void putBigEndian16(Bytes& b, size_t at, uint16_t v) {
    b[at] = static_cast<unsigned char>(v >> 8);
    b[at + 1] = static_cast<unsigned char>(v);
}

void putBigEndian32(Bytes& b, size_t at, uint32_t v) {
    // The shift runs 24, 16, 8, 0, so 0xDEADBEEF is stored as DE AD BE EF. The vector must already
    // reach at + 3, as indexing does not grow it.
    for (int i = 0; i < 4; ++i) {
        b[at + static_cast<size_t>(i)] = static_cast<unsigned char>(v >> (24 - 8 * i));
    }
}

// Builds a 16-byte header in front of the stream: signature and kind in bytes 0 to 3, compression
// at 4, version at 6, a reserved word at 8 and the unpacked length at 12. The length is written as
// given and not compared with the stream, which lets tests make a container that lies.
Bytes kcz(const Bytes& stream, uint32_t length, char kind = '!', uint16_t compression = 0, uint16_t version = 2) {
    Bytes b(16 + stream.size(), 0);
    std::copy(stream.begin(), stream.end(), b.begin() + 16);
    b[0] = 'K';
    b[1] = 'C';
    b[2] = 'Z';
    b[3] = static_cast<unsigned char>(kind);
    putBigEndian16(b, 4, compression);
    putBigEndian16(b, 6, version);
    putBigEndian32(b, 8, 0xDEADBEEF);  // reserved: not looked at
    putBigEndian32(b, 12, length);
    return b;
}

// What unpack saw: the returned length, -1 on failure, and whether a buffer came back, kept apart
// so that a failure which still hands out a buffer is noticed.
struct Unpacked {
    ssize_t length = 0;
    bool gotBuffer = false;
    Bytes bytes;
};

// Takes the container by reference because an enciphered one is deciphered in place, and a test
// looks at it afterwards. A container needed twice has to be copied first.
Unpacked unpack(Bytes& container) {
    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    Unpacked result;
    result.length = ZipUtils::inflateKCZBuffer(container.data(), static_cast<ssize_t>(container.size()), &out);
    result.gotBuffer = out != nullptr;
    if (out != nullptr && result.length > 0) {
        result.bytes.assign(out, out + result.length);
    }
    std::free(out);
    return result;
}

TEST_F(ZipUtilsTest, UnpacksPlainKczContainersOfEveryAcceptedVersion) {
    const Bytes original = makeBytes(70000, 4, 50);
    for (uint16_t version : {0, 1, 2}) {
        Bytes container = kcz(zlibBytes(original), static_cast<uint32_t>(original.size()), '!', 0, version);
        const Unpacked result = unpack(container);
        EXPECT_EQ(result.length, static_cast<ssize_t>(original.size())) << version;
        EXPECT_TRUE(result.bytes == original) << version;
    }
}

// Zeros pack tighter than anything else a deflate stream holds: what they unpack to is
// believed, a claim beyond the most their bytes could give is refused before any buffer.
TEST_F(ZipUtilsTest, AKczClaimIsWeighedAgainstItsCompressedBytes) {
    // 16 MiB lies above both the 8 MiB of zeros and the false claim below, so the global cap is
    // not what decides here.
    ZipUtils::setInflateLimit(16 << 20);
    const Bytes zeros(8 << 20, 0);
    const Bytes stream = zlibBytes(zeros);
    Bytes container = kcz(stream, static_cast<uint32_t>(zeros.size()));
    EXPECT_EQ(unpack(container).length, static_cast<ssize_t>(zeros.size()));

    // Deflate gives at most 1032 bytes for one: a match yields up to 258 bytes and takes at least
    // 2 bits. One byte more than that is impossible for this stream.
    const auto claim = static_cast<uint32_t>(stream.size() * 1032 + 1);
    Bytes lying = kcz(stream, claim);
    // A wrong length also gives -1 after inflating, so the printed message is what shows that the
    // claim itself was refused.
    testing::internal::CaptureStdout();
    EXPECT_EQ(unpack(lying).length, -1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("claims " + std::to_string(claim) + " bytes"),
              std::string::npos);
}

TEST_F(ZipUtilsTest, RefusesBadKczContainers) {
    const Bytes original = makeBytes(5000, 8, 10);
    const Bytes stream = zlibBytes(original);
    const auto size = static_cast<uint32_t>(original.size());
    auto cut = [](Bytes b, size_t n) {
        b.resize(n);
        return b;
    };
    ZipUtils::setInflateLimit(1 << 20);
    struct Case {
        const char* name;
        Bytes container;
    };
    // Each entry departs from an accepted container. The accepted version depends on the kind: 1
    // is fine for '!' but not for 'p'. A length off by one in either direction fails, and
    // 0xFFFFFFF0 would read as -16 in a signed 32-bit value. Gzip is refused inside a container
    // although inflateMemory takes it.
    const Case cases[] = {
        {"plain version 3", kcz(stream, size, '!', 0, 3)},
        {"enciphered version 1", kcz(stream, size, 'p', 0, 1)},
        {"plain compression 1", kcz(stream, size, '!', 1, 0)},
        {"enciphered compression 1", kcz(stream, size, 'p', 1, 0)},
        {"unknown kind", kcz(stream, size, 'x')},
        {"wrong signature", [&] {
             Bytes b = kcz(stream, size);
             b[2] = 'Y';
             return b;
         }()},
        {"header only, 15 bytes", cut(kcz(stream, size), 15)},
        {"header and no stream", cut(kcz(stream, size), 16)},
        {"length larger than the stream gives", kcz(stream, size + 1)},
        {"length smaller than the stream gives", kcz(stream, size - 1)},
        {"length zero", kcz(stream, 0)},
        {"length beyond the cap", kcz(stream, (1u << 20) + 1)},
        {"length near 4 GB", kcz(stream, 0xFFFFFFF0u)},
        {"truncated stream", cut(kcz(stream, size), 16 + stream.size() / 2)},
        {"gzip stream inside", kcz(gzipBytes(original), size)},
        {"damaged stream", [&] {
             Bytes b = kcz(stream, size);
             b[16 + stream.size() / 2] ^= 0xFF;
             return b;
         }()},
    };
    for (const Case& c : cases) {
        Bytes container = c.container;
        const Unpacked result = unpack(container);
        EXPECT_EQ(result.length, -1) << c.name;
        EXPECT_FALSE(result.gotBuffer) << c.name;
    }
    unsigned char* out = nullptr;
    EXPECT_EQ(ZipUtils::inflateKCZBuffer(nullptr, 100, &out), -1);
    Bytes good = kcz(stream, size);
    EXPECT_EQ(ZipUtils::inflateKCZBuffer(good.data(), static_cast<ssize_t>(good.size()), nullptr), -1);
}

// The key stream as the container's maker computes it: XXTEA over a zeroed block of 1024
// words under the key, 6 cycles.
std::vector<uint32_t> referenceKeyStream(const uint32_t key[4]) {
    std::vector<uint32_t> v(1024, 0);
    const uint32_t n = 1024;
    uint32_t sum = 0;
    // Each word is mixed with its left neighbour z, and for word 0 that is the last word. After a
    // round z holds v[1023] again, so it carries over without being reloaded.
    uint32_t z = v[n - 1];
    // XXTEA runs 6 + 52 / n rounds, and for 1024 words the division gives 0.
    for (int round = 0; round < 6; ++round) {
        sum += 0x9e3779b9u;
        const uint32_t e = (sum >> 2) & 3;
        for (uint32_t p = 0; p < n; ++p) {
            // The last word takes word 0 as its right neighbour, already changed in this round, so
            // the words must be handled in ascending order.
            const uint32_t y = v[p + 1 == n ? 0 : p + 1];
            // The key word shifts with e. In round one e is 2, so words 0 to 3 use key[2], key[3],
            // key[0] and key[1].
            v[p] += (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (key[(p & 3) ^ e] ^ z));
            z = v[p];
        }
    }
    return v;
}

// Enciphers bytes 12 onwards of a container as the maker does.
void encipher(Bytes& container, const uint32_t key[4]) {
    const std::vector<uint32_t> stream = referenceKeyStream(key);
    // Starting at byte 12 covers the length field but leaves signature, compression and version
    // readable. The division drops a remainder of 1 to 3 bytes, which stay plain.
    const size_t words = (container.size() - 12) / 4;
    size_t k = 0;
    // The first 512 words are all enciphered, after that one in 64: 511, 512, 576, 640.
    for (size_t i = 0; i < words; i = i < 512 ? i + 1 : i + 64) {
        unsigned char* w = container.data() + 12 + i * 4;
        // Words are read low byte first, unlike the big-endian header fields, and byte by byte, so
        // the result does not depend on the host.
        uint32_t value = uint32_t{w[0]} | (uint32_t{w[1]} << 8) | (uint32_t{w[2]} << 16) | (uint32_t{w[3]} << 24);
        value ^= stream[k];
        // k counts enciphered words, not positions: word 576 uses stream[513]. It wraps at word
        // 33280, about 133 KB into the container.
        k = (k + 1) % 1024;
        for (int b = 0; b < 4; ++b) {
            w[b] = static_cast<unsigned char>(value >> (8 * b));
        }
    }
}

TEST_F(ZipUtilsTest, UnpacksEncipheredContainersWithTheRightKeyOnly) {
    const uint32_t key[4] = {0x12345678, 0x9abcdef0, 0x0fedcba9, 0x87654321};
    ZipUtils::setKCZKey(key[0], key[1], key[2], key[3]);
    // Noise packs badly, so the stream runs past the point where the key stream wraps
    // (512 + 512 * 64 words).
    for (size_t size : {100u, 3000u, 200000u}) {
        const Bytes original = makeBytes(size, static_cast<uint32_t>(size));
        const Bytes plain = kcz(zlibBytes(original), static_cast<uint32_t>(size), 'p', 0, 0);
        Bytes container = plain;
        encipher(container, key);
        // Without this check an encipher that did nothing would let the rest pass on plain data.
        ASSERT_NE(container, plain);
        const Unpacked result = unpack(container);
        EXPECT_EQ(result.length, static_cast<ssize_t>(size));
        EXPECT_TRUE(result.bytes == original) << size;
        // Deciphered where it lies.
        EXPECT_EQ(container, plain) << size;
    }

    // The key set word by word gives the same stream; another key fails at inflation.
    const Bytes original = makeBytes(3000, 77);
    Bytes container = kcz(zlibBytes(original), 3000, 'p', 0, 0);
    encipher(container, key);
    Bytes copy = container;
    // Replaces only the third key word, after the full key has already been used, so a key stream
    // kept from before must not be used again. The copy is spent on this attempt, since
    // deciphering with the wrong key garbles it.
    ZipUtils::setKCZKeyPart(2, 1);
    EXPECT_EQ(unpack(copy).length, -1);
    for (int i = 0; i < 4; ++i) {
        ZipUtils::setKCZKeyPart(i, key[i]);
    }
    ZipUtils::setKCZKeyPart(7, 0);  // ignored
    EXPECT_EQ(unpack(container).length, 3000);
}

}  // namespace
