/*
 * Checks font choice, measuring and drawing of text into a caller's RGBA bitmap. Each test sets a
 * font first; measuring then gives the extent of a text for a given width, and drawing places it
 * in a box. No result is compared with a stored image: where position matters, a test sizes a
 * canvas from the measured extent, draws into it, and judges where pixels with alpha lie and what
 * colours they have, so the checks do not depend on the exact glyph shapes of one font.
 */
#include "kumo/platform/host/TextRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using host::TextRenderer;

struct Canvas {
    int width;
    int height;
    std::vector<std::uint8_t> pixels;

    // Pixels start fully transparent, which lets ink() take any alpha as something drawn.
    Canvas(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h * 4, 0) {}

    TextRenderer::Bitmap bitmap() {
        return {pixels.data(), width, height, static_cast<std::size_t>(width) * 4};
    }
    // Rows are packed four bytes a pixel with no gap: in a canvas 10 wide, (3, 2) starts at byte
    // (2 x 10 + 3) x 4 = 92. The caller keeps x and y inside the canvas.
    const std::uint8_t* at(int x, int y) const { return &pixels[(static_cast<std::size_t>(y) * width + x) * 4]; }

    // The bounding columns and rows of pixels with any alpha; -1 when there are none.
    struct Ink {
        int left = -1, right = -1, top = -1, bottom = -1;
    };
    // Scans the half-open area from (x0, y0) to (x1, y1); a negative end stands for the canvas's
    // own edge. Results are canvas coordinates, not offsets into the area.
    Ink ink(int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1) const {
        if (x1 < 0) x1 = width;
        if (y1 < 0) y1 = height;
        Ink found;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                if (at(x, y)[3] == 0) continue;
                if (found.left < 0 || x < found.left) found.left = x;
                if (x > found.right) found.right = x;
                // Rows are visited from the top down, so the first hit settles the top and the
                // latest one the bottom; columns need comparing in both directions.
                if (found.top < 0) found.top = y;
                found.bottom = y;
            }
        }
        return found;
    }
};

TEST(TextRenderer, RefusesSizesThatAreNotPositiveAndKeepsItsFont) {
    TextRenderer renderer;
    ASSERT_TRUE(renderer.setFont("Helvetica", 20.0f));
    const std::string file = renderer.fontFile();
    EXPECT_FALSE(renderer.setFont("Helvetica", 0.0f));
    EXPECT_FALSE(renderer.setFont("Helvetica", -4.0f));
    EXPECT_EQ(renderer.fontFile(), file);
    // The size survives the refused calls as well as the file: 20 is the font size set at first,
    // and a line is taller than that.
    EXPECT_GT(renderer.lineHeight(), 20);
}

TEST(TextRenderer, AnUnknownNameGivesTheSystemFont) {
    TextRenderer renderer;
    ASSERT_TRUE(renderer.setFont("NoSuchFontAnywhere-Regular", 16.0f));
    EXPECT_FALSE(TextRenderer::systemFontFile().empty());
    EXPECT_EQ(renderer.fontFile(), TextRenderer::systemFontFile());
}

TEST(TextRenderer, MeasuresLinesAndWrapsAtWords) {
    TextRenderer renderer;
    ASSERT_TRUE(renderer.setFont("", 20.0f));
    const double line = renderer.lineHeight();
    // A width of 1e9 is wide enough that nothing wraps, so this is the natural size.
    const TextRenderer::Extent one = renderer.measure("cat cat", 1e9);
    EXPECT_DOUBLE_EQ(one.height, line);
    EXPECT_GT(one.width, 40.0);

    const TextRenderer::Extent word = renderer.measure("cat", 1e9);
    // Room for one word only: two lines, each as wide as one word (the space hangs).
    const TextRenderer::Extent wrapped = renderer.measure("cat cat", word.width + 2);
    // The 2 extra pixels absorb rounding but are too few for a second word.
    EXPECT_DOUBLE_EQ(wrapped.height, 2 * line);
    EXPECT_DOUBLE_EQ(wrapped.width, word.width);

    EXPECT_DOUBLE_EQ(renderer.measure("a\nb\nc", 1e9).height, 3 * line);
    // A word wider than the box is broken between its characters rather than overflowing.
    const TextRenderer::Extent longWord = renderer.measure("aaaaaaaaaa", word.width);
    EXPECT_LE(longWord.width, word.width);
    // Even at four letters a line, ten would need three lines (4 + 4 + 2).
    EXPECT_GE(longWord.height, 3 * line);
}

