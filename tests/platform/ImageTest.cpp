/*
 * Feeds encoded pictures and raw pixels to kumo::Image and compares the outcome with what the
 * samples they were built from should decode to. In most tests a description is filled in, an
 * encoder from ImageFixtures turns it into file bytes, load() hands them to a new Image, and
 * pixelsOf() fetches the result for comparison. Lossless formats are compared byte for byte, lossy
 * ones through a tolerance. Refused input must return false and leave the image as expectEmpty()
 * describes. The table from pngCases() is shared by several tests that pick entries by position,
 * and the ImageFileTest tests share one temporary directory.
 */
#include "kumo/platform/Image.h"

#include "platform/ImageFixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace kumo {
namespace {

using test::Bytes;
using PixelFormat = Texture2D::PixelFormat;

// Lets unique_ptr give up its reference through release() instead of calling delete, since an
// Image is a reference-counted Ref.
struct Releaser {
    void operator()(Ref* object) const { object->release(); }
};
using ImagePtr = std::unique_ptr<Image, Releaser>;

ImagePtr newImage() {
    return ImagePtr(new Image());
}

// Copies the pixels out, so the result can be compared after the image has changed or gone. An
// empty image gives an empty vector, because null plus a length of 0 is a valid empty range.
Bytes pixelsOf(const Image& image) {
    return Bytes(image.getData(), image.getData() + image.getDataLen());
}

bool load(Image& image, const Bytes& bytes) {
    // An exactly sized heap copy, so any read past the end is caught by the address sanitizer.
    Bytes copy(bytes);
    // The copy dies when this function returns. An image that kept a pointer into its input would
    // therefore read freed memory in the checks that follow, which the address sanitizer would
    // also report.
    return image.initWithImageData(copy.data(), static_cast<ssize_t>(copy.size()));
}

// The state required after a refused load: no buffer and no leftover size from a half-read header.
// The render format is not covered here, so a test that cares about it checks it separately.
void expectEmpty(const Image& image) {
    EXPECT_EQ(image.getData(), nullptr);
    EXPECT_EQ(image.getDataLen(), 0);
    EXPECT_EQ(image.getWidth(), 0);
    EXPECT_EQ(image.getHeight(), 0);
}

// Multiplies by alpha + 1 and shifts, so both ends are exact without a division: alpha 255 gives
// value * 256 >> 8, the value itself, and alpha 0 gives value >> 8, which is 0. In between it
// rounds down: 200 at alpha 127 is 25600 >> 8 = 100. The product is computed as int and reaches at
// most 65280.
uint8_t premultiplied(uint8_t value, uint8_t alpha) {
    return static_cast<uint8_t>((value * (alpha + 1)) >> 8);
}

// Takes its argument by value and edits that copy, so a caller's samples stay straight. The alpha
// byte at i + 3 is left as it is, and a tail shorter than one pixel would be skipped.
Bytes premultipliedRgba(Bytes rgba) {
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
        for (size_t c = 0; c < 3; ++c) {
            rgba[i + c] = premultiplied(rgba[i + c], rgba[i + 3]);
        }
    }
    return rgba;
}

// ---- Type detection -----------------------------------------------------------------------

Bytes withPrefix(std::initializer_list<uint8_t> prefix, size_t size, size_t at = 0) {
    // The buffer has its final size before the copy, and the copy does not grow it, so at plus the
    // prefix length must not exceed size. Bytes outside the prefix stay zero.
    Bytes bytes(size, 0);
    std::copy(prefix.begin(), prefix.end(), bytes.begin() + static_cast<long>(at));
    return bytes;
}

// Builds a square picture's header with big-endian fields: the encoded width and height in bytes 8
// to 11, the real ones in bytes 12 to 15. A size below 16 cuts the header short, and a larger one
// pads it with zeros.
Bytes pkmHeader(uint16_t encodedWidth, uint16_t width, size_t size = 16) {
    Bytes bytes = {'P', 'K', 'M', ' ', '1', '0', 0, 0,
                   uint8_t(encodedWidth >> 8), uint8_t(encodedWidth), uint8_t(encodedWidth >> 8),
                   uint8_t(encodedWidth), uint8_t(width >> 8), uint8_t(width), uint8_t(width >> 8),
                   uint8_t(width)};
    bytes.resize(size);
    return bytes;
}

