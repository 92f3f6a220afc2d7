/*
 * Checks a headless surface as a record of its size and last presented frame: the state it starts
 * in, the clamping of negative sizes, and a new frame replacing the one before while a count
 * grows. Pixel lookup on an image, through which frames are read, is tested on its own.
 */
#include "kumo/platform/host/Surface.h"

#include <gtest/gtest.h>

namespace {

TEST(Surface, StartsHeadlessWithItsSizeAndNoFrame) {
    host::Surface surface(640, 1136);
    EXPECT_EQ(surface.kind(), host::Surface::Kind::Headless);
    EXPECT_EQ(surface.width(), 640);
    EXPECT_EQ(surface.height(), 1136);
    EXPECT_EQ(surface.colorFormat(), host::ColorFormat::RGBA8);
    EXPECT_FALSE(surface.retainedBacking());
    EXPECT_TRUE(surface.presentedFrame().empty());
    EXPECT_EQ(surface.presentCount(), 0u);
}

TEST(Surface, NegativeSizesCountAsZero) {
    host::Surface surface(-3, 5);
    EXPECT_EQ(surface.width(), 0);
    surface.setSize(7, -1);
    EXPECT_EQ(surface.width(), 7);
    EXPECT_EQ(surface.height(), 0);
}

TEST(Surface, KeepsTheLastPresentedFrameAndCountsThem) {
    host::Surface surface(2, 1);
    surface.keepPresentedFrame({2, 1, {1, 2, 3, 4, 5, 6, 7, 8}});
    surface.keepPresentedFrame({2, 1, {9, 9, 9, 9, 0xAA, 0xBB, 0xCC, 0xDD}});
    EXPECT_EQ(surface.presentCount(), 2u);
    // Pixel 1 is bytes 4 to 7 of the second frame, packed with the first byte highest.
    EXPECT_EQ(surface.presentedFrame().pixel(1, 0), 0xAABBCCDDu);
}

TEST(Image, PixelOutsideOrPastTheDataIsZero) {
    const host::Image image{2, 2, {1, 2, 3, 4}};  // claims more pixels than it holds
    EXPECT_EQ(image.pixel(0, 0), 0x01020304u);
    // Needs bytes 12 to 15 of a 4-byte vector.
    EXPECT_EQ(image.pixel(1, 1), 0u);
    EXPECT_EQ(image.pixel(-1, 0), 0u);
    EXPECT_EQ(image.pixel(0, 2), 0u);
}

}  // namespace