TEST(TextRenderer, JapaneseBreaksBetweenCharactersAndHasInk) {
    TextRenderer renderer;
    ASSERT_TRUE(renderer.setFont("Helvetica", 24.0f));
    const std::string text = "猫が好き";
    const TextRenderer::Extent whole = renderer.measure(text, 1e9);
    // Four full-width glyphs from the CJK fallback, not four empty boxes of the Latin font.
    EXPECT_GE(whole.width, 4 * 20.0);
    // Half the width plus one pixel fits two of the four characters, so a text without spaces
    // takes two lines.
    EXPECT_DOUBLE_EQ(renderer.measure(text, whole.width / 2 + 1).height, 2.0 * renderer.lineHeight());

    Canvas canvas(static_cast<int>(whole.width), static_cast<int>(whole.height));
    renderer.draw(text, canvas.bitmap(), {0, 0, whole.width, whole.height}, TextRenderer::Alignment::Left,
                  {255, 255, 255}, nullptr, 0);
    // Each quarter of the line holds one glyph's ink.
    const int quarter = canvas.width / 4;
    for (int glyph = 0; glyph < 4; ++glyph) {
        const auto ink = canvas.ink(glyph * quarter, 0, (glyph + 1) * quarter, canvas.height);
        EXPECT_GE(ink.left, 0) << "glyph " << glyph;
    }
}

TEST(TextRenderer, MalformedUtf8IsDrawnAsReplacementCharacters) {
    TextRenderer renderer;
    ASSERT_TRUE(renderer.setFont("", 20.0f));
    const std::string replacement = "\xEF\xBF\xBD";
    struct Case {
        const char* what;
        std::string bytes;
        std::string same;
    };
    // A sequence cut short gives one replacement for all its bytes (E7 8C), while bytes that
    // cannot belong together give one each: C0 AF two, ED A0 80 three.
    const Case cases[] = {
        {"cut short at the end", "a\xE7\x8C", "a" + replacement},
        {"a stray continuation byte", "\x80" "b", replacement + "b"},
        {"an overlong encoding", "\xC0\xAF", replacement + replacement},
        {"an encoded surrogate", "\xED\xA0\x80", replacement + replacement + replacement},
    };
    for (const Case& c : cases) {
        // Only the extents are compared, so each case shows how many replacements were laid out
        // through the width they take.
        const TextRenderer::Extent got = renderer.measure(c.bytes, 1e9);
        const TextRenderer::Extent want = renderer.measure(c.same, 1e9);
        EXPECT_DOUBLE_EQ(got.width, want.width) << c.what;
        EXPECT_DOUBLE_EQ(got.height, want.height) << c.what;
    }
}

struct AlignmentCase {
    TextRenderer::Alignment alignment;
    int expectedLeftGap;  // -1 left, 0 centred, 1 right
};

class TextRendererAlignment : public ::testing::TestWithParam<AlignmentCase> {};