// Places inputs on both sides of each length threshold, so that loosening or tightening a check by
// one byte turns a case red.
TEST(ImageDetectFormatTest, SignaturesAreTestedOnlyWithinTheLength) {
    struct Case {
        const char* name;
        Bytes bytes;
        Image::Format expected;
    };
    const uint8_t png[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes png8(png, png + 8);
    Bytes png9 = png8;
    png9.push_back(0);
    // Several signatures need more bytes than they occupy: PNG is refused at 8 and accepted at 9,
    // JPEG at 4 and 5, WebP at 12 and 13. PVR needs 52 bytes and PKM all 16, while DDS is accepted
    // with its three letters alone. For PKM the encoded size must be the real size rounded up to a
    // multiple of four: 30 gives 32, so 34 is too large and 28 too small.
    const Case cases[] = {
        {"PNG signature alone (8 bytes)", png8, Image::Format::UNKNOWN},
        {"PNG signature plus one byte", png9, Image::Format::PNG},
        {"JPEG start FF D8 FF E0 (4 bytes)", {0xFF, 0xD8, 0xFF, 0xE0}, Image::Format::UNKNOWN},
        {"JPEG start in 5 bytes", {0xFF, 0xD8, 0xFF, 0xE0, 0x00}, Image::Format::JPG},
        {"little-endian TIFF (4 bytes)", {'I', 'I', 0x2A, 0x00}, Image::Format::UNKNOWN},
        {"little-endian TIFF", {'I', 'I', 0x2A, 0x00, 0x08}, Image::Format::TIFF},
        {"big-endian TIFF", {'M', 'M', 0x00, 0x2A, 0x00}, Image::Format::TIFF},
        {"mixed TIFF byte order", {'I', 'I', 0x00, 0x2A, 0x00}, Image::Format::UNKNOWN},
        {"WebP in 12 bytes", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P'},
         Image::Format::UNKNOWN},
        {"WebP in 13 bytes", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P', 0},
         Image::Format::WEBP},
        {"RIFF without WebP", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 0},
         Image::Format::UNKNOWN},
        {"PVR v3 in 51 bytes", withPrefix({'P', 'V', 'R', 3}, 51), Image::Format::UNKNOWN},
        {"PVR v3 in 52 bytes", withPrefix({'P', 'V', 'R', 3}, 52), Image::Format::PVR},
        {"PVR v2 tag at 44", withPrefix({'P', 'V', 'R', '!'}, 52, 44), Image::Format::PVR},
        {"PKM header", pkmHeader(32, 30), Image::Format::ETC},
        {"PKM header cut to 15 bytes", pkmHeader(32, 30, 15), Image::Format::UNKNOWN},
        {"PKM encoded size 4 beyond the size", pkmHeader(34, 30), Image::Format::UNKNOWN},
        {"PKM encoded size below the size", pkmHeader(28, 30), Image::Format::UNKNOWN},
        {"DDS", {'D', 'D', 'S'}, Image::Format::S3TC},
        {"DD", {'D', 'D'}, Image::Format::UNKNOWN},
        {"KTX at byte 1", {0xAB, 'K', 'T', 'X'}, Image::Format::ATITC},
        {"KT at byte 1", {0xAB, 'K', 'T'}, Image::Format::UNKNOWN},
        {"one byte", {0x89}, Image::Format::UNKNOWN},
    };
    for (const Case& c : cases) {
        Bytes exact = c.bytes;  // heap storage of exactly this length
        EXPECT_EQ(Image::detectFormat(exact.data(), static_cast<ssize_t>(exact.size())), c.expected)
            << c.name;
    }
    // The length claims ten bytes here, so only a test of the pointer itself can keep the function
    // from reading through null.
    EXPECT_EQ(Image::detectFormat(nullptr, 10), Image::Format::UNKNOWN);
}

// A refused size is reported as -1, also for zero and negative factors, so callers never get a
// length of 0 from these inputs.
TEST(ImageCheckedDataLengthTest, ComputesWithoutOverflowAndWithinTheLimit) {
    struct Case {
        int64_t width, height, bytesPerPixel;
        ssize_t expected;
    };
    const int64_t big = std::numeric_limits<int32_t>::max();
    // 8192 x 8192 x 4 is exactly 268435456 bytes and is accepted, while one more column adds 32768
    // bytes and is refused. The rows with big separate two dangers: big x 1 x big still fits in 64
    // bits and must fail on the limit, whereas big x big x 4 does not fit, so the overflow has to
    // be noticed before or during the multiplication.
    const Case cases[] = {
        {3, 2, 4, 24},
        {8192, 8192, 4, 256 * 1024 * 1024},
        {8193, 8192, 4, -1},
        {1, Image::MAX_DATA_LENGTH, 1, Image::MAX_DATA_LENGTH},
        {1, Image::MAX_DATA_LENGTH + 1, 1, -1},
        {big, big, 4, -1},
        {big, 1, big, -1},
        {std::numeric_limits<int64_t>::max(), 2, 1, -1},
        {0, 5, 4, -1},
        {5, -1, 4, -1},
        {5, 5, 0, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Image::checkedDataLength(c.width, c.height, c.bytesPerPixel), c.expected)
            << c.width << " x " << c.height << " x " << c.bytesPerPixel;
    }
}

// ---- PNG --------------------------------------------------------------------------------

struct PngCase {
    const char* name;
    test::PngDescription png;
    PixelFormat format;
    Bytes expected;
    // The expected isPremultipliedAlpha(). It is true only for the entries that come out as
    // RGBA8888; grey with alpha stays straight.
    bool premultiplied;
};

