/*
 * Turns parsed bitmap-font files into fonts and their atlases, sharing the parsed configurations
 * through one process-wide cache. A font is created by looking its configuration up in that cache,
 * parsing the file on a miss, and then checking that the texture loads. The font holds its own
 * reference on the configuration and answers kerning from it. Building the atlas converts each
 * parsed glyph into a letter definition and adds the texture as page 0.
 */
#include "kumo/scene/text/FontFNT.h"

#include "kumo/foundation/Director.h"
#include "kumo/graphics/TextureCache.h"
#include "kumo/scene/text/BMFontConfiguration.h"
#include "kumo/scene/text/FontAtlas.h"

#include <unordered_map>

namespace kumo {

namespace {

// Null before the first load and again after a purge; each stored configuration carries one
// reference owned by the cache.
std::unordered_map<std::string, BMFontConfiguration*>* s_configurations = nullptr;

}  // namespace

BMFontConfiguration* FNTConfigLoadFile(const std::string& fntFile) {
    if (s_configurations == nullptr) {
        s_configurations = new std::unordered_map<std::string, BMFontConfiguration*>();
    }
    auto found = s_configurations->find(fntFile);
    if (found != s_configurations->end()) {
        return found->second;
    }
    BMFontConfiguration* configuration = BMFontConfiguration::create(fntFile);
    // A failed parse is not stored, so the next request for the same name tries the file again.
    if (configuration != nullptr) {
        configuration->retain();
        s_configurations->emplace(fntFile, configuration);
    }
    return configuration;
}

void FontFNT::purgeCachedData() {
    if (s_configurations == nullptr) {
        return;
    }
    // The references must go before the map does, because deleting a map of raw pointers releases
    // nothing. Living fonts keep their configurations through their own references.
    for (auto& [name, configuration] : *s_configurations) {
        configuration->release();
    }
    delete s_configurations;
    s_configurations = nullptr;
}

FontFNT* FontFNT::create(const std::string& fntFile, const Vec2& imageOffset) {
    BMFontConfiguration* configuration = FNTConfigLoadFile(fntFile);
    if (configuration == nullptr) {
        return nullptr;
    }
    // Loading the image here refuses a font whose texture is unavailable; createFontAtlas asks for
    // it again by name.
    if (Director::getInstance()->getTextureCache()->addImage(configuration->getAtlasName()) == nullptr) {
        return nullptr;
    }
    auto* font = new FontFNT(configuration, imageOffset);
    font->autorelease();
    return font;
}

FontFNT::FontFNT(BMFontConfiguration* configuration, const Vec2& imageOffset)
    : _configuration(configuration) {
    _configuration->retain();
    const float scale = Director::getInstance()->getContentScaleFactor();
    // Pixels become points: an offset of 10 at a content scale of 2 is stored as 5.
    _imageOffset = Vec2(imageOffset.x / scale, imageOffset.y / scale);
}

FontFNT::~FontFNT() {
    _configuration->release();
}

int FontFNT::getHorizontalKerningForChars(unsigned short first, unsigned short second) const {
    const auto& kerning = _configuration->getKerningEntries();
    if (kerning.empty()) {
        return 0;
    }
    // The key depends on the order of the pair, and a pair without an entry counts as 0.
    auto found = kerning.find(BMFontConfiguration::kerningKey(first, second));
    return found == kerning.end() ? 0 : found->second;
}

int* FontFNT::getHorizontalKerningForTextUTF16(const std::u16string& text, int& outNumLetters) const {
    outNumLetters = static_cast<int>(text.size());
    if (text.empty()) {
        return nullptr;
    }
    // The layout shifts character i (and the rest of the line) by entry i, so the amount of a
    // pair goes to its second character: that closes the gap between the two.
    int* sizes = new int[text.size()]();
    for (std::size_t i = 1; i < text.size(); ++i) {
        sizes[i] = getHorizontalKerningForChars(text[i - 1], text[i]);
    }
    return sizes;
}

FontAtlas* FontFNT::createFontAtlas() {
    auto* atlas = new FontAtlas(*this);
    const std::set<unsigned int>* characters = _configuration->getCharacterSet();
    const int commonHeight = _configuration->getCommonHeight();
    // Without glyphs, characters or a line height there is nothing to lay out, so the new atlas is
    // given back.
    if (_configuration->getGlyphEntries().empty() || characters == nullptr || characters->empty() ||
        commonHeight == 0) {
        atlas->release();
        return nullptr;
    }
    atlas->setCommonLineHeight(static_cast<float>(commonHeight));

    const float scale = Director::getInstance()->getContentScaleFactor();
    for (const BMFontDef& glyph : _configuration->getGlyphEntries()) {
        FontLetterDefinition definition;
        definition.utf16Char = static_cast<unsigned short>(glyph.charID & 0xFFFFu);
        // Texture positions are in points: x = 64 at scale 2 with a stored offset of 5 gives U =
        // 37.
        definition.U = _imageOffset.x + glyph.x / scale;
        definition.V = _imageOffset.y + glyph.y / scale;
        definition.width = glyph.width / scale;
        definition.height = glyph.height / scale;
        // Offsets and advance keep the units of the font file, unlike the box above, which is
        // divided by the scale.
        definition.offsetX = static_cast<float>(glyph.xOffset);
        definition.offsetY = static_cast<float>(glyph.yOffset);
        definition.textureID = 0;
        definition.validDefinition = true;
        definition.xAdvance = glyph.xAdvance;
        definition.clipBottom = 0;
        atlas->addLetterDefinition(definition);
    }

    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(_configuration->getAtlasName());
    if (texture == nullptr) {
        atlas->release();
        return nullptr;
    }
    atlas->addTexture(texture, 0);
    return atlas;
}

}  // namespace kumo
