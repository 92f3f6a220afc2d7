#pragma once
// kumo::FontAtlasCache: one font atlas per font file and settings, shared by every label that
// asks for the same. The reference a caller receives is its own; it gives it back with
// releaseFontAtlas, and the entry goes with the last reference.

#include "kumo/foundation/Vec2.h"
#include "kumo/scene/text/Font.h"
#include "kumo/scene/text/TTFConfig.h"

#include <string>

namespace kumo {

class FontAtlas;
class Texture2D;

class FontAtlasCache {
public:
    FontAtlasCache() = delete;

    /// The cache key of a font file at a size with a glyph set and distance-field flag.
    static std::string generateFontName(const std::string& fontFileName, int size, GlyphCollection theGlyphs,
                                        bool useDistanceField);

    /// Every get hands the caller a reference of its own. Keys hold every setting that
    /// changes an atlas (sizes, glyph set, outline, offsets, cells, content scale), so two
    /// requests share an atlas only when it serves both alike.
    ///
    /// The shared atlas of a TrueType configuration, or null when the font cannot be opened. Distance-field atlases are rendered at 50 pixels
    /// whatever the size asked for; an outline switches distance fields off.
    static FontAtlas* getFontAtlasTTF(const TTFConfig& config);
    /// The shared atlas of a bitmap font at an image offset, or null.
    static FontAtlas* getFontAtlasFNT(const std::string& fontFileName, const Vec2& imageOffset = Vec2(0.0f, 0.0f));

    /// The shared atlas of a character-map property list, or null.
    static FontAtlas* getFontAtlasCharMap(const std::string& plistFile);
    /// The shared atlas of a character map over a texture object, or null (also for a null
    /// texture or a cell size that is not positive).
    static FontAtlas* getFontAtlasCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
    /// The shared atlas of a character-map image file with a cell size, or null.
    static FontAtlas* getFontAtlasCharMap(const std::string& charMapFile, int itemWidth, int itemHeight,
                                          int startCharMap);

    /// Gives back one reference; the entry is dropped with the last one. False (and nothing
    /// released) for null or for an atlas the cache does not hold.
    static bool releaseFontAtlas(FontAtlas* atlas);

    /// Number of atlases the cache holds.
    static std::size_t getAtlasCount();
};

}  // namespace kumo