// Other tests take entries by index: 0 (palette with transparency), 4 (interlaced RGBA), 5 (grey
// with alpha) and 6 (RGB). Add new cases at the end, or those tests silently run on a different
// picture.
std::vector<PngCase> pngCases() {
    std::vector<PngCase> cases;
    {
        test::PngDescription d;
        d.width = 4;
        d.height = 2;
        d.colorType = PNG_COLOR_TYPE_PALETTE;
        d.palette = {{200, 100, 50}, {255, 255, 255}, {10, 20, 30}, {90, 180, 45}};
        d.paletteAlpha = {127, 0, 255};  // entry 3 has no alpha: opaque
        d.samples = {0, 1, 2, 3, 3, 2, 1, 0};
        // Entry 0 has alpha 127, so 200, 100, 50 become 100, 50, 25 through value * 128 >> 8.
        // Entry 1 is white with alpha 0 and turns into four zeros. Entries 2 and 3 are opaque and
        // keep their colours. The second row uses the entries in reverse order, so swapped rows
        // would show.
        Bytes expected = {100, 50, 25, 127, 0, 0, 0, 0, 10, 20, 30, 255, 90, 180, 45, 255,
                          90, 180, 45, 255, 10, 20, 30, 255, 0, 0, 0, 0, 100, 50, 25, 127};
        cases.push_back({"palette with transparency", d, PixelFormat::RGBA8888, expected, true});
    }
    {
        test::PngDescription d;
        d.width = 3;
        d.height = 2;
        d.colorType = PNG_COLOR_TYPE_PALETTE;
        d.palette = {{1, 2, 3}, {250, 128, 7}};
        d.samples = {0, 1, 1, 1, 0, 0};
        // Without any palette alpha the result has three bytes per pixel, so the same colour type
        // leads to two render formats depending on the transparency data.
        Bytes expected = {1, 2, 3, 250, 128, 7, 250, 128, 7, 250, 128, 7, 1, 2, 3, 1, 2, 3};
        cases.push_back({"palette without transparency", d, PixelFormat::RGB888, expected, false});
    }
    {
        test::PngDescription d;
        d.width = 3;
        d.height = 2;
        d.bitDepth = 16;
        d.colorType = PNG_COLOR_TYPE_GRAY;
        // Big-endian 16-bit samples, each scaled to the nearest 8-bit value.
        d.samples = {0x00, 0x00, 0xFF, 0xFF, 0x12, 0xC0, 0x80, 0x80, 0x00, 0xFF, 0x7F, 0x80};
        // Rounding is value / 257 to the nearest integer. 0x12C0 is 4800, and 4800 / 257 = 18.7
        // gives 19, where keeping just the high byte would give 18. Likewise 0x00FF gives 1
        // instead of 0, and 0x7F80 gives 127.
        cases.push_back({"16-bit grey", d, PixelFormat::I8, {0, 255, 19, 128, 1, 127}, false});
    }
    {
        test::PngDescription d;
        d.width = 10;
        d.height = 2;
        d.bitDepth = 1;
        d.colorType = PNG_COLOR_TYPE_GRAY;
        // One array element per pixel, in two rows of ten. At one bit per pixel a row fills ten
        // bits of two bytes, so the decoder has to skip six padding bits before the second row;
        // otherwise the second half of the expected values would be shifted.
        d.samples = {1, 0, 0, 1, 1, 1, 0, 0, 0, 1, 0, 1, 1, 0, 0, 0, 1, 1, 0, 1};
        Bytes expected;
        for (uint8_t bit : d.samples) {
            expected.push_back(bit ? 255 : 0);
        }
        cases.push_back({"1-bit grey", d, PixelFormat::I8, expected, false});
    }
    {
        test::PngDescription d;
        // The interlacing pattern repeats every 8 x 8 pixels. A size of 9 x 7 is a multiple of 8
        // in neither direction, so the passes have uneven widths and heights.
        d.width = 9;
        d.height = 7;
        d.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
        d.interlaced = true;
        d.samples = test::patternBytes(9 * 7 * 4, 1);
        cases.push_back({"interlaced RGBA", d, PixelFormat::RGBA8888,
                         premultipliedRgba(d.samples), true});
    }
    {
        test::PngDescription d;
        d.width = 3;
        d.height = 3;
        d.colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
        d.samples = test::patternBytes(3 * 3 * 2, 2);
        // The samples are expected unchanged: the grey value is not multiplied by its alpha,
        // unlike the colours of the RGBA case above.
        cases.push_back({"grey with alpha", d, PixelFormat::AI88, d.samples, false});
    }
    {
        test::PngDescription d;
        d.width = 3;
        d.height = 2;
        d.colorType = PNG_COLOR_TYPE_RGB;
        d.samples = test::patternBytes(3 * 2 * 3, 3);
        cases.push_back({"RGB", d, PixelFormat::RGB888, d.samples, false});
    }
    {
        test::PngDescription d;
        d.width = 4;
        d.height = 1;
        d.colorType = PNG_COLOR_TYPE_GRAY;
        d.samples = {77, 78, 77, 0};
        // Pixels equal to the transparent value get alpha 0 and the others 255, which turns one
        // channel into two. The grey value itself is kept, so 77 becomes 77, 0. The neighbours 78
        // and 0 show that just an exact match counts.
        d.hasTransparentColor = true;
        d.transparentColor.gray = 77;
        cases.push_back({"grey with a transparent value", d, PixelFormat::AI88,
                         {77, 0, 78, 255, 77, 0, 0, 255}, false});
    }
    return cases;
}

// Runs the whole table through one loop. The trace names the entry, because the expectations below
// do not.
TEST(ImagePngTest, DecodesWhatLibpngEncoded) {
    for (const PngCase& c : pngCases()) {
        SCOPED_TRACE(c.name);
        Bytes file = test::encodePng(c.png);
        ImagePtr image = newImage();
        ASSERT_TRUE(load(*image, file));
        EXPECT_EQ(image->getFileType(), Image::Format::PNG);
        EXPECT_EQ(image->getRenderFormat(), c.format);
        EXPECT_EQ(image->getWidth(), c.png.width);
        EXPECT_EQ(image->getHeight(), c.png.height);
        EXPECT_EQ(image->isPremultipliedAlpha(), c.premultiplied);
        // Expected to be true for every entry, even where isPremultipliedAlpha() is false, so the
        // two calls answer different questions and cannot replace each other.
        EXPECT_TRUE(image->hasPremultipliedAlpha());
        EXPECT_FALSE(image->isCompressed());
        EXPECT_EQ(image->getNumberOfMipmaps(), 0);
        EXPECT_EQ(pixelsOf(*image), c.expected);
    }
}

TEST(ImagePngTest, RefusesDataWithoutThePngSignature) {
    Bytes file = test::encodePng(pngCases()[0].png);
    // Spoils the P of the signature and nothing else. The PNG decoder is called directly rather
    // than through load(), so it has to check the signature for itself.
    file[1] = 'Q';
    ImagePtr image = newImage();
    EXPECT_FALSE(image->initWithPngData(file.data(), static_cast<ssize_t>(file.size())));
    // One byte short of the 8-byte signature. The heap copy holds exactly seven bytes, so
    // comparing all eight would read past its end.
    Bytes sevenBytes(file.begin(), file.begin() + 7);
    EXPECT_FALSE(image->initWithPngData(sevenBytes.data(), 7));
    expectEmpty(*image);
}

