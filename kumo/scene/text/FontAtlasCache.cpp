/*
 * Shares font atlases between callers by turning each request into a text key and looking it up in
 * one table. Every getter builds its key, then passes it with a factory to sharedAtlas, which
 * either retains the atlas it finds or makes and records a new one. The table holds plain pointers
 * without references, so an atlas must come back through releaseFontAtlas, which removes the entry
 * before the last reference goes. Any new setting that alters an atlas has to be added to its key.
 */
#include "kumo/scene/text/FontAtlasCache.h"

#include "kumo/foundation/Director.h"
#include "kumo/graphics/Texture2D.h"
#include "kumo/scene/text/FontAtlas.h"
#include "kumo/scene/text/FontCharMap.h"
#include "kumo/scene/text/FontFNT.h"
#include "kumo/scene/text/FontFreeType.h"

#include <cstdio>
#include <iomanip>
#include <sstream>
#include <string_view>
#include <unordered_map>

namespace kumo {

namespace {

// The cache does not own the atlases: each caller holds its own reference.
std::unordered_map<std::string, FontAtlas*>& atlasMap() {
    // A function-local table is created on first use, so it does not depend on the order in which
    // other globals are initialised.
    static std::unordered_map<std::string, FontAtlas*> table = [] {
        std::unordered_map<std::string, FontAtlas*> map;
        map.max_load_factor(1.0f);
        return map;
    }();
    return table;
}

// Atlases hold sizes in pixels or points worked out with the content scale at build time.
std::string scaleSuffix() {
    std::ostringstream suffix;
    // Nine significant digits tell any two floats apart.
    suffix << std::setprecision(9) << "_scale_" << Director::getInstance()->getContentScaleFactor();
    return suffix.str();
}

// Either way the caller ends up with one reference: a found atlas is retained for it, and a new
// one is handed over with the reference it was created with. The table takes none.
template <typename Factory>
FontAtlas* sharedAtlas(const std::string& key, Factory makeAtlas) {
    auto& table = atlasMap();
    auto found = table.find(key);
    if (found != table.end()) {
        found->second->retain();
        return found->second;
    }
    FontAtlas* atlas = makeAtlas();
    // A failed build is not recorded, so the next request with the same key tries again.
    if (atlas != nullptr) {
        table.emplace(key, atlas);
    }
    return atlas;
}

}  // namespace

// Joins file, glyph set, distance-field mark and size: "a.ttf" at 24 with NEHE and distance fields
// gives "a.ttf_NEHE_df24". Outline, custom text and scale are missing here, so the getters append
// what they need.
std::string FontAtlasCache::generateFontName(const std::string& fontFileName, int size, GlyphCollection theGlyphs,
                                             bool useDistanceField) {
    std::string name = fontFileName;
    switch (theGlyphs) {
    case GlyphCollection::DYNAMIC:
        name += "_DYNAMIC_";
        break;
    case GlyphCollection::NEHE:
        name += "_NEHE_";
        break;
    case GlyphCollection::ASCII:
        name += "_ASCII_";
        break;
    case GlyphCollection::CUSTOM:
        name += "_CUSTOM_";
        break;
    }
    if (useDistanceField) {
        name += "df";
    }
    std::ostringstream sizeText;
    sizeText << size;
    return name + sizeText.str();
}

FontAtlas* FontAtlasCache::getFontAtlasTTF(const TTFConfig& config) {
    const bool useDistanceField = config.distanceFieldEnabled && config.outlineSize < 1;
    int fontSize = config.fontSize;
    if (useDistanceField) {
        // The requested size is replaced before the key is built, so distance-field requests for
        // sizes 12 and 80 of one font share an atlas. At content scale 2 the font is created at
        // size 25.
        fontSize = static_cast<int>(50.0f / Director::getInstance()->getContentScaleFactor());
    }
    // Everything that changes the atlas is in the key: the glyph set prepared in advance (and
    // a custom set's text) and the content scale, which sets the pixel size of every glyph.
    std::ostringstream key;
    key << generateFontName(config.fontFilePath, fontSize, config.glyphs, useDistanceField) << "_outline_"
        << config.outlineSize;
    if (config.glyphs == GlyphCollection::CUSTOM && config.customGlyphs != nullptr) {
        // The length goes in front of the text, as in "_glyphs_3:abc", so characters of the text
        // cannot be mistaken for the parts of the key that follow.
        key << "_glyphs_" << std::string_view(config.customGlyphs).size() << ':' << config.customGlyphs;
    }
    key << scaleSuffix();
    return sharedAtlas(key.str(), [&]() -> FontAtlas* {
        FontFreeType* font = FontFreeType::create(config.fontFilePath, fontSize, config.glyphs, config.customGlyphs,
                                                  useDistanceField, config.outlineSize);
        if (font == nullptr) {
            return nullptr;
        }
        return font->createFontAtlas();
    });
}

FontAtlas* FontAtlasCache::getFontAtlasFNT(const std::string& fontFileName, const Vec2& imageOffset) {
    // The image offset moves every cell, so it is part of the key.
    std::ostringstream key;
    // Size 0 and CUSTOM are fixed fillers, since a bitmap font request has neither setting; an
    // offset of (1, 2) at scale 1 ends the key with "_CUSTOM_0_offset_1_2_scale_1".
    key << std::setprecision(9) << generateFontName(fontFileName, 0, GlyphCollection::CUSTOM, false)
        << "_offset_" << imageOffset.x << '_' << imageOffset.y << scaleSuffix();
    return sharedAtlas(key.str(), [&]() -> FontAtlas* {
        FontFNT* font = FontFNT::create(fontFileName, imageOffset);
        return font == nullptr ? nullptr : font->createFontAtlas();
    });
}

FontAtlas* FontAtlasCache::getFontAtlasCharMap(const std::string& plistFile) {
    const std::string key = generateFontName(plistFile, 0, GlyphCollection::CUSTOM, false) + scaleSuffix();
    return sharedAtlas(key, [&]() -> FontAtlas* {
        FontCharMap* font = FontCharMap::create(plistFile);
        return font == nullptr ? nullptr : font->createFontAtlas();
    });
}

FontAtlas* FontAtlasCache::getFontAtlasCharMap(Texture2D* texture, int itemWidth, int itemHeight,
                                               int startCharMap) {
    // Checked first because the key needs the texture's name.
    if (texture == nullptr) {
        return nullptr;
    }
    // Large enough for the longest result: with 32-bit integers the text has at most 51 characters
    // and a terminator.
    char name[96];
    std::snprintf(name, sizeof name, "name:%u_%d_%d_%d", texture->getName(), itemWidth, itemHeight, startCharMap);
    const std::string key = generateFontName(name, 0, GlyphCollection::CUSTOM, false) + scaleSuffix();
    return sharedAtlas(key, [&]() -> FontAtlas* {
        FontCharMap* font = FontCharMap::create(texture, itemWidth, itemHeight, startCharMap);
        return font == nullptr ? nullptr : font->createFontAtlas();
    });
}

FontAtlas* FontAtlasCache::getFontAtlasCharMap(const std::string& charMapFile, int itemWidth, int itemHeight,
                                               int startCharMap) {
    // The cell size and the first character make a different atlas of the same image.
    std::ostringstream key;
    // The "_cells_" part also keeps these keys apart from those of a property list with the same
    // path.
    key << generateFontName(charMapFile, 0, GlyphCollection::CUSTOM, false) << "_cells_" << itemWidth << '_'
        << itemHeight << '_' << startCharMap << scaleSuffix();
    return sharedAtlas(key.str(), [&]() -> FontAtlas* {
        FontCharMap* font = FontCharMap::create(charMapFile, itemWidth, itemHeight, startCharMap);
        return font == nullptr ? nullptr : font->createFontAtlas();
    });
}

bool FontAtlasCache::releaseFontAtlas(FontAtlas* atlas) {
    if (atlas == nullptr) {
        return false;
    }
    auto& table = atlasMap();
    // Callers hand back a pointer and not a key, so the table is searched by value.
    for (auto it = table.begin(); it != table.end(); ++it) {
        if (it->second == atlas) {
            // A count of 1 means the caller holds the last reference. The entry must go before
            // release destroys the atlas, or a later request would find a dangling pointer.
            if (atlas->getReferenceCount() == 1) {
                table.erase(it);
            }
            atlas->release();
            return true;
        }
    }
    return false;
}

std::size_t FontAtlasCache::getAtlasCount() {
    return atlasMap().size();
}

}  // namespace kumo
