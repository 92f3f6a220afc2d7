/*
 * Feeds small .fnt files, in text and binary form, to the font configuration parser and checks
 * what comes out. A test writes its input with writeResource, loads it by name through
 * BMFontConfiguration::create and reads back line height, padding, atlas name, glyphs and kerning.
 * Binary inputs are assembled block by block with BinaryFnt, so sizes can be made to disagree with
 * the payload. The last test goes through FNTConfigLoadFile instead, which keeps loaded
 * configurations until FontFNT::purgeCachedData drops them.
 */
#include "scene/FontTestSupport.h"
#include "kumo/scene/text/BMFontConfiguration.h"

#include <gtest/gtest.h>

namespace kumo::test {
namespace {

class BMFontConfigurationTest : public FontResources {};

// The irregularities are deliberate: one line ends in CRLF and the rest in LF, some keys are
// separated by several spaces, one x is fractional, page 0 is named twice and the last line has no
// newline. Tidying the text would lose those cases.
const char* const kTextFnt =
    "info face=\"Cat\" size=32 bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 aa=1 "
    "padding=1,2,3,4 spacing=1,1\r\n"
    "common lineHeight=37 base=29 scaleW=256 scaleH=128 pages=1 packed=0\n"
    "page id=0 file=\"old.png\"\n"
    "page id=0 file=\"sheet.png\"\n"
    "chars count=3\n"
    "char id=65   x=10  y=20  width=18 height=24 xoffset=-1 yoffset=5 xadvance=17 page=0 chnl=15\n"
    "char id=86 x=30.5 y=0 width=16 height=24 xoffset=0 yoffset=5 xadvance=16 page=0 chnl=15\n"
    "char id=12354 x=50 y=0 width=30 height=30 xoffset=1 yoffset=-2 xadvance=31 page=0 chnl=15\n"
    "kernings count=2\n"
    "kerning first=65 second=86 amount=-2\n"
    "kerning first=86  second=65 amount=-3";

TEST_F(BMFontConfigurationTest, ParsesTheTextForm) {
    writeResource("fonts/cat.fnt", kTextFnt);
    BMFontConfiguration* config = BMFontConfiguration::create("fonts/cat.fnt");
    ASSERT_NE(config, nullptr);

    EXPECT_EQ(config->getCommonHeight(), 37);
    // The four numbers of padding=1,2,3,4 are read in the order top, right, bottom, left.
    EXPECT_EQ(config->getPadding().top, 1);
    EXPECT_EQ(config->getPadding().right, 2);
    EXPECT_EQ(config->getPadding().bottom, 3);
    EXPECT_EQ(config->getPadding().left, 4);
    // Relative to the .fnt name as given; the texture cache resolves it.
    EXPECT_EQ(config->getAtlasName(), "fonts/sheet.png");

    const auto& glyphs = config->getGlyphEntries();
    ASSERT_EQ(glyphs.size(), 3u);
    EXPECT_EQ(glyphs[0].charID, 65u);
    EXPECT_FLOAT_EQ(glyphs[0].x, 10.0f);
    EXPECT_FLOAT_EQ(glyphs[0].y, 20.0f);
    EXPECT_FLOAT_EQ(glyphs[0].width, 18.0f);
    EXPECT_FLOAT_EQ(glyphs[0].height, 24.0f);
    EXPECT_EQ(glyphs[0].xOffset, -1);
    EXPECT_EQ(glyphs[0].yOffset, 5);
    EXPECT_EQ(glyphs[0].xAdvance, 17);
    // Glyph positions are floats: x=30.5 must not be cut to 30. Entries keep the order of the char
    // lines, which is why fixed indices work here.
    EXPECT_FLOAT_EQ(glyphs[1].x, 30.5f);
    EXPECT_EQ(glyphs[2].charID, 12354u);
    EXPECT_EQ(glyphs[2].yOffset, -2);
    EXPECT_EQ(*config->getCharacterSet(), (std::set<unsigned int>{65, 86, 12354}));

    const auto& kerning = config->getKerningEntries();
    ASSERT_EQ(kerning.size(), 2u);
    // The key depends on the order of the pair: 65 then 86 gives -2, while 86 then 65 gives -3.
    // The second value also shows that a last line without a newline is still read.
    EXPECT_EQ(kerning.at(BMFontConfiguration::kerningKey(65, 86)), -2);
    EXPECT_EQ(kerning.at(BMFontConfiguration::kerningKey(86, 65)), -3);
}

// A key that is absent from its line is no error. The common line here has no lineHeight and the
// char line has only id and width, so the remaining fields must read as zero, not as leftover
// memory.
TEST_F(BMFontConfigurationTest, MissingKeysLeaveZero) {
    writeResource("partial.fnt",
                  "common base=29 scaleW=256\n"
                  "char id=66 width=5\n");
    BMFontConfiguration* config = BMFontConfiguration::create("partial.fnt");
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->getCommonHeight(), 0);
    ASSERT_EQ(config->getGlyphEntries().size(), 1u);
    const BMFontDef& glyph = config->getGlyphEntries()[0];
    EXPECT_EQ(glyph.charID, 66u);
    EXPECT_FLOAT_EQ(glyph.width, 5.0f);
    EXPECT_FLOAT_EQ(glyph.x, 0.0f);
    EXPECT_EQ(glyph.xAdvance, 0);
}

TEST_F(BMFontConfigurationTest, ParsesTheBinaryForm) {
    // Bytes 7 to 10 of the info block hold the padding in the order top, right, bottom, left, so
    // top reads back as 1 and left as 4.
    std::vector<std::uint8_t> info(14, 0);
    info[7] = 1;
    info[8] = 2;
    info[9] = 3;
    info[10] = 4;
    std::vector<std::uint8_t> common;
    // The line height is the first 16-bit value of the common block; the zeros after it only bring
    // the block to 15 bytes.
    BinaryFnt::append16(common, 42);
    common.resize(15, 0);
    // Each page name ends with a zero byte. The terminators are appended as single characters,
    // because a zero inside a plain string literal would end the string there. The first name is
    // the one used as the atlas name.
    const std::string pages = std::string("first.png") + '\0' + "second.png" + '\0';
    std::vector<std::uint8_t> chars = BinaryFnt::charRecord(65, 1, 2, 3, 4, -5, 6, 7);
    const auto second = BinaryFnt::charRecord(0x732B, 100, 200, 30, 31, 0, -1, 32);
    chars.insert(chars.end(), second.begin(), second.end());
    std::vector<std::uint8_t> kerning;
    // The records are joined end to end into one payload, since a kerning block is a plain array
    // of pairs without a count.
    for (const auto& record : {BinaryFnt::kerningRecord(65, 86, -2), BinaryFnt::kerningRecord(86, 65, 3),
                               BinaryFnt::kerningRecord(0x732B, 0x10041, -7)}) {
        kerning.insert(kerning.end(), record.begin(), record.end());
    }
    // Type 9 is not a block the parser has a use for. It stands before the kerning block on
    // purpose: the three pairs are found only if the reader steps over the unknown block by its
    // size.
    const std::string fnt = BinaryFnt()
                                .block(1, info)
                                .block(2, common)
                                .block(3, std::vector<std::uint8_t>(pages.begin(), pages.end()))
                                .block(4, chars)
                                .block(9, {1, 2, 3})
                                .block(5, kerning)
                                .bytes();
    // Three records of 10 bytes each. A different total would mean the input was built wrongly,
    // not that the parser failed.
    ASSERT_EQ(kerning.size(), 30u);
    writeResource("fonts/bin.fnt", fnt);

    BMFontConfiguration* config = BMFontConfiguration::create("fonts/bin.fnt");
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->getCommonHeight(), 42);
    EXPECT_EQ(config->getPadding().top, 1);
    EXPECT_EQ(config->getPadding().left, 4);
    EXPECT_EQ(config->getAtlasName(), "fonts/first.png");
    const auto& glyphs = config->getGlyphEntries();
    ASSERT_EQ(glyphs.size(), 2u);
    EXPECT_EQ(glyphs[0].charID, 65u);
    EXPECT_FLOAT_EQ(glyphs[0].x, 1.0f);
    EXPECT_FLOAT_EQ(glyphs[0].y, 2.0f);
    EXPECT_FLOAT_EQ(glyphs[0].width, 3.0f);
    EXPECT_FLOAT_EQ(glyphs[0].height, 4.0f);
    EXPECT_EQ(glyphs[0].xOffset, -5);
    EXPECT_EQ(glyphs[0].yOffset, 6);
    EXPECT_EQ(glyphs[0].xAdvance, 7);
    EXPECT_EQ(glyphs[1].charID, 0x732Bu);
    EXPECT_EQ(glyphs[1].yOffset, -1);
    const auto& pairs = config->getKerningEntries();
    ASSERT_EQ(pairs.size(), 3u);
    EXPECT_EQ(pairs.at(BMFontConfiguration::kerningKey(65, 86)), -2);
    EXPECT_EQ(pairs.at(BMFontConfiguration::kerningKey(86, 65)), 3);
    // Only the low 16 bits of the second character count.
    EXPECT_EQ(pairs.at(BMFontConfiguration::kerningKey(0x732B, 0x41)), -7);
}

