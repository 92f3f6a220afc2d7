// TGA files built byte by byte: the cases ImageMagick does not write.

#include "kumo/platform/Image.h"
#include "kumo/platform/TGAlib.h"

#include "platform/CompressedImageFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

// AddressSanitizer's allocator reports every allocation to these hooks; the symbol is null
// in builds without it.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, std::size_t),
                                                         void (*onFree)(const volatile void*))
    __attribute__((weak));

namespace kumo {
namespace {

using test::FileBytes;

// An 18-byte header, then the id, then the pixels. Fields not named stay zero, and nothing is
// checked against the pixels given, so a test can claim any size. The id length has a single byte,
// which limits it to 255.
FileBytes tgaFile(uint8_t type, int16_t width, int16_t height, uint8_t depth, uint8_t descriptor, const FileBytes& id,
                  const FileBytes& pixels) {
    FileBytes file(18, 0);
    file[0] = static_cast<uint8_t>(id.size());
    file[2] = type;
    test::putLittle16(file, 12, static_cast<uint16_t>(width));
    test::putLittle16(file, 14, static_cast<uint16_t>(height));
    file[16] = depth;
    file[17] = descriptor;
    test::append(file, id);
    test::append(file, pixels);
    return file;
}

// Loads through Image and returns a copy of its pixels, taken before the release because the data
// belongs to the image.
FileBytes decoded(const FileBytes& file, Texture2D::PixelFormat format) {
    Image* image = new Image();
    EXPECT_TRUE(image->initWithImageData(file.data(), static_cast<ssize_t>(file.size())));
    EXPECT_EQ(image->getRenderFormat(), format);
    FileBytes pixels(image->getData(), image->getData() + image->getDataLen());
    image->release();
    return pixels;
}

TEST(ImageTGATest, RowsAreReversedWhenTheDescriptorAsksAndBGRBecomesRGB) {
    // 1 x 2, 24-bit: stored rows red then blue (as B, G, R).
    const FileBytes rows = {0, 0, 255, 255, 0, 0};
    // Descriptor 0x00 keeps the stored order, so red, stored as 0, 0, 255, comes out first as 255,
    // 0, 0. With 0x20 the rows swap and blue leads.
    EXPECT_EQ(decoded(tgaFile(2, 1, 2, 24, 0x00, {}, rows), Texture2D::PixelFormat::RGB888),
              (FileBytes{255, 0, 0, 0, 0, 255}));
    EXPECT_EQ(decoded(tgaFile(2, 1, 2, 24, 0x20, {}, rows), Texture2D::PixelFormat::RGB888),
              (FileBytes{0, 0, 255, 255, 0, 0}));
}

TEST(ImageTGATest, TheImageIdFieldIsSkipped) {
    const FileBytes pixels = {10, 20, 30, 40};
    // The id moves the pixel from byte 18 to byte 21. Blue and red trade places, and alpha stays
    // last.
    EXPECT_EQ(decoded(tgaFile(2, 1, 1, 32, 0x08, {'h', 'i', '!'}, pixels), Texture2D::PixelFormat::RGBA8888),
              (FileBytes{30, 20, 10, 40}));
}

TEST(ImageTGATest, ARunLengthStreamCutShortLoadsWithTheRestBlack) {
    // 4 x 1 grey-less true colour: a run of two red pixels, then a raw packet cut after one pixel.
    const FileBytes packets = {0x81, 0, 0, 255, 0x01, 0, 255, 0};
    // 0x81 is a run of 1 + 1 pixels; 0x01 announces two raw pixels, of which one is there. The
    // result is red, red, green and a zeroed fourth pixel.
    EXPECT_EQ(decoded(tgaFile(10, 4, 1, 24, 0, {}, packets), Texture2D::PixelFormat::RGB888),
              (FileBytes{255, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 0}));
}

// --- A header is held to what its bytes could produce ---------------------------------------

std::atomic<bool> watchingAllocations{false};
// Atomic because the hook runs on whichever thread allocates.
std::atomic<std::size_t> largestAllocation{0};

// Called from inside the allocator, so it must not allocate; it touches nothing but the two
// atomics.
void noteAllocation(const volatile void*, std::size_t size) {
    if (!watchingAllocations.load(std::memory_order_relaxed)) {
        return;
    }
    std::size_t seen = largestAllocation.load(std::memory_order_relaxed);
    // A failed exchange reloads `seen` with the current maximum, so the loop ends once this size
    // is stored or another thread has recorded one at least as large.
    while (size > seen && !largestAllocation.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
    }
}

// The hooks are installed as a pair; frees are of no interest here.
void noteFree(const volatile void*) {}

// The weak symbol is tested before it is called. The static makes the installation happen once, as
// each further call would register the hooks again. False means the build has no such allocator or
// the hooks were not accepted.
bool allocationsCanBeWatched() {
    static const bool installed = __sanitizer_install_malloc_and_free_hooks != nullptr &&
                                  __sanitizer_install_malloc_and_free_hooks(noteAllocation, noteFree) != 0;
    return installed;
}

// Loads `file` into an image; `largest` receives the largest single allocation made meanwhile.
bool loadWatched(const FileBytes& file, std::size_t* largest, std::string* logged) {
    // Called for its effect, so the hooks are in place before the load. Without them `largest`
    // stays 0.
    allocationsCanBeWatched();
    Image* image = new Image();
    // Capturing starts before the watch and is read after it, so that its own allocations are not
    // counted as the loader's.
    testing::internal::CaptureStdout();
    largestAllocation = 0;
    watchingAllocations = true;
    const bool loaded = image->initWithImageData(file.data(), static_cast<ssize_t>(file.size()));
    watchingAllocations = false;
    *logged = testing::internal::GetCapturedStdout();
    *largest = largestAllocation;
    image->release();
    return loaded;
}

TEST(ImageTGATest, ASizeItsBytesCannotProduceIsRefusedBeforeItsMemoryIsTaken) {
    // `logged` is a piece of the message expected on standard output.
    struct Case {
        const char* what;
        FileBytes file;
        const char* logged;
    };
    // One run packet of a 32-bit pixel: 5 bytes that give 128 pixels.
    const FileBytes oneRun = {0xFF, 1, 2, 3, 4};
    // `count` run packets of `step`-byte pixels, each giving 128 pixels.
    const auto runs = [](size_t count, size_t step) {
        FileBytes packets;
        for (size_t i = 0; i < count; ++i) {
            packets.push_back(0xFF);
            packets.insert(packets.end(), step, 7);
        }
        return packets;
    };
    // A packet gives at most 128 pixels: 8192 * 8192 / 128 = 524288. For 24-bit, three runs take 3
    // * 4 = 12 bytes, which would pass for four packets if counted at 3 bytes each, while 385
    // pixels need four. The semicolon ends the number, so "at most 1;" cannot match 10 or more.
    const Case cases[] = {
        // 256 MiB of pixels claimed by 18 bytes.
        {"run-length header alone", tgaFile(10, 8192, 8192, 32, 0, {}, {}), "needs at least 524288 packets"},
        {"run-length, one packet for a large image", tgaFile(10, 8192, 8192, 32, 0, {}, oneRun), "hold at most 1;"},
        {"run-length, one pixel more than its packets give", tgaFile(10, 129, 1, 32, 0, {}, oneRun),
         "needs at least 2 packets"},
        // Each packet costs its header byte too: counted as bare pixels, these bytes would
        // be packets enough.
        {"run-length grey, a pixel's byte with no header", tgaFile(10, 1, 1, 8, 0, {}, {7}), "hold at most 0;"},
        {"run-length colour, a pixel's bytes with no header", tgaFile(10, 1, 1, 24, 0, {}, {1, 2, 3}),
         "hold at most 0;"},
        {"run-length grey, one pixel more than 2 packets give", tgaFile(10, 257, 1, 8, 0, {}, runs(2, 1)),
         "hold at most 2;"},
        {"run-length 16-bit, one pixel more than 2 packets give", tgaFile(10, 257, 1, 16, 0, {}, runs(2, 2)),
         "hold at most 2;"},
        {"run-length 24-bit, one pixel more than 3 packets give", tgaFile(10, 385, 1, 24, 0, {}, runs(3, 3)),
         "hold at most 3;"},
        {"run-length 32-bit, one pixel more than 4 packets give", tgaFile(10, 513, 1, 32, 0, {}, runs(4, 4)),
         "hold at most 4;"},
        {"true-colour header alone", tgaFile(2, 8192, 8192, 32, 0, {}, {}), "needs 268435456 bytes of pixels"},
        {"grey header alone", tgaFile(3, 16384, 16384, 8, 0, {}, {}), "needs 268435456 bytes of pixels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::size_t largest = 0;
        std::string logged;
        EXPECT_FALSE(loadWatched(c.file, &largest, &logged));
        EXPECT_THAT(logged, testing::HasSubstr(c.logged));
        // The bound means something only where the hooks report. It is aimed at the headers
        // claiming 256 MiB; the small cases would stay below it even if their pixels were
        // allocated.
        if (allocationsCanBeWatched()) {
            EXPECT_LT(largest, std::size_t{64} * 1024);
        }
        // The same bytes straight through the loader: a refusal still returns a structure, with a
        // status and no pixels, which has to be destroyed.
        tImageTGA* info = tgaLoadBuffer(c.file.data(), static_cast<long>(c.file.size()));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->status, TGA_ERROR_READING_FILE);
        EXPECT_EQ(info->imageData, nullptr);
        tgaDestroy(info);
    }
}

TEST(ImageTGATest, RunLengthPacketsThatCanJustProduceTheImageLoadIt) {
    // 128 pixels from one run packet: the most five bytes can give.
    const FileBytes decodedPixels =
        decoded(tgaFile(10, 128, 1, 32, 0, {}, {0xFF, 10, 20, 30, 40}), Texture2D::PixelFormat::RGBA8888);
    ASSERT_EQ(decodedPixels.size(), 128u * 4);
    // The last of the 128 pixels, to show that the run was expanded to its end.
    EXPECT_EQ(FileBytes(decodedPixels.end() - 4, decodedPixels.end()), (FileBytes{30, 20, 10, 40}));
}

// Packets for `pixels` (B, G, R each): runs where a pixel repeats, raw packets elsewhere.
FileBytes runLengthPackets(const std::vector<FileBytes>& pixels) {
    FileBytes packets;
    size_t at = 0;
    while (at < pixels.size()) {
        size_t run = 1;
        // A packet's count has seven bits and holds the length minus one, so a run ends at 128.
        while (at + run < pixels.size() && run < 128 && pixels[at + run] == pixels[at]) {
            ++run;
        }
        if (run > 1) {
            // The top bit marks a run: 16 equal pixels give 0x80 | 15 = 0x8F.
            packets.push_back(static_cast<uint8_t>(0x80 | (run - 1)));
            test::append(packets, pixels[at]);
            at += run;
            continue;
        }
        size_t raw = 1;
        // Stops before a pixel equal to the one ahead of it. For A B B the raw packet takes A and
        // the first B, and the second B starts the next packet; the decoded pixels are the same.
        while (at + raw < pixels.size() && raw < 128 && pixels[at + raw] != pixels[at + raw - 1]) {
            ++raw;
        }
        packets.push_back(static_cast<uint8_t>(raw - 1));
        for (size_t i = 0; i < raw; ++i) {
            test::append(packets, pixels[at + i]);
        }
        at += raw;
    }
    return packets;
}

TEST(ImageTGATest, ARunLengthFileCutInHalfStillLoads) {
    // 16 x 16, 24-bit: even rows a gradient (raw packets), odd rows one colour (a run).
    constexpr int kSide = 16;
    // Each pair of rows packs into 56 bytes: a raw packet of 17 pixels, since the odd row's first
    // pixel joins the gradient, takes 1 + 51, and a run of the other 15 takes 4.
    std::vector<FileBytes> pixels;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            pixels.push_back(y % 2 == 0 ? FileBytes{static_cast<uint8_t>(x * 16), static_cast<uint8_t>(y * 16), 7}
                                        : FileBytes{200, 100, static_cast<uint8_t>(y)});
        }
    }
    const FileBytes whole = tgaFile(10, kSide, kSide, 24, 0, {}, runLengthPackets(pixels));
    const FileBytes full = decoded(whole, Texture2D::PixelFormat::RGB888);
    ASSERT_EQ(full.size(), size_t{kSide} * kSide * 3);

