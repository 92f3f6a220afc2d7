// Damaged and lying headers of the block-compressed, PVR and TGA readers: each is refused
// with a log line, leaves the image empty, and allocates nothing beyond what the bytes
// there are justify.

#include "kumo/platform/Image.h"

#include "platform/CompressedImageFiles.h"
#include "platform/GPUCapabilities.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kumo {
namespace {

using test::FileBytes;

// One damaged file and the refusal expected for it. The name also becomes the test's name once
// everything but letters and digits is removed.
struct BadCase {
    std::string name;
    FileBytes bytes;
    // A part of the expected log line. It ties the refusal to the intended check, since a file
    // turned down for some other reason would fail to load just the same.
    std::string logged;
    test::GPUSupport gpu;
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of BadCase. Failures
// then print the name and not the raw bytes.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

// DXT1 stores each 4 x 4 block in 8 bytes, so 8 x 8 pixels give 32 bytes. Some cases borrow these
// bytes for other formats, where only the length matters.
FileBytes dxt1Level(uint32_t width, uint32_t height) { return test::levelOf(test::colourBlock(0xF800, 0), width, height); }

// Writes the blocks of a single level however many the header announces, and replaces the size
// word in front of them. A 4 x 4 level holds 8 bytes, so a word of 16 contradicts the dimensions.
FileBytes ktxRgb(uint32_t width, uint32_t height, uint32_t levels, uint32_t sizeWord) {
    FileBytes file = test::ktxHeader(0x8C92, width, height, levels);
    FileBytes level = test::ktxLevel(dxt1Level(width, height));
    test::putLittle32(level, 0, sizeWord);
    test::append(file, level);
    return file;
}

// Builds the 18-byte TGA header with little-endian sizes and leaves the unnamed fields zero. The
// sizes are signed so that a case can ask for -2, which is stored as 0xFFFE.
FileBytes tga(uint8_t type, int16_t width, int16_t height, uint8_t depth, const FileBytes& pixels,
              uint8_t colourMapType = 0) {
    FileBytes file(18, 0);
    file[1] = colourMapType;
    file[2] = type;
    test::putLittle16(file, 12, static_cast<uint16_t>(width));
    test::putLittle16(file, 14, static_cast<uint16_t>(height));
    file[16] = depth;
    test::append(file, pixels);
    return file;
}

// A header word overwritten with a lie.
FileBytes withWord(FileBytes bytes, size_t at, uint32_t value) {
    test::putLittle32(bytes, at, value);
    return bytes;
}

// The count to remove must not exceed the size, or the unsigned subtraction wraps round to a huge
// length.
FileBytes truncate(FileBytes bytes, size_t remove) {
    bytes.resize(bytes.size() - remove);
    return bytes;
}

std::vector<BadCase> badCases() {
    const test::GPUSupport software{};
    // With S3TC the blocks are kept compressed instead of decoded in software, and the length
    // check has to hold on that path too.
    const test::GPUSupport s3tc{.s3tc = true};
    // Four 8-bit channels make 4 bytes a pixel. The 64 bytes given for a 4 x 4 image therefore
    // fill level 0 and leave nothing for level 1.
    const uint64_t rgba8888 = test::pvrChannels("rgba", {8, 8, 8, 8});
    // Most lengths miss by a little. DXT5 at 8 x 8 needs 4 blocks of 16 bytes, 64 in all, and gets
    // 63; the 18 bytes of PVR v2 hold a 2 x 2 level of 16 and leave 2 of the 4 that the next level
    // needs. The huge claims test the arithmetic: a DXT1 square of 2^31 - 1 takes 2^61 bytes, far
    // beyond 32 bits, and the run-length TGA claims almost 4 GiB from a 5-byte packet that covers
    // 128 pixels.
    return {
        {"DDS shorter than its header", FileBytes{'D', 'D', 'S', ' ', 0, 0}, "shorter than its header", software},
        {"DDS of an unknown block format", test::dds("ATI2", 4, 4, 1, dxt1Level(4, 4)), "not DXT1", software},
        {"DDS of zero width", test::dds("DXT1", 0, 4, 1, dxt1Level(4, 4)), "0 x 4", software},
        {"DDS claiming 2^31 - 1 square", test::dds("DXT1", 0x7FFFFFFF, 0x7FFFFFFF, 1, dxt1Level(4, 4)),
         "level 0 needs", software},
        {"DDS claiming 4 billion pixels wide", test::dds("DXT1", 0xFFFFFFFF, 1, 1, dxt1Level(4, 4)), "refused",
         software},
        {"DDS with 17 mipmap levels", test::dds("DXT1", 65536, 1, 17, dxt1Level(4, 4)), "17 mipmap levels", software},
        {"DDS naming 3 levels with blocks for 1", test::dds("DXT1", 8, 8, 3, dxt1Level(8, 8)), "level 1 needs",
         software},
        {"DDS one byte short of its level", test::dds("DXT5", 8, 8, 1, truncate(dxt1Level(16, 8), 1)),
         "level 0 needs 64 bytes but 63", software},
        {"DDS short, kept compressed", test::dds("DXT1", 8, 8, 1, dxt1Level(4, 4)), "level 0 needs", s3tc},
        {"KTX shorter than its header", truncate(test::ktxHeader(0x8C92, 4, 4, 1), 1), "shorter than its header",
         software},
        {"KTX key-value data past the end", withWord(test::ktxHeader(0x8C92, 4, 4, 1), 60, 4), "key-value", software},
        {"KTX in an ETC2 format", test::ktxHeader(0x9274, 4, 4, 1), "not in an ATC format", software},
        {"KTX with no levels", test::ktxHeader(0x8C92, 4, 4, 0), "no mipmap levels", software},
        {"KTX with 17 levels", ktxRgb(4, 4, 17, 8), "17 mipmap levels", software},
        {"KTX level size word that disagrees", ktxRgb(4, 4, 1, 16), "does not hold", software},
        {"KTX level cut short", truncate(ktxRgb(8, 8, 1, 32), 1), "level 0 needs", software},
        {"PKM with its last block missing", test::pkm(8, 8, dxt1Level(4, 8)), "needs 32 bytes of blocks", software},
        {"PKM of zero height", test::pkm(4, 0, dxt1Level(4, 4)), "4 x 0", software},
        {"PVR v2 data length past the end", test::pvrV2(0x12, 2, 2, 17, test::bytePattern(16)), "17 bytes", software},
        {"PVR v2 levels that split", test::pvrV2(0x12, 2, 2, 18, test::bytePattern(18)), "level 1 needs", software},
        {"PVR v2 with 17 levels", test::pvrV2(0x12, 1, 1, 68, test::bytePattern(68)), "more than 16", software},
        {"PVR v2 in RGB 555", test::pvrV2(0x14, 2, 2, 8, test::bytePattern(8)), "0x14", software},
        {"PVR v2 in PVRTC without PVRTC", test::pvrV2(0x19, 8, 8, 32, test::bytePattern(32)), "PVRTC", software},
        {"PVR v2 of zero width", test::pvrV2(0x12, 0, 2, 0, {}), "0 x 2", software},
        {"PVR v2 not a power of two where it must be", test::pvrV2(0x12, 3, 2, 24, test::bytePattern(24)),
         "power of two", {.npot = false}},
        {"PVR v2 in BGRA8888 without BGRA8888", test::pvrV2(0x1A, 1, 1, 4, test::bytePattern(4)), "BGRA8888",
         software},
        {"PVR v3 metadata past the end", withWord(test::pvrV3(rgba8888, 1, 1, 1, test::bytePattern(4)), 48, 5),
         "metadata", software},
        {"PVR v3 with 17 levels", test::pvrV3(rgba8888, 1, 1, 17, test::bytePattern(68)), "17 mipmap levels",
         software},
        {"PVR v3 naming 3 levels with pixels for 1", test::pvrV3(rgba8888, 4, 4, 3, test::bytePattern(64)),
         "level 1 needs", software},
        {"PVR v3 in an unknown format", test::pvrV3(test::pvrChannels("rgb", {3, 3, 2}), 1, 1, 1, {1}),
         "not supported", software},
        {"PVR v3 in PVRTC without PVRTC", test::pvrV3(3, 8, 8, 1, test::bytePattern(32)), "PVRTC", software},
        {"four JPEG bytes", FileBytes{0xFF, 0xD8, 0xFF, 0xE0}, "TGA", software},
        {"TGA colour-mapped", tga(1, 2, 2, 8, test::bytePattern(4), 1), "TGA", software},
        {"TGA run-length grey", tga(11, 2, 2, 8, test::bytePattern(4)), "TGA", software},
        {"TGA with its last pixel missing", tga(2, 2, 2, 24, test::bytePattern(9)), "TGA", software},
        {"TGA of negative width", tga(2, -2, 2, 24, test::bytePattern(12)), "TGA", software},
        {"TGA of 15-bit pixels", tga(2, 2, 2, 15, test::bytePattern(8)), "TGA", software},
        {"TGA grey of 16-bit pixels", tga(3, 2, 2, 16, test::bytePattern(8)), "TGA", software},
        {"TGA run-length claiming 32767 x 32767", tga(10, 32767, 32767, 32, {0xFF, 1, 2, 3, 4}), "TGA", software},
        // 256 MiB claimed with not one compressed byte after the header.
        {"KCZ header alone claiming 256 MiB",
         FileBytes{'K', 'C', 'Z', '!', 0, 0, 0, 2, 0, 0, 0, 0, 0x10, 0, 0, 0}, "claims 268435456 bytes", software},
    };
}

class ImageBadInputTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(ImageBadInputTest, IsRefusedWithALogLine) {
    const BadCase& c = GetParam();
    // Must be in place before the image is read, since the capabilities choose the reader's path,
    // and it stays until the test ends.
    test::ScopedGPUCapabilities gpu(c.gpu);
    Image* image = new Image();
    testing::internal::CaptureStdout();
    const bool loaded = image->initWithImageData(c.bytes.data(), static_cast<ssize_t>(c.bytes.size()));
    // Ends the capture before the first expectation, so that failure messages reach the real
    // output and do not land in the captured text.
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(loaded);
    EXPECT_THAT(output, testing::HasSubstr(c.logged));
    // A refusal must not leave half a result behind: neither a buffer nor sizes already taken from
    // the bad header.
    EXPECT_EQ(image->getData(), nullptr);
    EXPECT_EQ(image->getDataLen(), 0);
    EXPECT_EQ(image->getWidth(), 0);
    EXPECT_EQ(image->getNumberOfMipmaps(), 0);
    image->release();
}

INSTANTIATE_TEST_SUITE_P(Headers, ImageBadInputTest, ::testing::ValuesIn(badCases()),
                         [](const ::testing::TestParamInfo<BadCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores here and
                             // needs every name to be unique. "KTX with 17 levels" becomes
                             // "KTXwith17levels", so two cases that differ only in spaces or
                             // punctuation would collide.
                             std::string name;
                             for (char ch : info.param.name) {
                                 // The cast is needed because isalnum is undefined for negative
                                 // values, which a plain char can hold.
                                 if (std::isalnum(static_cast<unsigned char>(ch))) {
                                     name += ch;
                                 }
                             }
                             return name;
                         });

}  // namespace
}  // namespace kumo
