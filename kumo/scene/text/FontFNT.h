#pragma once
// kumo::FontFNT: the font over one bitmap-font configuration. Its atlas takes the letter
// definitions straight from the .fnt file and the font's texture as its only page.

#include "kumo/foundation/Vec2.h"
#include "kumo/scene/text/Font.h"

#include <string>

namespace kumo {

class BMFontConfiguration;

/// The cached configuration of that .fnt name, parsed and cached on first use; null when
/// parsing fails.
BMFontConfiguration* FNTConfigLoadFile(const std::string& fntFile);

class FontFNT : public Font {
public:
    /// An autoreleased font, or null when the file cannot be parsed or its texture loaded.
    /// `imageOffset` (pixels) is where the glyphs start inside the texture.
    static FontFNT* create(const std::string& fntFile, const Vec2& imageOffset = Vec2(0.0f, 0.0f));

    /// Releases every cached configuration and forgets the cache.
    static void purgeCachedData();

    FontFNT(BMFontConfiguration* configuration, const Vec2& imageOffset);
    ~FontFNT() override;

    FontAtlas* createFontAtlas() override;
    /// Entry i holds the kerning between character i and its predecessor; entry 0 is 0.
    int* getHorizontalKerningForTextUTF16(const std::u16string& text, int& outNumLetters) const override;

    int getHorizontalKerningForChars(unsigned short first, unsigned short second) const;

    BMFontConfiguration* getConfiguration() const { return _configuration; }
    /// The offset in points.
    const Vec2& getImageOffset() const { return _imageOffset; }

private:
    BMFontConfiguration* _configuration;
    Vec2 _imageOffset;
};

}  // namespace kumo