    // The whole file is 18 + 8 * 56 = 466 bytes, so half is 233. Its 215 packet bytes hold three
    // row pairs, 168 bytes, and part of a fourth: rows 0 to 5 are complete, and row 6 breaks off.
    const FileBytes half(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2));
    const FileBytes cut = decoded(half, Texture2D::PixelFormat::RGB888);
    ASSERT_EQ(cut.size(), full.size());
    const size_t row = kSide * 3;
    // Two rows, one of each kind, lie well within the part that survived.
    EXPECT_EQ(FileBytes(cut.begin(), cut.begin() + 2 * row), FileBytes(full.begin(), full.begin() + 2 * row));
    // The last row was not reached and stays zero, though the image keeps its full size.
    EXPECT_EQ(FileBytes(cut.end() - row, cut.end()), FileBytes(row, 0));
}

// Reads a 16-bit pixel in the machine's own byte order; memcpy puts no demand on alignment.
uint16_t word(const FileBytes& bytes, size_t pixel) {
    uint16_t value = 0;
    std::memcpy(&value, bytes.data() + pixel * 2, 2);
    return value;
}

TEST(ImageTGATest, SixteenBitPixelsBecomeRGB5A1) {
    // Stored A1 R5 G5 B5, little-endian: pure red with its top bit set, pure blue without.
    const FileBytes pixels = {0x00, 0xFC, 0x1F, 0x00};
    const FileBytes withAlphaBit = decoded(tgaFile(2, 2, 1, 16, 0x01, {}, pixels), Texture2D::PixelFormat::RGB5A1);
    // Red is stored as 0xFC00. Moving the alpha bit from the top to the bottom gives 0xF800 | 1 =
    // 0xF801; blue, 0x001F, becomes 0x003E.
    EXPECT_EQ(word(withAlphaBit, 0), 0xF801);
    EXPECT_EQ(word(withAlphaBit, 1), 0x003E);  // blue, alpha bit clear: transparent
    const FileBytes noAlpha = decoded(tgaFile(2, 2, 1, 16, 0x00, {}, pixels), Texture2D::PixelFormat::RGB5A1);
    EXPECT_EQ(word(noAlpha, 1), 0x003F);  // the descriptor names no alpha bit: opaque
}

