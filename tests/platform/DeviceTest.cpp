/*
 * Renders short strings through Device::getTextureDataForText and checks the returned pixels:
 * their size, colour, alignment, stroke margin, size limit and font choice. render wraps the call
 * and copies the result into a Rendered, whose ink box tells where the glyphs landed. Expected
 * sizes come from the host text renderer's own measure or from a second rendering, so no font
 * metrics are written into the tests. The text tests need a GL context and gathered GPU limits,
 * which the DeviceText fixture provides; the DPI test needs only the host screen.
 */
#include "kumo/platform/Device.h"

#include "kumo/graphics/FontDefinition.h"
#include "kumo/platform/Configuration.h"
#include "kumo/platform/host/Screen.h"
#include "kumo/platform/host/TextRenderer.h"
#include "support/GLTestContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace kumo {
namespace {

using Align = Device::TextAlignCode;

// The sizes start at -7, which no image can have, so a call that fails without touching its
// outputs can be told from one that writes 0 or -1.
struct Rendered {
    bool ok = false;
    int width = -7;
    int height = -7;
    bool premultiplied = false;
    std::vector<std::uint8_t> pixels;

    // Rows follow each other without padding, four bytes a pixel with alpha last. In an image 10
    // wide, pixel (3, 2) starts at byte (2 * 10 + 3) * 4 = 92. Nothing checks the coordinates, so
    // they must lie inside the image.
    const std::uint8_t* at(int x, int y) const {
        return &pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4];
    }
    struct Ink {
        int left = -1, right = -1, top = -1, bottom = -1;
    };
    // Finds the inclusive bounds of the pixels with any alpha; all four stay -1 for a blank image.
    // Rows are scanned downwards, so the first hit fixes the top and the latest one the bottom,
    // while left and right need comparing in every row.
    Ink ink() const {
        Ink found;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (at(x, y)[3] == 0) continue;
                if (found.left < 0 || x < found.left) found.left = x;
                if (x > found.right) found.right = x;
                if (found.top < 0) found.top = y;
                found.bottom = y;
            }
        }
        return found;
    }
};

// The pixels are copied out because the Data is local to this call. On failure pixels stays empty,
// so check ok before calling at.
Rendered render(const char* text, const FontDefinition& definition, Align align = Align::TOP_LEFT) {
    Rendered out;
    Data data = Device::getTextureDataForText(text, definition, align, out.width, out.height, out.premultiplied);
    out.ok = !data.isNull();
    if (out.ok) {
        out.pixels.assign(data.getBytes(), data.getBytes() + data.getSize());
    }
    return out;
}

FontDefinition font(const std::string& name = "Helvetica", int size = 24) {
    FontDefinition definition;
    definition._fontName = name;
    definition._fontSize = size;
    return definition;
}

// The size the text needs by the host renderer's own measure.
host::TextRenderer::Extent measured(const std::string& text, const std::string& name, int size) {
    host::TextRenderer renderer;
    EXPECT_TRUE(renderer.setFont(name, static_cast<float>(size)));
    return renderer.measure(text, 2147483648.0);
}

class DeviceText : public ::testing::Test {
protected:
    // Image sides are limited by the largest texture side, which the configuration reports as 0
    // until the GPU info is gathered. A failed ASSERT here keeps the test body from running.
    void SetUp() override {
        ASSERT_NE(test::sharedGLContext(), nullptr);
        Configuration::getInstance()->gatherGPUInfo();
    }
};

TEST_F(DeviceText, FailuresLeaveTheOutputsAlone) {
    struct Case {
        const char* what;
        const char* text;
        int fontSize;
    };
    const Case cases[] = {{"null text", nullptr, 24}, {"no font size", "cat", 0}, {"negative size", "cat", -3}};
    for (const Case& c : cases) {
        const Rendered out = render(c.text, font("Helvetica", c.fontSize));
        EXPECT_FALSE(out.ok) << c.what;
        EXPECT_EQ(out.width, -7) << c.what;
        EXPECT_EQ(out.height, -7) << c.what;
        EXPECT_FALSE(out.premultiplied) << c.what;
    }
}

