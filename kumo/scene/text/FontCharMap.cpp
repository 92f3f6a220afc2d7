#include "kumo/scene/text/FontCharMap.h"

#include "kumo/foundation/NumberUtils.h"

#include "kumo/foundation/Director.h"
#include "kumo/foundation/Value.h"
#include "kumo/graphics/Texture2D.h"
#include "kumo/graphics/TextureCache.h"
#include "kumo/platform/FileUtils.h"
#include "kumo/scene/text/FontAtlas.h"

#include <cstdint>

namespace kumo {

namespace {

// A missing key reads as 0 or "" like any value of the wrong kind.
const Value& valueFor(const ValueMap& dictionary, const char* key) {
    static const Value none;
    auto found = dictionary.find(key);
    return found == dictionary.end() ? none : found->second;
}

// Cells are stored in points: the integer part of the pixel size over the content scale.
int toPoints(int pixels, float scaleFactor) {
    const float points = static_cast<float>(pixels) / scaleFactor;
    // Any nonsense (NaN, out of range) reads as 0, which the cell-size check refuses.
    if (!(points > -2147483648.0f && points < 2147483648.0f)) {
        return 0;
    }
    return static_cast<int>(points);
}

bool validCells(int itemWidth, int itemHeight) {
    return itemWidth > 0 && itemHeight > 0;
}

}  // namespace

FontCharMap* FontCharMap::create(const std::string& plistFile) {
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(plistFile);
    const std::size_t slash = fullPath.rfind('/');
    const std::string directory = slash == std::string::npos ? fullPath + "/" : fullPath.substr(0, slash + 1);

    const ValueMap dictionary = files->getValueMapFromFile(fullPath);
    const std::string textureFile = directory + valueFor(dictionary, "textureFilename").asString();
    const float scaleFactor = Director::getInstance()->getContentScaleFactor();
    const int itemWidth = toPoints(valueFor(dictionary, "itemWidth").asInt(), scaleFactor);
    const int itemHeight = toPoints(valueFor(dictionary, "itemHeight").asInt(), scaleFactor);
    const int startChar = valueFor(dictionary, "firstChar").asInt();
    if (!validCells(itemWidth, itemHeight)) {
        return nullptr;
    }
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(textureFile);
    if (texture == nullptr) {
        return nullptr;
    }
    return create(texture, itemWidth, itemHeight, startChar);
}

FontCharMap* FontCharMap::create(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap) {
    if (!validCells(itemWidth, itemHeight)) {
        return nullptr;
    }
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(charMapFile);
    if (texture == nullptr) {
        return nullptr;
    }
    return create(texture, itemWidth, itemHeight, startCharMap);
}

FontCharMap* FontCharMap::create(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap) {
    if (texture == nullptr || !validCells(itemWidth, itemHeight)) {
        return nullptr;
    }
    auto* font = new FontCharMap(texture, itemWidth, itemHeight, startCharMap);
    font->autorelease();
    return font;
}

FontCharMap::FontCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap)
    : _texture(texture), _mapStartChar(startCharMap), _itemWidth(itemWidth), _itemHeight(itemHeight) {}

int* FontCharMap::getHorizontalKerningForTextUTF16(const std::u16string& text, int& outNumLetters) const {
    outNumLetters = static_cast<int>(text.size());
    if (text.empty()) {
        return nullptr;
    }
    return new int[text.size()]();
}

FontAtlas* FontCharMap::createFontAtlas() {
    // The atlas retains the font; the autorelease pool drops the creation reference.
    auto* atlas = new FontAtlas(*this);

    const Size size = _texture->getContentSize();
    atlas->setCommonLineHeight(static_cast<float>(_itemHeight));
    // Whole cells only; the constructor refused cells that are not positive.
    const auto rows = static_cast<int>(size.height / static_cast<float>(_itemHeight));
    const auto columns = static_cast<int>(size.width / static_cast<float>(_itemWidth));
    const float scaleFactor = Director::getInstance()->getContentScaleFactor();

    FontLetterDefinition def;
    def.width = static_cast<float>(_itemWidth);
    def.height = static_cast<float>(_itemHeight);
    def.validDefinition = true;
    def.xAdvance = utils::wholeNonNegativeInt(static_cast<float>(_itemWidth) * scaleFactor);
    // Codes wrap at 16 bits like the units they describe; unsigned arithmetic keeps a first
    // character near the integer limit well defined.
    auto code = static_cast<std::uint32_t>(_mapStartChar);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            def.utf16Char = static_cast<unsigned short>(code & 0xFFFFu);
            def.U = static_cast<float>(column * _itemWidth);
            def.V = static_cast<float>(row * _itemHeight);
            atlas->addLetterDefinition(def);
            code += 1;
        }
    }
    atlas->addTexture(_texture, 0);
    return atlas;
}

}  // namespace kumo
