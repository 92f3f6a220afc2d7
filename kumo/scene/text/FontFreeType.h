#pragma once
// kumo::FontFreeType: a TrueType/OpenType font opened through FreeType. Renders single glyphs
// as 8-bit coverage (optionally with a stroked outline, or as a signed distance field),
// answers kerning and line metrics, and copies glyphs into its atlas's page buffer.
// Main thread only.

#include "kumo/foundation/Rect.h"
#include "kumo/scene/text/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include <string>
#include <vector>

namespace kumo {

class FontFreeType : public Font {
public:
    /// Distance-field glyphs grow by this many pixels on every side.
    static constexpr int DistanceMapSpread = 3;

    /// A new font (with its creation reference, not autoreleased), or null when the file
    /// cannot be read, the face cannot be opened, has no Unicode map or refuses the size.
    static FontFreeType* create(const std::string& fontName, int fontSize, GlyphCollection glyphs,
                                const char* customGlyphs, bool distanceFieldEnabled = false, int outline = 0);

    /// Shuts the shared FreeType library down. While fonts still use it, the shutdown waits for
    /// the last of them to go.
    static void shutdownFreeType();

    /// `outline` is in points; it is kept in pixels (times the content scale factor).
    FontFreeType(bool distanceFieldEnabled = false, int outline = 0);
    ~FontFreeType() override;

    bool createFontObject(const std::string& fontName, int fontSize);

    FontAtlas* createFontAtlas() override;
    /// Entry i holds the kerning between the character starting at unit i and the character
    /// before it; entry 0 and the second unit of a surrogate pair hold 0.
    int* getHorizontalKerningForTextUTF16(const std::u16string& text, int& outNumLetters) const override;
    int getFontMaxHeight() const override;
    virtual int getFontAscender() const;

    /// Kerning in pixels between two characters (code points); 0 when either is unmapped or on
    /// error.
    int getHorizontalKerningForChars(char32_t first, char32_t second) const;

    /// Units of the character starting at `index`: 2 for a surrogate pair, else 1.
    static std::size_t codePointLength(const std::u16string& text, std::size_t index);
    /// The character starting at `index`: a surrogate pair combined, any other unit as it is.
    static char32_t codePointAt(const std::u16string& text, std::size_t index);

    /// The glyph of the character (code point) `c` as `outWidth` x `outHeight` bytes (two bytes per pixel, outline then
    /// fill, for an outlined font), or null for glyphs without pixels or that fail. `outRect`
    /// gets the glyph box in pixels (origin: left bearing, minus top bearing), `xAdvance` the
    /// advance. Without an outline the bitmap stays valid until the next glyph is asked for;
    /// with an outline it belongs to the caller (renderCharAt frees it).
    unsigned char* getGlyphBitmap(char32_t c, long& outWidth, long& outHeight, Rect& outRect, int& xAdvance);

    /// The stroked outline of `c` as a new buffer (free it with std::free) and its grid-fitted
    /// box, or null.
    unsigned char* getGlyphBitmapWithOutline(char32_t c, FT_BBox& bbox);

    /// A new buffer (free it with std::free) of (width + 6) x (height + 6) bytes: the signed
    /// distance field of the glyph, 128 on the edge, brighter inside. The glyph lies 3 pixels
    /// in from the left and the top.
    static unsigned char* makeDistanceMap(const unsigned char* img, long width, long height);

    /// Copies a bitmap from getGlyphBitmap into a 512-pixel-wide page at (posX, posY),
    /// clipped to the page.
    void renderCharAt(unsigned char* dest, int posX, int posY, unsigned char* bitmap, long bitmapWidth,
                      long bitmapHeight);

    bool isDistanceFieldEnabled() const { return _distanceFieldEnabled; }
    /// Outline width in pixels; 0 without an outline.
    float getOutlineSize() const { return _outlineSize; }
    const std::string& getFontName() const { return _fontName; }

private:
    static FT_Library getFTLibrary();

    FT_Face _fontRef = nullptr;
    FT_Stroker _stroker = nullptr;
    std::string _fontName;
    bool _distanceFieldEnabled = false;
    float _outlineSize = 0.0f;
    /// The font holds one reference on the shared bytes of `_fontName`.
    bool _holdsFontData = false;
    /// Glyph pixels repacked one byte per pixel when FreeType's own layout differs.
    std::vector<unsigned char> _glyphScratch;
};

}  // namespace kumo