// ---- Premultiplication and raw data -------------------------------------------------------

TEST(ImagePremultiplyTest, ScalesColourByAlphaPlusOne) {
    // Four pixels in one row, 16 bytes in all. Alpha 127 halves the first pixel, alpha 255 keeps
    // the second and alpha 0 clears the third. The last has alpha 1, where 9 * 2 >> 8 is already
    // 0, so its colour vanishes while its alpha stays.
    const Bytes rgba = {200, 100, 50, 127, 255, 255, 255, 255, 255, 128, 1, 0, 9, 8, 7, 1};
    ImagePtr image = newImage();
    ASSERT_TRUE(image->initWithRawData(rgba.data(), 16, 4, 1, 8, false));
    EXPECT_FALSE(image->isPremultipliedAlpha());
    image->premultipliedAlphaData();
    EXPECT_TRUE(image->isPremultipliedAlpha());
    EXPECT_EQ(pixelsOf(*image), (Bytes{100, 50, 25, 127, 255, 255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 1}));
}

// The call has to be a no-op for two-channel pixels: neither the bytes nor the flag may change.
// Treating the buffer as RGBA would scale grey values by an unrelated byte.
TEST(ImagePremultiplyTest, LeavesOtherFormatsAlone) {
    test::PngDescription d = pngCases()[5].png;  // grey with alpha
    ImagePtr image = newImage();
    ASSERT_TRUE(load(*image, test::encodePng(d)));
    image->premultipliedAlphaData();
    EXPECT_FALSE(image->isPremultipliedAlpha());
    EXPECT_EQ(pixelsOf(*image), d.samples);
}

TEST(ImageRawDataTest, CopiesRgbaPixels) {
    const Bytes rgba = test::patternBytes(3 * 2 * 4);
    ImagePtr image = newImage();
    // The last argument says that the pixels are already premultiplied. It is recorded as the
    // flag, and the bytes are copied as they are, not multiplied again.
    ASSERT_TRUE(image->initWithRawData(rgba.data(), static_cast<ssize_t>(rgba.size()), 3, 2, 8, true));
    EXPECT_EQ(image->getRenderFormat(), PixelFormat::RGBA8888);
    EXPECT_EQ(image->getDataLen(), 24);
    EXPECT_TRUE(image->isPremultipliedAlpha());
    // Raw pixels come from no file format, so the type stays UNKNOWN although the load succeeded.
    EXPECT_EQ(image->getFileType(), Image::Format::UNKNOWN);
    EXPECT_EQ(pixelsOf(*image), rgba);
}

TEST(ImageRawDataTest, RefusesBadSizesAndShortData) {
    struct Case {
        const char* name;
        int width, height;
        size_t bytes;
    };
    // A 2 x 2 picture needs 2 * 2 * 4 = 16 bytes, so 15 is the nearest length that must fail.
    // 65536 x 65536 x 4 is 2^34, which would wrap to 0 in 32-bit arithmetic and then seem to fit
    // in the 16 bytes supplied.
    const Case cases[] = {
        {"zero width", 0, 2, 16},
        {"zero height", 2, 0, 16},
        {"negative height", 2, -1, 16},
        {"one byte short", 2, 2, 15},
        {"beyond the limit", 1 << 16, 1 << 16, 16},
    };
    for (const Case& c : cases) {
        Bytes data(c.bytes, 0x5A);  // exactly sized: copying past it would be caught
        ImagePtr image = newImage();
        EXPECT_FALSE(image->initWithRawData(data.data(), static_cast<ssize_t>(data.size()), c.width,
                                            c.height, 8, false))
            << c.name;
        expectEmpty(*image);
        // Checked here because expectEmpty() leaves it out: a refused call must not leave the
        // format of the pixels it did not take.
        EXPECT_EQ(image->getRenderFormat(), PixelFormat::NONE) << c.name;
    }
}

// ---- JPEG -------------------------------------------------------------------------------

// Smooth content keeps the encoder's loss small and even.
Bytes gradient(int width, int height, int channels) {
    Bytes out;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Three ramps: across, down and diagonal. In a 37 x 21 picture the top right pixel
            // (36, 0) gets 255, 0 and 36 * 255 / 56 = 163. Width and height must both be at least
            // 2, because width - 1 and height - 1 are divisors.
            const int values[] = {x * 255 / (width - 1), y * 255 / (height - 1),
                                  (x + y) * 255 / (width + height - 2)};
            for (int c = 0; c < channels; ++c) {
                out.push_back(static_cast<uint8_t>(values[c % 3]));
            }
        }
    }
    return out;
}

// Reports the single largest difference, so a bad decode gives one failure instead of one per
// byte. The size check is an ASSERT because the loop indexes both vectors; it ends only this
// helper, and the calling test goes on.
void expectClose(const Bytes& actual, const Bytes& expected, int tolerance) {
    ASSERT_EQ(actual.size(), expected.size());
    int worst = 0;
    for (size_t i = 0; i < actual.size(); ++i) {
        worst = std::max(worst, std::abs(int(actual[i]) - int(expected[i])));
    }
    EXPECT_LE(worst, tolerance);
}