// The number of records is the block size divided by the record size, rounded down: 20 bytes for a
// glyph, 10 for a kerning pair. A leftover part of a record is ignored.
TEST_F(BMFontConfigurationTest, BinaryRecordCountsFollowBlockSizes) {
    const auto glyph = BinaryFnt::charRecord(65, 0, 0, 1, 1, 0, 0, 1);
    std::vector<std::uint8_t> shortChars(glyph.begin(), glyph.begin() + 19);
    const auto pair = BinaryFnt::kerningRecord(65, 66, 4);
    // Ten bytes plus five make 15, and 15 / 10 leaves one whole pair.
    std::vector<std::uint8_t> kerningAndAHalf = pair;
    kerningAndAHalf.insert(kerningAndAHalf.end(), pair.begin(), pair.begin() + 5);
    // The 19-byte block yields no glyph and the 20-byte block after it yields one, so a short
    // block must not stop the reading of the next.
    const std::string fnt =
        BinaryFnt().block(4, shortChars).block(4, glyph).block(5, kerningAndAHalf).bytes();
    writeResource("counts.fnt", fnt);
    BMFontConfiguration* config = BMFontConfiguration::create("counts.fnt");
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->getGlyphEntries().size(), 1u);
    EXPECT_EQ(config->getKerningEntries().size(), 1u);
}

