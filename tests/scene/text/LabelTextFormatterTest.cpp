#include "scene/LabelTestSupport.h"
#include "kumo/foundation/Director.h"
#include "kumo/graphics/TextureAtlas.h"
#include "kumo/scene/text/Label.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kumo::test {
namespace {

using LabelTextFormatterTest = LabelResources;

struct Cell {
    float x;
    float y;
};

void expectCells(const Label* label, const std::vector<Cell>& cells, const std::string& what) {
    ASSERT_EQ(label->getLetterCount(), static_cast<int>(cells.size())) << what;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const Label::LetterInfo& info = label->getLettersInfo()[i];
        if (cells[i].x < 0) {
            EXPECT_FALSE(info.def.validDefinition) << what << ", entry " << i;
            continue;
        }
        EXPECT_TRUE(info.def.validDefinition) << what << ", entry " << i;
        EXPECT_FLOAT_EQ(info.position.x, cells[i].x) << what << ", entry " << i;
        EXPECT_FLOAT_EQ(info.position.y, cells[i].y) << what << ", entry " << i;
    }
}

constexpr Cell kGap{-1.0f, 0.0f};  // an entry with no glyph (a line feed)

TEST_F(LabelTextFormatterTest, PlacesGlyphsByAdvanceOffsetAndLineHeight) {
    const struct {
        const char* text;
        std::vector<Cell> cells;
        float width;
        float height;
        int lines;
    } cases[] = {
        // Pen at the top of the only line (20); y is the pen minus the glyph's offset.
        {"AB", {{1, 18}, {10, 18}}, 22, 20, 1},
        // The last glyph reaches 4 past its advance: the width counts its whole cell.
        {"AW", {{1, 18}, {10, 20}}, 24, 20, 1},
        {"A\nB", {{1, 38}, kGap, {0, 18}}, 12, 40, 2},
        // A final line feed adds no line and no width.
        {"AB\n", {{1, 18}, {10, 18}, kGap}, 22, 20, 1},
        // The advance of a space moves the pen; spaces have no cell.
        {"a a", {{0, 20}, {10, 20}, {15, 20}}, 25, 20, 1},
    };
    for (const auto& c : cases) {
        Label* label = gridLabel(c.text);
        ASSERT_NE(label, nullptr);
        const Size size = label->getContentSize();
        expectCells(label, c.cells, c.text);
        EXPECT_FLOAT_EQ(size.width, c.width) << c.text;
        EXPECT_FLOAT_EQ(size.height, c.height) << c.text;
        EXPECT_EQ(label->getStringNumLines(), c.lines) << c.text;
    }
}

TEST_F(LabelTextFormatterTest, LineHeightSetByTheCallerSpacesTheLines) {
    Label* label = gridLabel("A\nB");
    ASSERT_NE(label, nullptr);
    label->setLineHeight(30);
    EXPECT_TRUE(label->isContentDirty());
    const Size size = label->getContentSize();
    expectCells(label, {{1, 58}, kGap, {0, 28}}, "A\\nB at 30");
    EXPECT_FLOAT_EQ(size.height, 60);
}

TEST_F(LabelTextFormatterTest, FixedHeightPlacesTheBlockByVerticalAlignment) {
    const struct {
        const char* text;
        unsigned int height;
        TextVAlignment alignment;
        std::vector<Cell> cells;
    } cases[] = {
        // Two lines (40) in a box of 50.
        {"A\nB", 50, TextVAlignment::TOP, {{1, 48}, kGap, {0, 28}}},
        {"A\nB", 50, TextVAlignment::CENTER, {{1, 43}, kGap, {0, 23}}},
        {"A\nB", 50, TextVAlignment::BOTTOM, {{1, 38}, kGap, {0, 18}}},
        // Three lines in a box of 30: only the first fits; the rest is left out.
        {"A\nB\nA", 30, TextVAlignment::TOP, {{1, 28}, kGap}},
        {"A\nB\nA", 30, TextVAlignment::CENTER, {{1, 23}, kGap}},
        {"A\nB\nA", 30, TextVAlignment::BOTTOM, {{1, 18}, kGap}},
    };
    for (const auto& c : cases) {
        Label* label = gridLabel(c.text);
        ASSERT_NE(label, nullptr);
        label->setDimensions(0, c.height);
        label->setVerticalAlignment(c.alignment);
        const Size size = label->getContentSize();
        const std::string what = std::string(c.text) + " in " + std::to_string(c.height) + ", alignment " +
                                 std::to_string(static_cast<int>(c.alignment));
        expectCells(label, c.cells, what);
        EXPECT_FLOAT_EQ(size.height, static_cast<float>(c.height)) << what;
    }
}

TEST_F(LabelTextFormatterTest, PositionsAreInPointsUnderAContentScale) {
    Director::getInstance()->setContentScaleFactor(2.0f);
    Label* label = gridLabel("AB");
    ASSERT_NE(label, nullptr);
    const Size size = label->getContentSize();
    // Pixels over the scale: A at (1, 18) px, B at (10, 18) px; 22 x 20 px in all.
    expectCells(label, {{0.5f, 9}, {5, 9}}, "AB at scale 2");
    EXPECT_FLOAT_EQ(size.width, 11);
    EXPECT_FLOAT_EQ(size.height, 10);
}

