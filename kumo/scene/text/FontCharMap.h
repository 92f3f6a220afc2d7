#pragma once
// kumo::FontCharMap: a font over a character-map texture cut into equal cells, one glyph per
// cell in character-code order from a first character. Its atlas has every cell defined from
// the start and the texture as its only page.

#include "kumo/scene/text/Font.h"

#include <string>

namespace kumo {

class Texture2D;

class FontCharMap : public Font {
public:
    /// From a character-map property list ("textureFilename", "itemWidth", "itemHeight",
    /// "firstChar"; cell sizes in pixels). Autoreleased, or null when the image does not load
    /// or a cell size is not positive.
    static FontCharMap* create(const std::string& plistFile);
    /// From an image file and a cell size in points. Autoreleased, or null when the image does
    /// not load or a cell size is not positive.
    static FontCharMap* create(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap);
    /// Over a texture the caller keeps alive (the texture cache does). Autoreleased, or null
    /// for a null texture or a cell size that is not positive.
    static FontCharMap* create(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);

    FontCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);

    /// An atlas with one definition per whole cell, row by row from the first character.
    FontAtlas* createFontAtlas() override;
    /// All zeros: character maps have no kerning. Null for an empty text.
    int* getHorizontalKerningForTextUTF16(const std::u16string& text, int& outNumLetters) const override;

    Texture2D* getTexture() const { return _texture; }
    int getStartChar() const { return _mapStartChar; }
    int getItemWidth() const { return _itemWidth; }
    int getItemHeight() const { return _itemHeight; }

private:
    /// Not retained: the texture cache keeps it, and the atlas retains it as page 0.
    Texture2D* _texture;
    int _mapStartChar;
    int _itemWidth;
    int _itemHeight;
};

}  // namespace kumo