TEST_F(BMFontConfigurationTest, RejectsMissingEmptyAndMalformedFiles) {
    const auto glyph = BinaryFnt::charRecord(65, 0, 0, 1, 1, 0, 0, 1);
    // None of these inputs yields a glyph, which is enough for create to return null. Strings with
    // zero bytes are given an explicit length so that they are not cut at the first zero. The size
    // 0xFFFFFFFF matters because adding it to an offset in 32 bits would wrap to a small number
    // and pass a careless bounds check.
    const struct {
        const char* name;
        std::string contents;
    } cases[] = {
        {"empty", ""},
        {"two bytes taken as text", "BM"},
        {"binary header only", BinaryFnt().bytes()},
        {"block header cut short", BinaryFnt().bytes() + std::string("\x04\x14\x00", 3)},
        {"chars block runs past the end", BinaryFnt().block(4, glyph, 40).bytes()},
        {"huge block size", BinaryFnt().block(4, glyph, 0xFFFFFFFFll).bytes()},
        {"chars block of 19 bytes", BinaryFnt().block(4, std::vector<std::uint8_t>(glyph.begin(), glyph.begin() + 19)).bytes()},
        {"text without characters", "info face=\"x\" padding=\ncommon lineHeight=3\npage id=0 file=\"a.png\n"},
        {"garbage", std::string("\xFF\x00\x01garbage\n\n", 12)},
    };
    // The cases share one file name, so the entries cached by FileUtils are dropped after each
    // round, before the name is reused with other contents.
    for (const auto& c : cases) {
        writeResource("bad.fnt", c.contents);
        EXPECT_EQ(BMFontConfiguration::create("bad.fnt"), nullptr) << c.name;
        FileUtils::getInstance()->purgeCachedEntries();
    }
    EXPECT_EQ(BMFontConfiguration::create("missing.fnt"), nullptr);
}

