/*
 * Finds system fonts and builds one bitmap-font description in two encodings from glyphs that
 * FreeType rasterises. RenderedGlyphSheet::render fills the metrics, glyphs and kerning pairs;
 * sheetPixels, textForm and binaryForm merely read them, so render has to come first. binaryForm
 * packs fixed-size records and passes them to BinaryFnt, which frames them as typed,
 * length-prefixed blocks behind a four-byte header. FontResources keeps cached fonts and a changed
 * scale factor from leaking into the next test.
 */
#pragma once
// What the font tests share: the system's TrueType files (tests skip when one is missing) and
// writers for bitmap-font descriptions in both forms.

#include "scene/SpriteTestSupport.h"
#include "kumo/foundation/Director.h"
#include "kumo/scene/text/FontFNT.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kumo::test {

/// A Latin TrueType font with a kerning table, or "" when the system has none.
inline std::string latinFontPath() {
    // Tried in order, and the first path that exists wins, so metrics can differ between machines
    // with different fonts installed.
    const char* candidates[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"};
    for (const char* path : candidates) {
        if (std::filesystem::exists(path)) {
            return path;
        }
    }
    return "";
}

/// A font with Japanese glyphs, or "".
inline std::string japaneseFontPath() {
    const char* candidates[] = {"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"};
    for (const char* path : candidates) {
        if (std::filesystem::exists(path)) {
            return path;
        }
    }
    return "";
}

/// Little-endian builder of binary .fnt files.
class BinaryFnt {
public:
    // The tag BMF and format version 3 open the file, so a builder without blocks still yields
    // these four bytes.
    BinaryFnt() { _bytes = {'B', 'M', 'F', 3}; }

    /// A block with its declared size taken from the data, or given explicitly.
    BinaryFnt& block(std::uint8_t type, const std::vector<std::uint8_t>& data, std::int64_t declaredSize = -1) {
        // A block is a type byte, a 32-bit size and the data, so 14 data bytes add 19 bytes to the
        // file.
        _bytes.push_back(type);
        // An explicit size is written as given even when it disagrees with the data, which lets a
        // test declare a block too long or too short. Zero counts as explicit; negative values
        // select the real size.
        put32(declaredSize < 0 ? static_cast<std::uint32_t>(data.size()) : static_cast<std::uint32_t>(declaredSize));
        _bytes.insert(_bytes.end(), data.begin(), data.end());
        return *this;
    }

    // Builds a 20-byte record: 4 for the id, 14 for the seven 16-bit fields, then one byte each
    // for page and channel.
    static std::vector<std::uint8_t> charRecord(std::uint32_t id, std::uint16_t x, std::uint16_t y, std::uint16_t w,
                                                std::uint16_t h, std::int16_t xo, std::int16_t yo, std::int16_t adv) {
        std::vector<std::uint8_t> r;
        append32(r, id);
        append16(r, x);
        append16(r, y);
        append16(r, w);
        append16(r, h);
        // The cast keeps the two's complement bits: an offset of -2 becomes 0xFFFE and is stored
        // as FE FF.
        append16(r, static_cast<std::uint16_t>(xo));
        append16(r, static_cast<std::uint16_t>(yo));
        append16(r, static_cast<std::uint16_t>(adv));
        // Page 0 and channel mask 15, the same values textForm writes as page=0 chnl=15.
        r.push_back(0);
        r.push_back(15);
        return r;
    }

    // A pair takes 10 bytes: two 32-bit ids and a signed 16-bit amount.
    static std::vector<std::uint8_t> kerningRecord(std::uint32_t first, std::uint32_t second, std::int16_t amount) {
        std::vector<std::uint8_t> r;
        append32(r, first);
        append32(r, second);
        append16(r, static_cast<std::uint16_t>(amount));
        return r;
    }

    // Shifting instead of copying memory fixes the byte order whatever the host's is: 0x1234 is
    // appended as 34 12.
    static void append16(std::vector<std::uint8_t>& out, std::uint16_t v) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    static void append32(std::vector<std::uint8_t>& out, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        }
    }

    // Built from an iterator range, so zero bytes inside the data don't end the string early.
    std::string bytes() const { return std::string(_bytes.begin(), _bytes.end()); }

private:
    void put32(std::uint32_t v) { append32(_bytes, v); }
    std::vector<std::uint8_t> _bytes;
};