TEST(ImageJpegTest, DecodesGreyAndColourWithinTheEncodersLoss) {
    struct Case {
        const char* name;
        int components;
        J_COLOR_SPACE space;
        bool progressive;
        PixelFormat format;
    };
    const Case cases[] = {
        {"grey", 1, JCS_GRAYSCALE, false, PixelFormat::I8},
        {"colour (YCbCr)", 3, JCS_RGB, false, PixelFormat::RGB888},
        {"progressive colour", 3, JCS_RGB, true, PixelFormat::RGB888},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::JpegDescription d;
        d.width = 37;  // not a whole number of blocks
        d.height = 21;
        d.components = c.components;
        d.inputSpace = c.space;
        d.progressive = c.progressive;
        // One channel uses only the ramp across, while three channels use all of them, so swapped
        // colour channels would exceed the tolerance.
        d.samples = gradient(d.width, d.height, c.components);
        ImagePtr image = newImage();
        ASSERT_TRUE(load(*image, test::encodeJpeg(d)));
        EXPECT_EQ(image->getFileType(), Image::Format::JPG);
        EXPECT_EQ(image->getRenderFormat(), c.format);
        EXPECT_EQ(image->getWidth(), d.width);
        EXPECT_EQ(image->getHeight(), d.height);
        EXPECT_FALSE(image->isPremultipliedAlpha());
        // JPEG does not restore the samples exactly, so each byte may be off by up to 6 of 255.
        expectClose(pixelsOf(*image), d.samples, 6);
    }
}

TEST(ImageJpegTest, FailsWhenLibjpegCannotGiveRgb) {
    test::JpegDescription d;
    d.width = 8;
    d.height = 8;
    d.components = 4;
    // The file is valid, but libjpeg has no conversion from CMYK to RGB. Its error has to come
    // back as a false return with an empty image, not end the process.
    d.inputSpace = JCS_CMYK;
    d.samples = test::patternBytes(8 * 8 * 4);
    ImagePtr image = newImage();
    EXPECT_FALSE(load(*image, test::encodeJpeg(d)));
    expectEmpty(*image);
}

// ---- TIFF and WebP ------------------------------------------------------------------------

class ImageFileTest : public ::testing::Test {
protected:
    // One directory serves the whole suite, so tests need distinct file names unless they mean to
    // overwrite. missing.png in particular must never be written, because LoadsFromAFileByItsPath
    // relies on its absence.
    static void SetUpTestSuite() { directory = new test::TempDirectory(); }
    static void TearDownTestSuite() {
        delete directory;
        directory = nullptr;
    }
    static test::TempDirectory* directory;
};
test::TempDirectory* ImageFileTest::directory = nullptr;

// Builds the expected pixels for decoders that return RGBA even for opaque input: grey is repeated
// three times, and alpha is 255. Channels must be 1 or 3 and the sample count a multiple of it, or
// the reads at i + 1 and i + 2 could leave the buffer.
Bytes rgbToRgba(const Bytes& samples, int channels) {
    Bytes out;
    for (size_t i = 0; i < samples.size(); i += static_cast<size_t>(channels)) {
        if (channels == 1) {
            out.insert(out.end(), {samples[i], samples[i], samples[i], 255});
        } else {
            out.insert(out.end(), {samples[i], samples[i + 1], samples[i + 2], 255});
        }
    }
    return out;
}