TEST_F(DeviceText, WithoutABoxTheImageIsTheTextSizeInTheFillColour) {
    FontDefinition definition = font();
    definition._fontFillColor = Color3B(10, 200, 30);
    const Rendered out = render("Kitten", definition);
    ASSERT_TRUE(out.ok);
    const auto size = measured("Kitten", "Helvetica", 24);
    EXPECT_EQ(out.width, static_cast<int>(std::ceil(size.width)));
    EXPECT_EQ(out.height, static_cast<int>(std::ceil(size.height)));
    EXPECT_TRUE(out.premultiplied);
    ASSERT_EQ(out.pixels.size(), static_cast<std::size_t>(out.width) * out.height * 4);
    int opaque = 0;
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            const auto* p = out.at(x, y);
            ASSERT_LE(p[1], p[3]);  // premultiplied
            // Glyph edges are blended, so their colour is scaled by alpha; only fully opaque
            // pixels carry the exact fill colour.
            if (p[3] == 255) {
                ++opaque;
                ASSERT_EQ(p[0], 10);
                ASSERT_EQ(p[1], 200);
                ASSERT_EQ(p[2], 30);
            }
        }
    }
    EXPECT_GT(opaque, 20);
}

struct AlignCase {
    Align code;
    int dx;  // ink shift against top-left in a box 100 wider and 60 higher than the text
    int dy;
};

class DeviceTextAlignment : public DeviceText, public ::testing::WithParamInterface<AlignCase> {};

TEST_P(DeviceTextAlignment, PlacesTheTextInItsBox) {
    const auto size = measured("Cat", "Helvetica", 24);
    FontDefinition definition = font();
    // Rounding the width up first leaves exactly 100 spare pixels once the box is cut to whole
    // pixels: centring then shifts by 50 and right alignment by 100.
    definition._dimensions = Size(static_cast<float>(std::ceil(size.width) + 100), static_cast<float>(size.height + 60));
    const Rendered reference = render("Cat", definition, Align::TOP_LEFT);
    const Rendered out = render("Cat", definition, GetParam().code);
    ASSERT_TRUE(reference.ok && out.ok);
    EXPECT_EQ(out.width, static_cast<int>(definition._dimensions.width));
    EXPECT_EQ(out.height, static_cast<int>(definition._dimensions.height));
    const auto base = reference.ink();
    const auto ink = out.ink();
    // A blank reference would have -1 here, and two blank images would agree on a shift of 0.
    ASSERT_GE(base.left, 0);
    EXPECT_EQ(ink.left - base.left, GetParam().dx);
    EXPECT_EQ(ink.top - base.top, GetParam().dy);
}

INSTANTIATE_TEST_SUITE_P(AllNineCodes, DeviceTextAlignment,
                         ::testing::Values(AlignCase{Align::TOP_LEFT, 0, 0}, AlignCase{Align::TOP_RIGHT, 100, 0},
                                           AlignCase{Align::TOP, 50, 0}, AlignCase{Align::BOTTOM_LEFT, 0, 60},
                                           AlignCase{Align::BOTTOM_RIGHT, 100, 60}, AlignCase{Align::BOTTOM, 50, 60},
                                           AlignCase{Align::LEFT, 0, 30}, AlignCase{Align::RIGHT, 100, 30},
                                           AlignCase{Align::CENTER, 50, 30}));

TEST_F(DeviceText, AStrokeAddsItsCeilingAsAMarginOnEverySide) {
    const Rendered plain = render("Cat", font());
    FontDefinition definition = font();
    definition._stroke._strokeEnabled = true;
    definition._stroke._strokeSize = 2.5f;
    const Rendered outlined = render("Cat", definition);
    ASSERT_TRUE(plain.ok && outlined.ok);
    // The stroke of 2.5 is rounded up to 3 and added left and right, top and bottom: 2 * 3 = 6.
    EXPECT_EQ(outlined.width, plain.width + 6);
    EXPECT_EQ(outlined.height, plain.height + 6);
}