/// Glyphs rendered by FreeType itself (no engine code), packed left to right into one sheet,
/// and the bitmap-font description of that sheet in text and binary form.
struct RenderedGlyphSheet {
    struct Glyph {
        std::uint32_t id = 0;
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        int xOffset = 0;
        int yOffset = 0;
        int xAdvance = 0;
        // Exactly width * height bytes, row by row from the top without padding; sheetPixels
        // indexes it on that basis.
        std::vector<std::uint8_t> coverage;
    };
    struct Pair {
        std::uint32_t first;
        std::uint32_t second;
        int amount;
    };

    int lineHeight = 0;
    int ascender = 0;
    int sheetWidth = 0;
    int sheetHeight = 0;
    std::vector<Glyph> glyphs;
    std::vector<Pair> kerning;

    /// Renders `characters` of the font at `pixelSize` and every kerning pair among them; false
    /// when FreeType cannot.
    bool render(const std::string& fontPath, int pixelSize, const std::u32string& characters) {
        // Glyphs and pairs are appended and sheetHeight can only grow, so use a fresh object per
        // call; a second call would place its glyphs from column 1 again, over the first ones.
        FT_Library library = nullptr;
        if (FT_Init_FreeType(&library) != 0) {
            return false;
        }
        FT_Face face = nullptr;
        // FreeType takes sizes in 1/64 point, and at 72 dpi a point is a pixel: pixelSize 20 is
        // passed as 1280. The && keeps the size call from running on a face that failed to open.
        bool ok = FT_New_Face(library, fontPath.c_str(), 0, &face) == 0 &&
                  FT_Set_Char_Size(face, pixelSize * 64, pixelSize * 64, 72, 72) == 0;
        if (ok) {
            lineHeight = static_cast<int>(face->size->metrics.height >> 6);
            ascender = static_cast<int>(face->size->metrics.ascender >> 6);
            // The sheet keeps an empty column before, between and after the glyphs. Widths 8 and
            // 12 are placed at x 1 and 10, and sheetWidth becomes 23.
            int penX = 1;
            for (char32_t c : characters) {
                // Loading a character overwrites the face's single glyph slot, so the bitmap is
                // copied out before the next turn. A failure keeps the glyphs gathered so far but
                // makes render return false.
                if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0) {
                    ok = false;
                    break;
                }
                const FT_GlyphSlot slot = face->glyph;
                Glyph glyph;
                glyph.id = c;
                glyph.x = penX;
                glyph.y = 1;
                glyph.width = static_cast<int>(slot->bitmap.width);
                glyph.height = static_cast<int>(slot->bitmap.rows);
                glyph.xOffset = slot->bitmap_left;
                // FreeType measures bitmap_top upwards from the baseline, while the description
                // counts down from the top of the line: ascender 19 and top 14 give offset 5.
                glyph.yOffset = ascender - slot->bitmap_top;
                glyph.xAdvance = static_cast<int>(slot->advance.x >> 6);
                for (int row = 0; row < glyph.height; ++row) {
                    // Rows lie pitch bytes apart, which may exceed the width, so each row is
                    // addressed separately. A blank glyph such as a space has no rows and leaves
                    // coverage empty.
                    const unsigned char* source = slot->bitmap.buffer + row * slot->bitmap.pitch;
                    glyph.coverage.insert(glyph.coverage.end(), source, source + glyph.width);
                }
                penX += glyph.width + 1;
                sheetHeight = std::max(sheetHeight, glyph.height + 2);
                glyphs.push_back(std::move(glyph));
            }
            sheetWidth = penX;
            // Kerning depends on order, so both (A, V) and (V, A) are queried, as is each
            // character with itself.
            for (char32_t first : characters) {
                for (char32_t second : characters) {
                    FT_Vector delta{};
                    FT_Get_Kerning(face, FT_Get_Char_Index(face, first), FT_Get_Char_Index(face, second),
                                   FT_KERNING_DEFAULT, &delta);
                    if ((delta.x >> 6) != 0) {
                        kerning.push_back({first, second, static_cast<int>(delta.x >> 6)});
                    }
                }
            }
        }
        // The face goes before the library that owns it. It is still null when the font could not
        // be opened.
        if (face != nullptr) {
            FT_Done_Face(face);
        }
        FT_Done_FreeType(library);
        return ok;
    }

    /// White pixels whose alpha is the glyph coverage.
    std::vector<std::uint8_t> sheetPixels() const {
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(sheetWidth) * static_cast<std::size_t>(sheetHeight) * 4,
                                       0);
        for (const Glyph& glyph : glyphs) {
            for (int row = 0; row < glyph.height; ++row) {
                for (int column = 0; column < glyph.width; ++column) {
                    // In a sheet 23 wide, row 2, column 3 of a glyph at (10, 1) starts at byte ((1
                    // + 2) * 23 + 13) * 4 = 328.
                    const std::size_t at =
                        (static_cast<std::size_t>(glyph.y + row) * static_cast<std::size_t>(sheetWidth) +
                         static_cast<std::size_t>(glyph.x + column)) * 4;
                    rgba[at] = rgba[at + 1] = rgba[at + 2] = 255;
                    rgba[at + 3] = glyph.coverage[static_cast<std::size_t>(row * glyph.width + column)];
                }
            }
        }
        return rgba;
    }

    std::string textForm(const std::string& imageName) const {
        std::string text = "info face=\"DejaVu Sans\" size=" + std::to_string(lineHeight) + " padding=0,0,0,0\n";
        text += "common lineHeight=" + std::to_string(lineHeight) + " base=" + std::to_string(ascender) +
                " scaleW=" + std::to_string(sheetWidth) + " scaleH=" + std::to_string(sheetHeight) + " pages=1\n";
        text += "page id=0 file=\"" + imageName + "\"\n";
        text += "chars count=" + std::to_string(glyphs.size()) + "\n";
        for (const Glyph& g : glyphs) {
            text += "char id=" + std::to_string(g.id) + " x=" + std::to_string(g.x) + " y=" + std::to_string(g.y) +
                    " width=" + std::to_string(g.width) + " height=" + std::to_string(g.height) +
                    " xoffset=" + std::to_string(g.xOffset) + " yoffset=" + std::to_string(g.yOffset) +
                    " xadvance=" + std::to_string(g.xAdvance) + " page=0 chnl=15\n";
        }
        text += "kernings count=" + std::to_string(kerning.size()) + "\n";
        for (const Pair& pair : kerning) {
            text += "kerning first=" + std::to_string(pair.first) + " second=" + std::to_string(pair.second) +
                    " amount=" + std::to_string(pair.amount) + "\n";
        }
        return text;
    }

    std::string binaryForm(const std::string& imageName) const {
        std::vector<std::uint8_t> info(14, 0);
        std::vector<std::uint8_t> common;
        BinaryFnt::append16(common, static_cast<std::uint16_t>(lineHeight));
        BinaryFnt::append16(common, static_cast<std::uint16_t>(ascender));
        // Line height and base fill the first four bytes; the other eleven stay zero, so the sheet
        // size and page count given in textForm are not carried here.
        common.resize(15, 0);
        std::vector<std::uint8_t> pages(imageName.begin(), imageName.end());
        // Page names are zero-terminated in the binary form.
        pages.push_back(0);
        std::vector<std::uint8_t> chars;
        for (const Glyph& g : glyphs) {
            const auto record = BinaryFnt::charRecord(
                g.id, static_cast<std::uint16_t>(g.x), static_cast<std::uint16_t>(g.y),
                static_cast<std::uint16_t>(g.width), static_cast<std::uint16_t>(g.height),
                static_cast<std::int16_t>(g.xOffset), static_cast<std::int16_t>(g.yOffset),
                static_cast<std::int16_t>(g.xAdvance));
            chars.insert(chars.end(), record.begin(), record.end());
        }
        std::vector<std::uint8_t> pairs;
        for (const Pair& pair : kerning) {
            const auto record = BinaryFnt::kerningRecord(pair.first, pair.second, static_cast<std::int16_t>(pair.amount));
            pairs.insert(pairs.end(), record.begin(), record.end());
        }
        BinaryFnt fnt;
        fnt.block(1, info).block(2, common).block(3, pages).block(4, chars);
        // Without pairs the block is left out altogether, whereas textForm still writes a kernings
        // line with count 0.
        if (!pairs.empty()) {
            fnt.block(5, pairs);
        }
        return fnt.bytes();
    }
};

/// Resources for font tests: the bitmap-font cache and the content scale factor are reset
/// after each test.
class FontResources : public SceneResources {
protected:
    void TearDown() override {
        FontFNT::purgeCachedData();
        Director::getInstance()->setContentScaleFactor(1.0f);
        SceneResources::TearDown();
    }
};

}  // namespace kumo::test