TEST_F(ImageFileTest, TiffDecodesOpaqueImagesExactly) {
    struct Case {
        const char* name;
        int samplesPerPixel;
        uint16_t compression;
    };
    // LZW and deflate lose nothing, so compressed pictures can be compared as strictly as the
    // uncompressed one.
    const Case cases[] = {
        {"RGB", 3, COMPRESSION_NONE},
        {"RGB, LZW", 3, COMPRESSION_LZW},
        {"grey, deflate", 1, COMPRESSION_ADOBE_DEFLATE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TiffDescription d;
        d.width = 5;
        d.height = 3;
        d.samplesPerPixel = c.samplesPerPixel;
        d.compression = c.compression;
        d.samples = test::patternBytes(static_cast<size_t>(5 * 3 * c.samplesPerPixel), 4);
        ImagePtr image = newImage();
        ASSERT_TRUE(load(*image, test::encodeTiff(d, directory->file("opaque.tif"))));
        EXPECT_EQ(image->getFileType(), Image::Format::TIFF);
        EXPECT_EQ(image->getRenderFormat(), PixelFormat::RGBA8888);
        EXPECT_EQ(image->getWidth(), 5);
        EXPECT_EQ(image->getHeight(), 3);
        // True although nothing was multiplied: at alpha 255 straight and premultiplied colours
        // are the same.
        EXPECT_TRUE(image->isPremultipliedAlpha());
        EXPECT_EQ(pixelsOf(*image), rgbToRgba(d.samples, c.samplesPerPixel));
    }
}

TEST_F(ImageFileTest, TiffWithAlphaComesOutPremultiplied) {
    test::TiffDescription d;
    d.width = 4;
    d.height = 4;
    d.samplesPerPixel = 4;
    d.samples = test::patternBytes(4 * 4 * 4, 5);
    ImagePtr image = newImage();
    ASSERT_TRUE(load(*image, test::encodeTiff(d, directory->file("alpha.tif"))));
    Bytes expected = d.samples;
    for (size_t i = 0; i < expected.size(); i += 4) {
        for (size_t c = 0; c < 3; ++c) {
            // Divides by 255 and rounds to the nearest value, which is not the formula of
            // premultiplied(). For 9 at alpha 100 this gives 1027 / 255 = 4, while the shift gives
            // 909 >> 8 = 3. The tolerance of 1 below leaves room for such differences in rounding.
            expected[i + c] = static_cast<uint8_t>((expected[i + c] * expected[i + 3] + 127) / 255);
        }
    }
    EXPECT_TRUE(image->isPremultipliedAlpha());
    expectClose(pixelsOf(*image), expected, 1);
}

TEST(ImageWebpTest, LosslessDecodesExactlyAndStaysStraightAlpha) {
    const Bytes rgba = test::patternBytes(7 * 5 * 4, 6);
    ImagePtr image = newImage();
    ASSERT_TRUE(load(*image, test::encodeWebpLossless(rgba, 7, 5)));
    EXPECT_EQ(image->getFileType(), Image::Format::WEBP);
    EXPECT_EQ(image->getRenderFormat(), PixelFormat::RGBA8888);
    EXPECT_EQ(image->getWidth(), 7);
    EXPECT_EQ(image->getHeight(), 5);
    // The format is RGBA8888 as for the PNG and TIFF cases, but here the colours stay straight.
    // Code that draws these images has to look at the flag and cannot infer it from the format.
    EXPECT_FALSE(image->isPremultipliedAlpha());
    EXPECT_EQ(pixelsOf(*image), rgba);
}

TEST(ImageWebpTest, LossyDecodesOpaqueWithinTheEncodersLoss) {
    const Bytes rgb = gradient(32, 16, 3);
    ImagePtr image = newImage();
    ASSERT_TRUE(load(*image, test::encodeWebpLossy(rgb, 32, 16, 95)));
    EXPECT_EQ(image->getRenderFormat(), PixelFormat::RGBA8888);
    // The input has no alpha, so the expected pixels get 255 added. The tolerance is twice that of
    // the JPEG test.
    expectClose(pixelsOf(*image), rgbToRgba(rgb, 3), 12);
}

// ---- Containers and files -----------------------------------------------------------------

TEST(ImageContainerTest, WrappedFilesDecodeLikePlainOnes) {
    test::PngDescription png = pngCases()[4].png;  // interlaced RGBA
    test::JpegDescription jpeg;
    jpeg.width = 16;
    jpeg.height = 8;
    jpeg.samples = gradient(16, 8, 3);
    const Bytes files[] = {test::encodePng(png), test::encodeJpeg(jpeg)};
    for (const Bytes& plainFile : files) {
        // The plain file is decoded first and serves as the reference, so the loop compares two
        // decodes and does not depend on JPEG loss.
        ImagePtr plain = newImage();
        ASSERT_TRUE(load(*plain, plainFile));
        for (const Bytes& wrapped : {test::gzipWrap(plainFile), test::kczWrap(plainFile)}) {
            ImagePtr image = newImage();
            // Passes its own copy without load(), because load() hides the buffer it hands over.
            // Comparing the copy with the original afterwards shows whether unpacking wrote into
            // the caller's memory.
            Bytes input = wrapped;
            ASSERT_TRUE(image->initWithImageData(input.data(), static_cast<ssize_t>(input.size())));
            EXPECT_EQ(input, wrapped) << "the caller's bytes were changed";
            EXPECT_EQ(image->getFileType(), plain->getFileType());
            EXPECT_EQ(image->getRenderFormat(), plain->getRenderFormat());
            EXPECT_EQ(image->getWidth(), plain->getWidth());
            EXPECT_EQ(image->getHeight(), plain->getHeight());
            EXPECT_EQ(pixelsOf(*image), pixelsOf(*plain));
        }
    }
}

TEST(ImageContainerTest, AContainerThatDoesNotUnpackFailsTheLoad) {
    const Bytes file = test::encodePng(pngCases()[0].png);
    Bytes gzip = test::gzipWrap(file);
    Bytes gzipCut(gzip.begin(), gzip.begin() + static_cast<long>(gzip.size() / 2));
    // Ten bytes are exactly the size of a gzip header, so there is no compressed data behind it to
    // inflate.
    Bytes gzipGarbage = {0x1F, 0x8B, 0x08, 0x00, 0xDE, 0xAD, 0xBE, 0xEF, 0x01, 0x02};
    Bytes kcz = test::kczWrap(file);
    Bytes kczWrongLength = kcz;
    // Flipping the lowest bit changes this byte by one, so the container differs from a good one
    // as little as possible and must still be refused.
    kczWrongLength[15] ^= 0x01;
    Bytes kczCut(kcz.begin(), kcz.begin() + 20);
    for (const Bytes& container : {gzipCut, gzipGarbage, kczWrongLength, kczCut}) {
        ImagePtr image = newImage();
        EXPECT_FALSE(load(*image, container));
        expectEmpty(*image);
    }
}

TEST_F(ImageFileTest, LoadsFromAFileByItsPath) {
    test::PngDescription d = pngCases()[6].png;  // RGB
    const std::string path = directory->write("picture.png", test::encodePng(d));
    // The file holds the gzip form of the same picture, so reading by path has to unpack just as
    // loading from memory does.
    const std::string gzipPath = directory->write("picture.png.gz", test::gzipWrap(test::encodePng(d)));
    for (const std::string& file : {path, gzipPath}) {
        ImagePtr image = newImage();
        ASSERT_TRUE(image->initWithImageFile(file)) << file;
        // The path is reported exactly as given, also for the compressed file.
        EXPECT_EQ(image->getFilePath(), file);
        EXPECT_EQ(pixelsOf(*image), d.samples);
    }
    // The thread-safe variant is a separate entry point, so it gets its own check against the same
    // samples.
    ImagePtr threadSafe = newImage();
    ASSERT_TRUE(threadSafe->initWithImageFileThreadSafe(path));
    EXPECT_EQ(pixelsOf(*threadSafe), d.samples);

    ImagePtr missing = newImage();
    EXPECT_FALSE(missing->initWithImageFile(directory->file("missing.png")));
    expectEmpty(*missing);
}

TEST(ImageDataTest, RefusesNullAndEmptyInput) {
    ImagePtr image = newImage();
    // A real byte gives the second call a valid pointer, so that its length of 0 is the only
    // reason for refusal.
    const uint8_t byte = 0;
    EXPECT_FALSE(image->initWithImageData(nullptr, 10));
    EXPECT_FALSE(image->initWithImageData(&byte, 0));
    expectEmpty(*image);
}

// ---- Damaged files ------------------------------------------------------------------------

void putBigEndian32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        // The shift runs 24, 16, 8, 0, so the highest byte comes first: 100000 is 0x000186A0 and
        // is stored as 00 01 86 A0.
        b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (24 - 8 * i));
    }
}