TEST_F(BMFontConfigurationTest, TextAndBinaryFormsOfOneFontReadAlike) {
    // Despite its name, the variable takes whatever path latinFontPath() returns.
    const std::string dejaVu = latinFontPath();
    if (dejaVu.empty()) {
        GTEST_SKIP() << "no Latin TrueType font installed";
    }
    RenderedGlyphSheet sheet;
    ASSERT_TRUE(sheet.render(dejaVu, 32, U"AVTogy\u00E9"));
    // Without any kerning pairs the comparison of the two kerning tables below would hold
    // trivially.
    ASSERT_FALSE(sheet.kerning.empty());
    writeResource("fonts/text.fnt", sheet.textForm("sheet.png"));
    writeResource("fonts/binary.fnt", sheet.binaryForm("sheet.png"));
    BMFontConfiguration* text = BMFontConfiguration::create("fonts/text.fnt");
    BMFontConfiguration* binary = BMFontConfiguration::create("fonts/binary.fnt");
    ASSERT_NE(text, nullptr);
    ASSERT_NE(binary, nullptr);

    EXPECT_EQ(text->getCommonHeight(), sheet.lineHeight);
    EXPECT_EQ(binary->getCommonHeight(), text->getCommonHeight());
    // Both files lie in fonts/ and name the same page, so the two atlas names must come out equal.
    EXPECT_EQ(binary->getAtlasName(), text->getAtlasName());
    EXPECT_EQ(*binary->getCharacterSet(), *text->getCharacterSet());
    EXPECT_EQ(binary->getKerningEntries(), text->getKerningEntries());
    EXPECT_EQ(text->getKerningEntries().size(), sheet.kerning.size());
    const auto& textGlyphs = text->getGlyphEntries();
    const auto& binaryGlyphs = binary->getGlyphEntries();
    ASSERT_EQ(textGlyphs.size(), sheet.glyphs.size());
    ASSERT_EQ(binaryGlyphs.size(), textGlyphs.size());
    // Values of the text entry are compared with the rendered sheet and the binary entry with the
    // text entry at the same index, so both parsers must keep the sheet's glyph order.
    for (std::size_t i = 0; i < textGlyphs.size(); ++i) {
        const BMFontDef& t = textGlyphs[i];
        const BMFontDef& b = binaryGlyphs[i];
        const RenderedGlyphSheet::Glyph& g = sheet.glyphs[i];
        SCOPED_TRACE(g.id);
        EXPECT_EQ(t.charID, g.id);
        EXPECT_EQ(b.charID, t.charID);
        EXPECT_FLOAT_EQ(t.x, static_cast<float>(g.x));
        EXPECT_FLOAT_EQ(b.x, t.x);
        EXPECT_FLOAT_EQ(b.y, t.y);
        EXPECT_FLOAT_EQ(t.width, static_cast<float>(g.width));
        EXPECT_FLOAT_EQ(b.width, t.width);
        EXPECT_FLOAT_EQ(b.height, t.height);
        EXPECT_EQ(t.xOffset, g.xOffset);
        EXPECT_EQ(b.xOffset, t.xOffset);
        EXPECT_EQ(t.yOffset, g.yOffset);
        EXPECT_EQ(b.yOffset, t.yOffset);
        EXPECT_EQ(t.xAdvance, g.xAdvance);
        EXPECT_EQ(b.xAdvance, t.xAdvance);
    }
}