TEST(ImageTGATest, TheLoaderReportsWhyItStopped) {
    struct Case {
        FileBytes bytes;
        int status;
    };
    // One byte short in two ways: two of the three bytes of a 24-bit pixel, and 17 bytes where the
    // header takes 18. Each has its own status.
    const Case cases[] = {
        {tgaFile(2, 1, 1, 24, 0, {}, {1, 2, 3}), TGA_OK},
        {tgaFile(2, 1, 1, 24, 0, {}, {1, 2}), TGA_ERROR_READING_FILE},
        {tgaFile(1, 1, 1, 8, 0, {}, {1}), TGA_ERROR_INDEXED_COLOR},
        {FileBytes(17, 0), TGA_ERROR_MEMORY},
        {tgaFile(9, 1, 1, 8, 0, {}, {1}), TGA_ERROR_COMPRESSED_FILE},
    };
    for (const Case& c : cases) {
        tImageTGA* info = tgaLoadBuffer(c.bytes.data(), static_cast<long>(c.bytes.size()));
        // Failures with a buffer come back as a structure carrying the status, so each result is
        // destroyed, whatever it says.
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->status, c.status);
        tgaDestroy(info);
    }
    // A null buffer gives no structure at all, so a caller must test the pointer before reading
    // the status.
    EXPECT_EQ(tgaLoadBuffer(nullptr, 10), nullptr);
}

}  // namespace
}  // namespace kumo