// The outline of the first (or last) glyph lies outside the text's own box: it must land in
// the stroke margin, not be cut off by the image's edge.
TEST_F(DeviceText, OutlinedTextKeepsTheOutlineOnBothSides) {
    for (const Align code : {Align::TOP_LEFT, Align::TOP_RIGHT}) {
        const Rendered plain = render("ll", font("Helvetica", 40), code);
        FontDefinition definition = font("Helvetica", 40);
        definition._stroke = {true, Color3B(0, 0, 255), 6.0f};
        const Rendered outlined = render("ll", definition, code);
        ASSERT_TRUE(plain.ok && outlined.ok);
        const auto fill = plain.ink();
        const auto outline = outlined.ink();
        // Same glyph placement shifted by the 6-pixel margin; the stroke reaches 3 pixels out.
        EXPECT_NEAR(outline.left, fill.left + 6 - 3, 1) << static_cast<int>(code);
        EXPECT_NEAR(outline.right, fill.right + 6 + 3, 1) << static_cast<int>(code);
        // Ink in the first or last column would mean that the outline ran into the image's edge.
        EXPECT_GT(outline.left, 0);
        EXPECT_LT(outline.right, outlined.width - 1);
        // The leftmost ink is stroke colour.
        const int midY = (outline.top + outline.bottom) / 2;
        // The fill begins at fill.left + 6 in the outlined image. Two pixels further left is
        // inside the 3-pixel outline but outside the glyph, so it must be opaque blue.
        const auto* edge = outlined.at(fill.left + 6 - 2, midY);
        EXPECT_EQ(edge[3], 255);
        EXPECT_EQ(edge[2], 255);
        EXPECT_EQ(edge[0], 0);
    }
}

TEST_F(DeviceText, ImageSidesAreLimitedToTheLargestTextureSide) {
    const int limit = Device::getMaxTextImageSide();
    GLint gpu = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &gpu);
    EXPECT_EQ(limit, std::min<int>(gpu, 32767));

    struct Case {
        const char* what;
        std::string text;
        Size dimensions;
        int expectedWidth;  // -1: the text's own width
    };
    const float huge = std::numeric_limits<float>::max();
    // With limit / 8 letters, each W need only be wider than 8 pixels for the text to pass the
    // limit: a limit of 16384 gives 2048 letters. Boxes that are NaN or negative count as no box,
    // so the text's own width is expected.
    const Case cases[] = {
        {"text wider than a texture", std::string(static_cast<std::size_t>(limit / 8), 'W'), Size::ZERO, limit},
        {"a box wider than a texture", "Cat", Size(huge, 0.0f), limit},
        {"a box of NaN", "Cat", Size(std::nanf(""), std::nanf("")), -1},
        {"a negative box", "Cat", Size(-50.0f, -50.0f), -1},
    };
    for (const Case& c : cases) {
        FontDefinition definition = font("Helvetica", 24);
        definition._dimensions = c.dimensions;
        const Rendered out = render(c.text.c_str(), definition);
        ASSERT_TRUE(out.ok) << c.what;
        const int expected = c.expectedWidth >= 0
                                 ? c.expectedWidth
                                 : static_cast<int>(std::ceil(measured(c.text, "Helvetica", 24).width));
        EXPECT_EQ(out.width, expected) << c.what;
        EXPECT_LE(out.height, limit) << c.what;
        EXPECT_EQ(out.pixels.size(), static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height) * 4)
            << c.what;
    }
}

TEST_F(DeviceText, FontNamesLoseTheirDirectoryAndExtension) {
    const Rendered bare = render("Cat", font("Noto Serif CJK JP"));
    const Rendered path = render("Cat", font("fonts/extra/Noto Serif CJK JP.ttc"));
    const Rendered system = render("Cat", font(""));
    const Rendered unknown = render("Cat", font("NoSuchFontAnywhere"));
    ASSERT_TRUE(bare.ok && path.ok && system.ok && unknown.ok);
    EXPECT_EQ(path.pixels, bare.pixels);
    // Two different fonts must really be in play: had both serif names fallen back to the system
    // font, the comparison above would prove nothing.
    EXPECT_NE(system.pixels, bare.pixels);
    // A name nobody knows gives the system font.
    EXPECT_EQ(unknown.pixels, system.pixels);
}

TEST(Device, DPIFollowsTheScreenScaleAndIdiom) {
    host::Screen& screen = host::Screen::main();
    struct Case {
        host::Screen::Idiom idiom;
        double scale;
        int dpi;
    };
    for (const Case& c : {Case{host::Screen::Idiom::Phone, 1, 163}, Case{host::Screen::Idiom::Phone, 2, 326},
                          Case{host::Screen::Idiom::Pad, 2, 264}}) {
        screen.setIdiom(c.idiom);
        ASSERT_TRUE(screen.setScale(c.scale));
        EXPECT_EQ(Device::getDPI(), c.dpi);
    }
    // The screen is shared by the whole process, so its scale and idiom are put back for later
    // tests.
    screen.reset();
}

}  // namespace
}  // namespace kumo