TEST_P(TextRendererAlignment, PlacesTheLineAcrossTheBox) {
    TextRenderer renderer;
    ASSERT_TRUE(renderer.setFont("", 20.0f));
    const TextRenderer::Extent size = renderer.measure("HH", 1e9);
    // The 100 spare columns are what alignment distributes: about 0 and 100, 50 and 50, or 100 and
    // 0 on the two sides.
    Canvas canvas(static_cast<int>(size.width) + 100, static_cast<int>(size.height));
    renderer.draw("HH", canvas.bitmap(), {0, 0, static_cast<double>(canvas.width), size.height},
                  GetParam().alignment, {255, 0, 0}, nullptr, 0);
    const auto ink = canvas.ink();
    ASSERT_GE(ink.left, 0);
    const int leftGap = ink.left;
    const int rightGap = canvas.width - 1 - ink.right;
    switch (GetParam().expectedLeftGap) {
        case -1: EXPECT_LT(leftGap, 5); EXPECT_GT(rightGap, 95); break;
        case 0: EXPECT_NEAR(leftGap, rightGap, 3); break;
        default: EXPECT_GT(leftGap, 95); EXPECT_LT(rightGap, 5); break;
    }
    // Fill pixels are the fill colour, premultiplied: red never exceeds alpha, no green.
    for (int y = 0; y < canvas.height; ++y) {
        for (int x = 0; x < canvas.width; ++x) {
            const auto* p = canvas.at(x, y);
            ASSERT_LE(p[0], p[3]);
            ASSERT_EQ(p[1], 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(All, TextRendererAlignment,
                         ::testing::Values(AlignmentCase{TextRenderer::Alignment::Left, -1},
                                           AlignmentCase{TextRenderer::Alignment::Center, 0},
                                           AlignmentCase{TextRenderer::Alignment::Right, 1}));

TEST(TextRenderer, StrokeSurroundsTheFillInItsOwnColour) {
    TextRenderer renderer;
    ASSERT_TRUE(renderer.setFont("", 40.0f));
    const TextRenderer::Extent size = renderer.measure("I", 1e9);
    // Leaves room for the outline, which would otherwise be clipped at the canvas edge and measure
    // too thin.
    const int margin = 10;
    Canvas plain(static_cast<int>(size.width) + 2 * margin, static_cast<int>(size.height) + 2 * margin);
    Canvas outlined(plain.width, plain.height);
    const TextRenderer::Box box{margin, margin, size.width, size.height};
    const TextRenderer::Color blue{0, 0, 255};
    renderer.draw("I", plain.bitmap(), box, TextRenderer::Alignment::Left, {255, 255, 255}, nullptr, 0);
    renderer.draw("I", outlined.bitmap(), box, TextRenderer::Alignment::Left, {255, 255, 255}, &blue, 6.0);

    const auto fill = plain.ink();
    const auto outline = outlined.ink();
    ASSERT_GE(fill.left, 0);
    // Half of a 6-pixel stroke lies outside the glyph on every side.
    EXPECT_NEAR(fill.left - outline.left, 3, 1);
    EXPECT_NEAR(outline.right - fill.right, 3, 1);
    EXPECT_NEAR(fill.top - outline.top, 3, 1);
    // Beside the stem: pure stroke colour; inside the stem: the fill drawn over the stroke.
    const int midY = (fill.top + fill.bottom) / 2;
    // Two columns out lies inside the 3 pixels of outer stroke, clear of its soft edge, so alpha
    // is full.
    const auto* ring = outlined.at(fill.left - 2, midY);
    EXPECT_EQ(ring[3], 255);
    EXPECT_EQ(ring[2], 255);
    EXPECT_EQ(ring[0], 0);
    const auto* inside = outlined.at((fill.left + fill.right) / 2, midY);
    EXPECT_EQ(inside[0], 255);
    EXPECT_EQ(inside[1], 255);
    EXPECT_EQ(inside[3], 255);
}

TEST(TextRenderer, NeverWritesOutsideTheBitmap) {
    TextRenderer renderer;
    ASSERT_TRUE(renderer.setFont("", 30.0f));
    // An 8 x 8 bitmap inside a larger buffer: the guard bytes around it must stay untouched
    // while a box far larger than the bitmap, partly off it, is drawn.
    constexpr int kGuard = 64;
    // 64 + 256 + 64 bytes. A bitmap row takes 32, so each guard covers two rows' worth of writes
    // before or after the bitmap.
    std::vector<std::uint8_t> buffer(kGuard + 8 * 8 * 4 + kGuard, 0xAB);
    std::fill(buffer.begin() + kGuard, buffer.end() - kGuard, 0);
    const TextRenderer::Bitmap bitmap{buffer.data() + kGuard, 8, 8, 8 * 4};
    const TextRenderer::Color black{};
    renderer.draw("WWW WWW\nMMM MMM", bitmap, {-20, -10, 500, 500}, TextRenderer::Alignment::Left,
                  {1, 2, 3}, &black, 4.0);
    for (int i = 0; i < kGuard; ++i) {
        ASSERT_EQ(buffer[static_cast<std::size_t>(i)], 0xAB);
        ASSERT_EQ(buffer[buffer.size() - 1 - static_cast<std::size_t>(i)], 0xAB);
    }
    int inked = 0;
    for (int i = 0; i < 64; ++i) {
        // Adds 1 for each pixel with alpha; without some ink the guards would also pass for a
        // renderer that drew nothing.
        inked += bitmap.pixels[i * 4 + 3] != 0;
    }
    EXPECT_GT(inked, 0);
}

}  // namespace