// A PNG whose header claims `width` x `height`, with a correct checksum so libpng takes it.
Bytes pngClaiming(Bytes file, uint32_t width, uint32_t height) {
    // Signature (8), IHDR length (4), "IHDR" (4), width, height, ..., CRC over type + data.
    putBigEndian32(file, 16, width);
    putBigEndian32(file, 20, height);
    // Must come after both sizes are written, since the checksum covers them. It runs from offset
    // 12 over 4 type bytes and 13 data bytes, ending at 28, and is stored at 29. With an old
    // checksum libpng would stop there, and the claimed size would not be tested.
    uint32_t crc = static_cast<uint32_t>(crc32(0, file.data() + 12, 4 + 13));
    putBigEndian32(file, 29, crc);
    return file;
}

// Returns the offset of the 0xFF of the first match; the search starts behind the two bytes of the
// start-of-image marker. If nothing is found the test is marked as failed but goes on with offset
// 0.
size_t findMarker(const Bytes& file, uint8_t marker) {
    for (size_t i = 2; i + 1 < file.size(); ++i) {
        if (file[i] == 0xFF && file[i + 1] == marker) {
            return i;
        }
    }
    ADD_FAILURE() << "marker not found";
    return 0;
}

// A progressive JPEG whose last scan (a refinement pass over the whole image) comes
// `repeats` times: libjpeg takes every one, each a pass over every block.
Bytes jpegRepeatingItsLastScan(int repeats) {
    test::JpegDescription d;
    d.width = 16;
    d.height = 16;
    d.progressive = true;
    d.samples = test::patternBytes(16 * 16 * 3, 3);
    const Bytes jpeg = test::encodeJpeg(d);
    size_t lastScan = 0;
    // Each hit overwrites the one before, so the last start-of-scan marker remains. Inside scan
    // data JPEG follows a 0xFF byte with a zero, so compressed data cannot look like this marker.
    for (size_t i = 2; i + 1 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) {
            lastScan = i;
        }
    }
    const size_t end = jpeg.size() - 2;  // the end-of-image marker
    EXPECT_TRUE(lastScan > 0 && jpeg[end] == 0xFF && jpeg[end + 1] == 0xD9);
    // Everything up to the end marker already contains the last scan once, and the loop adds its
    // copies behind that. With 20 repeats the scan therefore appears 21 times.
    Bytes out(jpeg.begin(), jpeg.begin() + static_cast<long>(end));
    for (int i = 0; i < repeats; ++i) {
        out.insert(out.end(), jpeg.begin() + static_cast<long>(lastScan), jpeg.begin() + static_cast<long>(end));
    }
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

// A length beyond the end returns the whole file, so a cut that is too long would make a damaged
// case load and fail its test.
Bytes truncated(const Bytes& file, size_t length) {
    return Bytes(file.begin(), file.begin() + static_cast<long>(std::min(length, file.size())));
}

// The mask is not zero, so the byte is certain to change. The offset must lie inside the file.
Bytes flipped(Bytes file, size_t at) {
    file[at] ^= 0xA5;
    return file;
}

