// TGA files built byte by byte: the cases ImageMagick does not write.

#include "kumo/platform/Image.h"
#include "kumo/platform/TGAlib.h"

#include "platform/CompressedImageFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace kumo {
namespace {

using test::FileBytes;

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
    EXPECT_EQ(decoded(tgaFile(2, 1, 2, 24, 0x00, {}, rows), Texture2D::PixelFormat::RGB888),
              (FileBytes{255, 0, 0, 0, 0, 255}));
    EXPECT_EQ(decoded(tgaFile(2, 1, 2, 24, 0x20, {}, rows), Texture2D::PixelFormat::RGB888),
              (FileBytes{0, 0, 255, 255, 0, 0}));
}

TEST(ImageTGATest, TheImageIdFieldIsSkipped) {
    const FileBytes pixels = {10, 20, 30, 40};
    EXPECT_EQ(decoded(tgaFile(2, 1, 1, 32, 0x08, {'h', 'i', '!'}, pixels), Texture2D::PixelFormat::RGBA8888),
              (FileBytes{30, 20, 10, 40}));
}

TEST(ImageTGATest, ARunLengthStreamCutShortLoadsWithTheRestBlack) {
    // 4 x 1 grey-less true colour: a run of two red pixels, then a raw packet cut after one pixel.
    const FileBytes packets = {0x81, 0, 0, 255, 0x01, 0, 255, 0};
    EXPECT_EQ(decoded(tgaFile(10, 4, 1, 24, 0, {}, packets), Texture2D::PixelFormat::RGB888),
              (FileBytes{255, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 0}));
}

uint16_t word(const FileBytes& bytes, size_t pixel) {
    uint16_t value = 0;
    std::memcpy(&value, bytes.data() + pixel * 2, 2);
    return value;
}

TEST(ImageTGATest, SixteenBitPixelsBecomeRGB5A1) {
    // Stored A1 R5 G5 B5, little-endian: pure red with its top bit set, pure blue without.
    const FileBytes pixels = {0x00, 0xFC, 0x1F, 0x00};
    const FileBytes withAlphaBit = decoded(tgaFile(2, 2, 1, 16, 0x01, {}, pixels), Texture2D::PixelFormat::RGB5A1);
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
    const Case cases[] = {
        {tgaFile(2, 1, 1, 24, 0, {}, {1, 2, 3}), TGA_OK},
        {tgaFile(2, 1, 1, 24, 0, {}, {1, 2}), TGA_ERROR_READING_FILE},
        {tgaFile(1, 1, 1, 8, 0, {}, {1}), TGA_ERROR_INDEXED_COLOR},
        {FileBytes(17, 0), TGA_ERROR_MEMORY},
        {tgaFile(9, 1, 1, 8, 0, {}, {1}), TGA_ERROR_COMPRESSED_FILE},
    };
    for (const Case& c : cases) {
        tImageTGA* info = tgaLoadBuffer(c.bytes.data(), static_cast<long>(c.bytes.size()));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->status, c.status);
        tgaDestroy(info);
    }
    EXPECT_EQ(tgaLoadBuffer(nullptr, 10), nullptr);
}

}  // namespace
}  // namespace kumo
