// TGA and DDS files made by ImageMagick, decoded by the engine and compared pixel by pixel
// with ImageMagick's own decoding of the same files.

#include "kumo/platform/Image.h"

#include "platform/GPUCapabilities.h"
#include "platform/host/ScratchDirectory.h"
#include "support/ImageMagick.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace kumo {
namespace {

using PixelFormat = Texture2D::PixelFormat;

constexpr int kWidth = 37;  // neither a multiple of 4 nor of 2: edge blocks are cut
constexpr int kHeight = 21;

struct TgaCase {
    const char* name;
    const char* options;
    PixelFormat format;
    const char* map;  // the samples ImageMagick is asked for
};

class ImageMagickTgaTest : public ::testing::TestWithParam<TgaCase> {
protected:
    hosttest::ScratchDirectory directory;
};

TEST_P(ImageMagickTgaTest, DecodesLikeImageMagick) {
    const TgaCase& c = GetParam();
    const std::string source = directory / "source.pam";
    const std::string file = directory / "image.tga";
    test::writePam(source, kWidth, kHeight, test::testPattern(kWidth, kHeight, false));
    ASSERT_TRUE(test::runConvert("'" + source + "' " + c.options + " '" + file + "'"));
    const test::ImageBytes bytes = test::readBinaryFile(file);
    const test::ImageBytes expected = test::imageMagickPixels(file, c.map);

    Image* image = new Image();
    ASSERT_TRUE(image->initWithImageData(bytes.data(), static_cast<ssize_t>(bytes.size())));
    EXPECT_EQ(image->getFileType(), Image::Format::TGA);
    EXPECT_EQ(image->getRenderFormat(), c.format);
    EXPECT_EQ(image->getWidth(), kWidth);
    EXPECT_EQ(image->getHeight(), kHeight);
    EXPECT_FALSE(image->isPremultipliedAlpha());
    ASSERT_EQ(static_cast<size_t>(image->getDataLen()), expected.size());
    EXPECT_EQ(test::ImageBytes(image->getData(), image->getData() + image->getDataLen()), expected);
    image->release();
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ImageMagickTgaTest,
    ::testing::Values(TgaCase{"rgba", "-type TrueColorAlpha", PixelFormat::RGBA8888, "rgba"},
                      TgaCase{"rgb", "-alpha off -type TrueColor", PixelFormat::RGB888, "rgb"},
                      TgaCase{"rgbaRle", "-type TrueColorAlpha -compress RLE", PixelFormat::RGBA8888, "rgba"},
                      TgaCase{"rgbRle", "-alpha off -type TrueColor -compress RLE", PixelFormat::RGB888, "rgb"},
                      TgaCase{"grey", "-alpha off -colorspace Gray -type Grayscale", PixelFormat::I8, "gray"}),
    [](const ::testing::TestParamInfo<TgaCase>& info) { return std::string(info.param.name); });

struct DdsCase {
    const char* name;
    const char* compression;
    bool binaryAlpha;
    int mipmaps;  // levels ImageMagick adds below the image (it makes them for powers of two only)
    int width;
    int height;
};

class ImageMagickDdsTest : public ::testing::TestWithParam<DdsCase> {
protected:
    // The DDS file of the test pattern, as ImageMagick wrote it.
    test::ImageBytes makeDds(const DdsCase& c, std::string* path) {
        const std::string source = directory / "source.pam";
        *path = directory / "image.dds";
        test::writePam(source, c.width, c.height, test::testPattern(c.width, c.height, c.binaryAlpha));
        EXPECT_TRUE(test::runConvert("'" + source + "' -define dds:compression=" + c.compression +
                                     " -define dds:mipmaps=" + std::to_string(c.mipmaps) + " '" + *path + "'"));
        return test::readBinaryFile(*path);
    }

