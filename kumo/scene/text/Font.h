#pragma once
// kumo::Font: what every font of the text nodes shares. A font builds its font atlas, answers
// kerning for a run of UTF-16 text and names the glyph set to prepare in advance.

#include "kumo/foundation/Ref.h"

#include <string>

namespace kumo {

class FontAtlas;

/// Which characters a font atlas is filled with when it is created.
enum class GlyphCollection {
    /// None in advance; glyphs are added when a label needs them.
    DYNAMIC = 0,
    /// U+0021 to U+007E, then a space.
    NEHE = 1,
    /// A double quote, U+0021, U+0023 to U+007E, U+00A1 to U+00FE, then a space.
    ASCII = 2,
    /// The caller's UTF-8 string.
    CUSTOM = 3,
};

class Font : public Ref {
public:
    /// The NEHE glyph set as UTF-8 (95 characters).
    static const char* glyphsNEHE();
    /// The ASCII glyph set as UTF-8 (189 characters, 283 bytes).
    static const char* glyphsASCII();

    Font();
    ~Font() override;

    /// Builds this font's atlas. The atlas takes over the font: the font gives up the
    /// reference its creator held.
    virtual FontAtlas* createFontAtlas() = 0;

    /// A new array (free it with delete[]) of one kerning value per character of `text`, or
    /// null; `outNumLetters` gets the number of characters.
    virtual int* getHorizontalKerningForTextUTF16(const std::u16string& text, int& outNumLetters) const = 0;

    /// The custom glyph string when one is held, whatever the collection says; else the
    /// ASCII or NEHE set for those collections; else null.
    virtual const char* getCurrentGlyphCollection() const;

    virtual int getFontMaxHeight() const { return 0; }

    /// Forgets any custom string; keeps a private copy of `customGlyphs` for DYNAMIC and
    /// CUSTOM when it is given.
    void setCurrentGlyphCollection(GlyphCollection glyphs, const char* customGlyphs = nullptr);

    GlyphCollection getUsedGlyphs() const { return _usedGlyphs; }

protected:
    GlyphCollection _usedGlyphs = GlyphCollection::ASCII;
    /// Ends in two zero bytes.
    char* _customGlyphs = nullptr;
};

}  // namespace kumo
