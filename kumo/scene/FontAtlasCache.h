#pragma once
// kumo::FontAtlasCache: one font atlas per font file and settings, shared by every label that
// asks for the same. The reference a caller receives is its own; it gives it back with
// releaseFontAtlas, and the entry goes with the last reference.

#include "kumo/foundation/Vec2.h"
#include "kumo/scene/Font.h"
#include "kumo/scene/TTFConfig.h"

#include <string>

namespace kumo {

class FontAtlas;

class FontAtlasCache {
public:
    FontAtlasCache() = delete;

    /// The cache key of a font file at a size with a glyph set and distance-field flag.
    static std::string generateFontName(const std::string& fontFileName, int size, GlyphCollection theGlyphs,
                                        bool useDistanceField);

    /// The shared atlas of a TrueType configuration (one more reference for the caller), or
    /// null when the font cannot be opened. Distance-field atlases are rendered at 50 pixels
    /// whatever the size asked for; an outline switches distance fields off.
    static FontAtlas* getFontAtlasTTF(const TTFConfig& config);
    /// The shared atlas of a bitmap font (the key ignores the image offset), or null.
    static FontAtlas* getFontAtlasFNT(const std::string& fontFileName, const Vec2& imageOffset = Vec2(0.0f, 0.0f));

    /// Gives back one reference; the entry is dropped with the last one. False (and nothing
    /// released) for null or for an atlas the cache does not hold.
    static bool releaseFontAtlas(FontAtlas* atlas);

    /// Number of atlases the cache holds.
    static std::size_t getAtlasCount();
};

}  // namespace kumo
