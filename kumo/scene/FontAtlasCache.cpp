/*
 * Hands out shared font atlases from a table keyed by text built from the font file and its
 * settings. A request builds its key, then either retains the atlas found under it or makes one
 * and records it. The table holds plain pointers without a reference, so releaseFontAtlas has to
 * remove an entry before the atlas it points to is freed.
 */
#include "kumo/scene/FontAtlasCache.h"

#include "kumo/foundation/Director.h"
#include "kumo/scene/FontAtlas.h"
#include "kumo/scene/FontFNT.h"
#include "kumo/scene/FontFreeType.h"

#include <sstream>
#include <unordered_map>

namespace kumo {

namespace {

// The cache does not own the atlases: each caller holds its own reference.
std::unordered_map<std::string, FontAtlas*>& atlasMap() {
    static std::unordered_map<std::string, FontAtlas*> table = [] {
        std::unordered_map<std::string, FontAtlas*> map;
        map.max_load_factor(1.0f);
        return map;
    }();
    return table;
}

template <typename Factory>
FontAtlas* sharedAtlas(const std::string& key, Factory makeAtlas) {
    auto& table = atlasMap();
    auto found = table.find(key);
    if (found != table.end()) {
        found->second->retain();
        return found->second;
    }
    // A new atlas is returned with the reference it was made with, without a retain. A failed
    // attempt is not recorded, so the next request tries again.
    FontAtlas* atlas = makeAtlas();
    if (atlas != nullptr) {
        table.emplace(key, atlas);
    }
    return atlas;
}

}  // namespace

std::string FontAtlasCache::generateFontName(const std::string& fontFileName, int size, GlyphCollection theGlyphs,
                                             bool useDistanceField) {
    // For example, "arial.ttf" at size 24 with DYNAMIC gives "arial.ttf_DYNAMIC_24", or
    // "arial.ttf_DYNAMIC_df24" with distance fields.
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
        // The requested size plays no part here, so labels of different sizes share one atlas. The
        // cast cuts the fraction: a scale factor of 1.5 gives 33.
        fontSize = static_cast<int>(50.0f / Director::getInstance()->getContentScaleFactor());
    }
    // The outline size is part of the key, so outlines 0 and 2 get separate atlases.
    std::ostringstream key;
    key << generateFontName(config.fontFilePath, fontSize, GlyphCollection::DYNAMIC, useDistanceField)
        << "_outline_" << config.outlineSize;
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
    const std::string key = generateFontName(fontFileName, 0, GlyphCollection::CUSTOM, false);
    return sharedAtlas(key, [&]() -> FontAtlas* {
        FontFNT* font = FontFNT::create(fontFileName, imageOffset);
        return font == nullptr ? nullptr : font->createFontAtlas();
    });
}

bool FontAtlasCache::releaseFontAtlas(FontAtlas* atlas) {
    if (atlas == nullptr) {
        return false;
    }
    auto& table = atlasMap();
    // The table is keyed by name, so finding an atlas by its pointer takes a walk over the
    // entries.
    for (auto it = table.begin(); it != table.end(); ++it) {
        if (it->second == atlas) {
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