    hosttest::ScratchDirectory directory;
};

// The software decoder expands 5-bit red and blue by a shift and interpolates with
// (2a + b) * 21 >> 6; ImageMagick replicates the top bits and divides by 3. Its values are
// therefore never below ours by more than rounding and above by at most 7 + 4 (red, blue)
// or 4 (green); alpha is computed the same way by both.
TEST_P(ImageMagickDdsTest, SoftwareDecodingMatchesImageMagickWithinTheExpansionRule) {
    const DdsCase& c = GetParam();
    std::string path;
    const test::ImageBytes bytes = makeDds(c, &path);
    const test::ImageBytes expected = test::imageMagickPixels(path, "rgba");

    test::ScopedGPUCapabilities gpu({});  // no S3TC: decoded in software
    Image* image = new Image();
    ASSERT_TRUE(image->initWithImageData(bytes.data(), static_cast<ssize_t>(bytes.size())));
    EXPECT_EQ(image->getFileType(), Image::Format::S3TC);
    EXPECT_EQ(image->getRenderFormat(), PixelFormat::RGBA8888);
    ASSERT_EQ(image->getNumberOfMipmaps(), c.mipmaps + 1);
    const MipmapInfo& level0 = image->getMipmaps()[0];
    ASSERT_EQ(static_cast<size_t>(level0.len), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const int channel = static_cast<int>(i % 4);
        const int difference = expected[i] - level0.address[i];
        const int most = channel == 3 ? 0 : (channel == 1 ? 4 : 11);
        const int least = channel == 3 ? 0 : -1;
        if (difference < least || difference > most) {
            ADD_FAILURE() << "pixel " << i / 4 << " channel " << channel << ": ImageMagick " << int(expected[i])
                          << ", ours " << int(level0.address[i]);
            break;
        }
    }
    // Levels halve down from level 0, each decoded in full.
    int width = c.width;
    int height = c.height;
    for (int level = 0; level < image->getNumberOfMipmaps(); ++level) {
        EXPECT_EQ(image->getMipmaps()[level].len, width * height * 4) << level;
        width = std::max(width / 2, 1);
        height = std::max(height / 2, 1);
    }
    image->release();
}

TEST_P(ImageMagickDdsTest, BlocksStayCompressedWhereTheGPUDrawsThem) {
    const DdsCase& c = GetParam();
    std::string path;
    const test::ImageBytes bytes = makeDds(c, &path);
    test::ScopedGPUCapabilities gpu({.s3tc = true});
    Image* image = new Image();
    ASSERT_TRUE(image->initWithImageData(bytes.data(), static_cast<ssize_t>(bytes.size())));
    const bool dxt1 = std::string(c.compression) == "dxt1";
    EXPECT_EQ(image->getRenderFormat(), dxt1 ? PixelFormat::S3TC_DXT1 : PixelFormat::S3TC_DXT5);
    EXPECT_TRUE(image->isCompressed());
    ASSERT_EQ(image->getNumberOfMipmaps(), c.mipmaps + 1);
    // Level 0 is the file's first blocks, as many as cover it.
    const int blockBytes = dxt1 ? 8 : 16;
    EXPECT_EQ(image->getMipmaps()[0].len, ((c.width + 3) / 4) * ((c.height + 3) / 4) * blockBytes);
    EXPECT_EQ(test::ImageBytes(image->getMipmaps()[0].address, image->getMipmaps()[0].address + 16),
              test::ImageBytes(bytes.begin() + 128, bytes.begin() + 144));
    image->release();
}

INSTANTIATE_TEST_SUITE_P(Kinds, ImageMagickDdsTest,
                         ::testing::Values(DdsCase{"dxt1", "dxt1", true, 0, kWidth, kHeight},
                                           DdsCase{"dxt5", "dxt5", false, 0, kWidth, kHeight},
                                           DdsCase{"dxt5WithMipmaps", "dxt5", false, 3, 32, 16}),
                         [](const ::testing::TestParamInfo<DdsCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kumo
