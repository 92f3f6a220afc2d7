/*
 * Loads PVR files assembled in memory through Image and checks the format, size, level lengths and
 * alpha flags it reports. Each test puts the GPU capabilities it is written for in place before
 * loading, gets its image from loaded(), and releases it at the end.
 */
#include "kumo/platform/Image.h"

#include "platform/GPUCapabilities.h"
#include "platform/CompressedImageFiles.h"

#include <gtest/gtest.h>

#include <vector>

namespace kumo {
namespace {

using PixelFormat = Texture2D::PixelFormat;
using test::FileBytes;

// Loads, or fails the test; the image is released by the caller.
Image* loaded(const FileBytes& file) {
    // A failed load is a non-fatal failure, and the image is still returned, so the caller's
    // release is due either way.
    Image* image = new Image();
    EXPECT_TRUE(image->initWithImageData(file.data(), static_cast<ssize_t>(file.size())));
    return image;
}

// Byte lengths in level order, level 0 first; empty when the image has no mipmaps.
std::vector<int> levelLengths(Image* image) {
    std::vector<int> lengths;
    for (int i = 0; i < image->getNumberOfMipmaps(); ++i) {
        lengths.push_back(image->getMipmaps()[i].len);
    }
    return lengths;
}

TEST(ImagePVRTest, Version2CutsLevelsUntilItsDataLengthAndLeavesPremultipliedUnknown) {
    test::ScopedGPUCapabilities gpu({});
    // RGBA8888 4 x 2: levels 4 x 2, 2 x 1 and 1 x 1 take 32, 8 and 4 bytes.
    const FileBytes pixels = test::bytePattern(44);
    Image* image = loaded(test::pvrV2(0x12, 4, 2, 44, pixels));
    EXPECT_EQ(image->getFileType(), Image::Format::PVR);
    EXPECT_EQ(image->getRenderFormat(), PixelFormat::RGBA8888);
    EXPECT_EQ(image->getWidth(), 4);
    EXPECT_EQ(image->getHeight(), 2);
    EXPECT_FALSE(image->hasPremultipliedAlpha());
    EXPECT_EQ(levelLengths(image), (std::vector<int>{32, 8, 4}));
    EXPECT_EQ(std::vector<uint8_t>(image->getData(), image->getData() + 44), pixels);
    // Levels lie end to end in one buffer: the third starts after 32 + 8 bytes.
    EXPECT_EQ(image->getMipmaps()[2].address, image->getData() + 40);
    image->release();
}

TEST(ImagePVRTest, PVRTCLevelsKeepAtLeastTwoByTwoBlocks) {
    test::ScopedGPUCapabilities gpu({.pvrtc = true});
    // A block of 4 x 4 pixels takes 8 bytes, so 256 x 256 needs 64 * 64 * 8 = 32768. From 8 x 8
    // down, each level stays at 2 * 2 * 8 = 32, which covers the sizes 8, 4, 2 and 1.
    const FileBytes pixels = test::bytePattern(32768 + 8192 + 2048 + 512 + 128 + 4 * 32);
    Image* image = loaded(test::pvrV2(0x19, 256, 256, static_cast<uint32_t>(pixels.size()), pixels));
    EXPECT_EQ(image->getRenderFormat(), PixelFormat::PVRTC4A);
    EXPECT_TRUE(image->isCompressed());
    EXPECT_EQ(levelLengths(image), (std::vector<int>{32768, 8192, 2048, 512, 128, 32, 32, 32, 32}));
    image->release();
}

TEST(ImagePVRTest, Version3SkipsMetadataAndTellsPremultipliedAlpha) {
    test::ScopedGPUCapabilities gpu({});
    // RGB565 8 x 2: levels of 32, 8 (4 x 1) and 4 (2 x 1) bytes; the 1 x 1 level is not asked for.
    const FileBytes pixels = test::bytePattern(44);
    // Seven bytes, not a multiple of 4, so the pixels start at an offset that has to be worked out
    // from the metadata's length.
    const FileBytes metadata = {'M', 'E', 'T', 'A', 9, 9, 9};
    Image* image = loaded(test::pvrV3(test::pvrChannels("rgb", {5, 6, 5}), 8, 2, 3, pixels, true, metadata));
    EXPECT_EQ(image->getRenderFormat(), PixelFormat::RGB565);
    EXPECT_TRUE(image->isPremultipliedAlpha());
    EXPECT_TRUE(image->hasPremultipliedAlpha());
    EXPECT_EQ(levelLengths(image), (std::vector<int>{32, 8, 4}));
    // The first pixel byte, not the 'M' of the metadata.
    EXPECT_EQ(image->getData()[0], pixels[0]);
    EXPECT_EQ(image->getDataLen(), 44);
    image->release();
}

TEST(ImagePVRTest, Version3WithNoLevelsStillLoads) {
    test::ScopedGPUCapabilities gpu({});
    Image* image = loaded(test::pvrV3(test::pvrChannels("rgba", {8, 8, 8, 8}), 2, 2, 0, test::bytePattern(16)));
    // The level list is empty, yet all 2 * 2 * 4 = 16 bytes remain reachable as the image's data.
    EXPECT_EQ(image->getNumberOfMipmaps(), 0);
    EXPECT_EQ(image->getDataLen(), 16);
    EXPECT_FALSE(image->isPremultipliedAlpha());
    image->release();
}

// Letters and bits pair up by position: "rgba" with {5, 5, 5, 1} is five bits for each colour and
// one for alpha.
struct KeyCase {
    const char* letters;
    std::vector<uint8_t> bits;
    PixelFormat format;
};

class PVRv3FormatTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(PVRv3FormatTest, ChannelKeysNameTheirFormat) {
    test::ScopedGPUCapabilities gpu({.bgra8888 = true});
    const KeyCase& c = GetParam();
    // Four bytes are enough for one pixel of the widest format listed; narrower ones need fewer.
    Image* image = loaded(test::pvrV3(test::pvrChannels(c.letters, c.bits), 1, 1, 1, test::bytePattern(4)));
    EXPECT_EQ(image->getRenderFormat(), c.format);
    image->release();
}

// Without a name generator gtest numbers the cases, so their order here decides the test names.
INSTANTIATE_TEST_SUITE_P(Keys, PVRv3FormatTest,
                         ::testing::Values(KeyCase{"bgra", {8, 8, 8, 8}, PixelFormat::BGRA8888},
                                           KeyCase{"rgba", {8, 8, 8, 8}, PixelFormat::RGBA8888},
                                           KeyCase{"rgba", {4, 4, 4, 4}, PixelFormat::RGBA4444},
                                           KeyCase{"rgba", {5, 5, 5, 1}, PixelFormat::RGB5A1},
                                           KeyCase{"rgb", {8, 8, 8}, PixelFormat::RGB888},
                                           KeyCase{"a", {8}, PixelFormat::A8}, KeyCase{"l", {8}, PixelFormat::I8},
                                           KeyCase{"la", {8, 8}, PixelFormat::AI88}));

}  // namespace
}  // namespace kumo