TEST_F(BMFontConfigurationTest, BinaryReadingStaysInsideItsBlocks) {
    const auto glyph = BinaryFnt::charRecord(65, 0, 0, 1, 1, 0, 0, 1);
    const auto pair = BinaryFnt::kerningRecord(65, 66, 4);
    // Each input holds one whole glyph block, so create succeeds and the effect of the damaged or
    // odd block can be seen in the other results. For example, the kerning block that claims 1000
    // bytes but carries 10 must give no pair, while the glyph read before it stays.
    const struct {
        const char* name;
        std::string contents;
        std::size_t glyphs;
        std::size_t pairs;
        int height;
        const char* atlas;
    } cases[] = {
        {"a block past the end stops the reading, earlier blocks stay",
         BinaryFnt().block(4, glyph).block(5, pair, 1000).bytes(), 1, 0, 0, ""},
        {"a common block too short for the line height",
         BinaryFnt().block(2, {7}).block(4, glyph).bytes(), 1, 0, 0, ""},
        {"an info block too short for the padding",
         BinaryFnt().block(1, {1, 2, 3}).block(4, glyph).bytes(), 1, 0, 0, ""},
        {"a page name without its terminator ends with its block",
         BinaryFnt().block(3, {'a', '.', 'p', 'n', 'g'}).block(4, glyph).bytes(), 1, 0, 0, "a.png"},
        {"an empty pages block",
         BinaryFnt().block(3, {}).block(4, glyph).block(2, {9, 0}).bytes(), 1, 0, 9, ""},
        {"a kerning block of nine bytes holds no pair",
         BinaryFnt().block(4, glyph).block(5, std::vector<std::uint8_t>(pair.begin(), pair.begin() + 9)).bytes(),
         1, 0, 0, ""},
        {"a block size past the end in a trailing partial header",
         BinaryFnt().block(4, glyph).bytes() + std::string("\x05\xFF\xFF", 3), 1, 0, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeResource("blocks.fnt", c.contents);
        FileUtils::getInstance()->purgeCachedEntries();
        BMFontConfiguration* config = BMFontConfiguration::create("blocks.fnt");
        ASSERT_NE(config, nullptr);
        EXPECT_EQ(config->getGlyphEntries().size(), c.glyphs);
        EXPECT_EQ(config->getKerningEntries().size(), c.pairs);
        EXPECT_EQ(config->getCommonHeight(), c.height);
        const std::string expectedAtlas = c.atlas[0] == '\0' ? "" : std::string(c.atlas);
        // An empty atlas column means that the name is not compared for that case.
        if (!expectedAtlas.empty()) {
            EXPECT_EQ(config->getAtlasName(), expectedAtlas);
        }
    }
}

TEST_F(BMFontConfigurationTest, CacheSharesConfigurationsUntilPurged) {
    writeResource("cat.fnt", kTextFnt);
    BMFontConfiguration* first = FNTConfigLoadFile("cat.fnt");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(FNTConfigLoadFile("cat.fnt"), first);
    // The test takes its own reference, because the purge gives up the cache's reference and the
    // object must still be there to be counted.
    first->retain();
    // The count is compared with this value rather than a fixed number, as the test only needs to
    // show that the purge drops exactly one reference.
    const unsigned int held = first->getReferenceCount();
    FontFNT::purgeCachedData();
    EXPECT_EQ(first->getReferenceCount(), held - 1);
    first->release();
    EXPECT_EQ(FNTConfigLoadFile("missing.fnt"), nullptr);
}

}  // namespace
}  // namespace kumo::test