TEST_F(LabelTextFormatterTest, WrapsAtSpacesAndBetweenCJKCharacters) {
    const struct {
        const char* text;
        unsigned int width;
        const char16_t* wrapped;
    } cases[] = {
        // The space before the break is dropped.
        {"ab ab", 30, u"ab\nab"},
        {"ab ab", 45, u"ab ab"},
        {"ab ab cd", 45, u"ab ab\ncd"},
        // CJK text breaks between any two characters.
        {"日本語あい", 50, u"日本\n語あ\nい"},
        {"日本語あい", 60, u"日本語\nあい"},
        // A Latin word after CJK text moves to the next line whole.
        {"日本語ab", 65, u"日本語\nab"},
        // A Latin character right after CJK text is measured too: it does not hang over.
        {"日本語a", 65, u"日本語\na"},
        {"あa日本", 40, u"あa\n日本"},
        // Wider than the wrap width on its own: a line to itself, and no empty lines.
        {"W", 10, u"W"},
        {"日本", 10, u"日\n本"},
        {"ab W", 10, u"ab\nW"},
        // Line feeds of the text stay; lines between them are wrapped on their own.
        {"ab ab\nab", 30, u"ab\nab\nab"},
    };
    for (const auto& c : cases) {
        Label* label = gridLabel(c.text, c.width);
        ASSERT_NE(label, nullptr);
        label->getContentSize();
        EXPECT_EQ(label->getUTF16Text(), std::u16string(c.wrapped)) << c.text << " at " << c.width;
        // The text as set is what the label reports.
        EXPECT_EQ(label->getString(), c.text);
    }
}

TEST_F(LabelTextFormatterTest, WrappedLinesFitTheWidthAndAreLaidOutAgain) {
    Label* label = gridLabel("ab ab", 30);
    ASSERT_NE(label, nullptr);
    const Size size = label->getContentSize();
    expectCells(label, {{0, 40}, {10, 40}, kGap, {0, 20}, {10, 20}}, "ab\\nab");
    EXPECT_FLOAT_EQ(size.width, 20);
    EXPECT_FLOAT_EQ(size.height, 40);
    EXPECT_EQ(label->getStringNumLines(), 2);

    for (const char* text : {"日本語ab", "日本語a", "あa日本", "ab ab cd ef gh", "日本語あい日本語"}) {
        label->setString(text);
        label->getContentSize();
        EXPECT_LE(widestLine(label), 30.0f) << text;
    }
}

TEST_F(LabelTextFormatterTest, AlignsEachLineWithinTheWidth) {
    const struct {
        const char* text;
        TextHAlignment alignment;
        unsigned int width;
        std::vector<Cell> cells;
    } cases[] = {
        // Line 1 ends at 22 (B), line 2 at 9 (A): shifted by 78 and 91 in a box of 100.
        {"AB\nA", TextHAlignment::RIGHT, 100, {{79, 38}, {88, 38}, kGap, {92, 18}}},
        {"AB\nA", TextHAlignment::CENTER, 100, {{40, 38}, {49, 38}, kGap, {46.5f, 18}}},
        {"AB\nA", TextHAlignment::LEFT, 100, {{1, 38}, {10, 38}, kGap, {1, 18}}},
        // No fixed width: lines are centred on the widest (22).
        {"AB\nA", TextHAlignment::CENTER, 0, {{1, 38}, {10, 38}, kGap, {7.5f, 18}}},
        // A line whose last character has no glyph stays; the lines after it still move.
        {"A?\nA", TextHAlignment::RIGHT, 100, {{1, 38}, kGap, kGap, {92, 18}}},
    };
    for (const auto& c : cases) {
        Label* label = gridLabel(c.text, 0, c.alignment);
        ASSERT_NE(label, nullptr);
        label->setDimensions(c.width, 0);
        const Size size = label->getContentSize();
        const std::string what = std::string(c.text) + ", alignment " + std::to_string(static_cast<int>(c.alignment));
        expectCells(label, c.cells, what);
        if (c.width != 0) {
            EXPECT_FLOAT_EQ(size.width, static_cast<float>(c.width)) << what;
        }
    }
}

TEST_F(LabelTextFormatterTest, MissingGlyphsAreInvisibleAndWarnedAbout) {
    Label* label = gridLabel("A?B");
    ASSERT_NE(label, nullptr);
    ::testing::internal::CaptureStdout();
    label->getContentSize();
    const std::string output = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("WARNING: can't find letter definition in font file for letter: ?"), std::string::npos)
        << output;
    // The missing character takes no room and gets no quad.
    expectCells(label, {{1, 18}, kGap, {10, 18}}, "A?B");
    EXPECT_EQ(label->getTextureAtlas()->getTotalQuads(), 2);
}

}  // namespace
}  // namespace kumo::test
