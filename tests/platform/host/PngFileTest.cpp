/*
 * Checks PNG writing by a round trip: small pictures go through host::PngFile::write into a
 * scratch directory and come back through the tests' own reader, while refused writes are judged
 * by their false result and error text.
 */
#include "kumo/platform/host/PngFile.h"

#include "ScratchDirectory.h"
#include "support/PngReader.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PngFile, WritesEveryPixelAsGiven) {
    hosttest::ScratchDirectory dir;
    // Four bytes a pixel, alpha last. The second row has alphas of 4, 253 and 0, so colours scaled
    // by alpha would come back changed.
    const host::Image image{3, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255,
                                   1, 2, 3, 4, 250, 251, 252, 253, 0, 0, 0, 0}};
    std::string error;
    ASSERT_TRUE(host::PngFile::write(dir / "shot.png", image, &error)) << error;
    const kumo::test::PngPicture read = kumo::test::readPng(dir / "shot.png");
    ASSERT_EQ(read.width, 3);
    ASSERT_EQ(read.height, 2);
    EXPECT_EQ(read.rgba, image.rgba);
}

// A screenshot keeps the colours as they are and nothing of the frame's alpha, whatever
// blending left there.
TEST(PngFile, AnOpaqueWriteKeepsTheColoursAndDropsTheAlpha) {
    hosttest::ScratchDirectory dir;
    const host::Image image{2, 2, {135, 113, 79, 191, 1, 2, 3, 0, 250, 251, 252, 253, 9, 8, 7, 255}};
    std::string error;
    ASSERT_TRUE(host::PngFile::write(dir / "shot.png", image, &error, host::PngFile::Alpha::Drop)) << error;
    const kumo::test::PngPicture read = kumo::test::readPng(dir / "shot.png");
    ASSERT_EQ(read.width, 2);
    ASSERT_EQ(read.height, 2);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 2; ++x) {
            // Alpha is the low byte of pixel(), so the first pixel's 191 (0xBF) must read back as
            // 0xFF with the other three bytes unchanged.
            EXPECT_EQ(read.pixel(x, y), (image.pixel(x, y) & 0xFFFFFF00u) | 0xFFu) << x << "," << y;
        }
    }
}

TEST(PngFile, RefusesPicturesThatDoNotHoldTheirPixels) {
    hosttest::ScratchDirectory dir;
    std::string error;
    EXPECT_FALSE(host::PngFile::write(dir / "a.png", host::Image{}, &error));
    // Two by two pixels need 16 bytes, and only 4 are given.
    EXPECT_FALSE(host::PngFile::write(dir / "b.png", host::Image{2, 2, {1, 2, 3, 4}}, &error));
    EXPECT_NE(error.find("do not match"), std::string::npos);
    EXPECT_FALSE(hosttest::readText(dir / "b.png").size());
}

TEST(PngFile, AFailedWriteSaysWhy) {
    std::string error;
    // The picture holds its 4 bytes, so the path is what fails.
    EXPECT_FALSE(host::PngFile::write("/nonexistent-dir/x.png", host::Image{1, 1, {1, 2, 3, 4}}, &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