// Each damaged file must make the load return false and leave nothing behind. Most are cut or
// altered copies of files encoded here, so one defect at a time is tested.
TEST_F(ImageFileTest, DamagedFilesFailCleanly) {
    test::PngDescription pngDescription = pngCases()[4].png;
    const Bytes png = test::encodePng(pngDescription);

    test::JpegDescription jpegDescription;
    jpegDescription.width = 40;
    jpegDescription.height = 24;
    jpegDescription.samples = gradient(40, 24, 3);
    const Bytes jpeg = test::encodeJpeg(jpegDescription);
    const size_t sof = findMarker(jpeg, 0xC0);
    const size_t sos = findMarker(jpeg, 0xDA);
    Bytes jpegHuge = jpeg;  // 65000 x 65000 in the frame header
    // Behind the marker come 2 length bytes and 1 precision byte, so the height is at sof + 5 and
    // the width at sof + 7, both big-endian. 0xFDE8 is 65000.
    jpegHuge[sof + 5] = 0xFD;
    jpegHuge[sof + 6] = 0xE8;
    jpegHuge[sof + 7] = 0xFD;
    jpegHuge[sof + 8] = 0xE8;
    Bytes jpegNoHeight = jpeg;
    jpegNoHeight[sof + 5] = 0;
    jpegNoHeight[sof + 6] = 0;

    test::TiffDescription tiffDescription;
    tiffDescription.width = 6;
    tiffDescription.height = 6;
    tiffDescription.samplesPerPixel = 3;
    tiffDescription.compression = COMPRESSION_LZW;
    tiffDescription.samples = test::patternBytes(6 * 6 * 3, 7);
    const Bytes tiff = test::encodeTiff(tiffDescription, directory->file("damaged.tif"));
    Bytes tiffBadDirectory = tiff;  // first directory offset far beyond the file
    // Bytes 4 to 7 hold the offset of the first directory. Read as little-endian they give
    // 0x7FFFFFF0, and as big-endian 0xF0FFFF7F, so the offset is out of range in either byte
    // order.
    tiffBadDirectory[4] = 0xF0;
    tiffBadDirectory[5] = 0xFF;
    tiffBadDirectory[6] = 0xFF;
    tiffBadDirectory[7] = 0x7F;
    // A header claiming 60000 x 60000 pixels with one short strip behind it.
    Bytes tiffHuge;
    {
        const std::string path = directory->file("huge.tif");
        TIFF* out = TIFFOpen(path.c_str(), "w");
        ASSERT_NE(out, nullptr);
        TIFFSetField(out, TIFFTAG_IMAGEWIDTH, 60000u);
        TIFFSetField(out, TIFFTAG_IMAGELENGTH, 60000u);
        TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(out, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        // Puts all rows into one strip, so the single strip written below is the only one the
        // directory describes. Its 16 bytes do not cover even one row, which takes 60000 * 3 =
        // 180000.
        TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, 60000u);
        unsigned char strip[16] = {};
        ASSERT_EQ(TIFFWriteRawStrip(out, 0, strip, sizeof(strip)), 16);
        // Closing writes the directory and flushes the file, so it has to happen before the bytes
        // are read back.
        TIFFClose(out);
        std::ifstream file(path, std::ios::binary);
        tiffHuge = Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    const Bytes webp = test::encodeWebpLossless(test::patternBytes(6 * 6 * 4, 8), 6, 6);
    Bytes webpHuge = webp;  // lossless header: 14-bit width - 1 and height - 1, then flags
    // Confirms the layout before bytes are patched: 12 bytes of RIFF header, 8 of chunk header,
    // then the lossless signature byte at 20. The four bytes behind it are the ones to change.
    ASSERT_EQ(webpHuge[20], 0x2F);
    // Keeps the top 4 bits, the alpha hint and version, so that only the size differs from a valid
    // file. Both fields store the size minus one: 0x3FFF is 16383 and means 16384. At 4 bytes per
    // pixel that is 2^30 bytes, well over the limit.
    uint32_t flags = (uint32_t(webpHuge[24]) >> 4) << 28;
    uint32_t header = 0x3FFFu | (0x3FFFu << 14) | flags;
    for (int i = 0; i < 4; ++i) {
        webpHuge[21 + static_cast<size_t>(i)] = static_cast<uint8_t>(header >> (8 * i));
    }

    struct Case {
        std::string name;
        Bytes bytes;
    };
    // The shortest cuts are still long enough for type detection: 9 bytes for PNG, 13 for WebP and
    // 8 for TIFF. The decoders themselves therefore have to notice the missing data. Offset 30 of
    // the PNG lies in the header checksum at 29 to 32. A PNG that lacks just its last byte has all
    // its pixels and must be refused all the same.
    std::vector<Case> cases = {
        {"PNG cut after the signature", truncated(png, 9)},
        {"PNG cut inside the header", truncated(png, 20)},
        {"PNG cut in the middle of its data", truncated(png, png.size() / 2)},
        {"PNG without its last byte", truncated(png, png.size() - 1)},
        {"PNG with a damaged header checksum", flipped(png, 30)},
        {"PNG with damaged pixel data", flipped(png, png.size() / 2)},
        {"PNG claiming 100000 x 100000", pngClaiming(png, 100000, 100000)},
        {"PNG claiming a zero width", pngClaiming(png, 0, 7)},
        {"JPEG cut inside its headers", truncated(jpeg, sof + 4)},
        {"JPEG cut before its scan", truncated(jpeg, sos)},
        {"JPEG with a zero height", jpegNoHeight},
        {"JPEG claiming 65000 x 65000", jpegHuge},
        {"progressive JPEG of 2000 scans", jpegRepeatingItsLastScan(2000)},
        {"TIFF cut after the header", truncated(tiff, 8)},
        {"TIFF cut in the middle", truncated(tiff, tiff.size() / 2)},
        {"TIFF without its last byte", truncated(tiff, tiff.size() - 1)},
        {"TIFF with its directory beyond the end", tiffBadDirectory},
        {"TIFF claiming 60000 x 60000", tiffHuge},
        {"WebP cut after the RIFF header", truncated(webp, 13)},
        {"WebP cut in the middle", truncated(webp, webp.size() / 2)},
        {"WebP without its last byte", truncated(webp, webp.size() - 1)},
        {"WebP claiming 16384 x 16384", webpHuge},
    };
    for (const Case& c : cases) {
        // A new image per case, so pixels or sizes left by one file cannot be blamed on the next.
        ImagePtr image = newImage();
        EXPECT_FALSE(load(*image, c.bytes)) << c.name;
        expectEmpty(*image);
    }
}

TEST(ImageJpegTest, ARepeatedScanWithinTheLimitStillLoads) {
    // Ten scans of the encoder's own and a few repeats: well under the limit.
    ImagePtr image = newImage();
    // Counterpart of the case with 2000 repeats in DamagedFilesFailCleanly, which must fail. The
    // permitted number of scans has to lie between the two.
    EXPECT_TRUE(load(*image, jpegRepeatingItsLastScan(20)));
    EXPECT_EQ(image->getWidth(), 16);
}

TEST(ImageJpegTest, ScanDataCutShortLoadsPaddedLikeLibjpeg) {
    // libjpeg pads a scan that ends early and warns; the image still has every row.
    test::JpegDescription d;
    d.width = 40;
    d.height = 24;
    d.samples = gradient(40, 24, 3);
    const Bytes jpeg = test::encodeJpeg(d);
    ImagePtr image = newImage();
    // Removes the end marker and the last scan bytes but keeps every header. That separates it
    // from the JPEG cuts that must fail, which end before the scan starts. Only the size is
    // checked, because the padded rows need not match the gradient.
    ASSERT_TRUE(load(*image, truncated(jpeg, jpeg.size() - 40)));
    EXPECT_EQ(image->getDataLen(), 40 * 24 * 3);
}

}  // namespace
}  // namespace kumo
