/*
 * Draws a string as a row of quads cut from a texture that holds its characters in a fixed grid.
 * initWithString sizes the atlas for the text, records the first mapped character and calls
 * setString, which grows the atlas if needed, has updateAtlasValues write vertices, texture
 * coordinates and colours, then sets the content size and the draw count. A change of colour alone
 * goes through updateColor, which leaves the geometry as it was. Both loops stop at the atlas
 * capacity, so they stay inside the quad array they share.
 */
#include "kumo/scene/text/LabelAtlas.h"

#include "kumo/foundation/Director.h"
#include "kumo/foundation/Size.h"
#include "kumo/graphics/Texture2D.h"
#include "kumo/graphics/TextureAtlas.h"

#include <cstdio>

namespace kumo {

LabelAtlas* LabelAtlas::create() {
    auto* label = new LabelAtlas();
    label->autorelease();
    return label;
}

bool LabelAtlas::initWithString(const std::string& text, Texture2D* texture, int itemWidth, int itemHeight,
                                int startCharMap) {
    if (!initWithTexture(texture, itemWidth, itemHeight, static_cast<int>(text.size()))) {
        return false;
    }
    // Must be set before setString, whose rebuild subtracts it from every byte to find the cell.
    _mapStartChar = static_cast<char>(startCharMap);
    setString(text);
    return true;
}

std::string LabelAtlas::getDescription() const {
    const std::string head = "<LabelAtlas | Tag = " + std::to_string(getTag()) + ", Label = '";
    return head + _string + "'>";
}

void LabelAtlas::setString(const std::string& text) {
    const auto length = static_cast<ssize_t>(text.size());
    // Growth comes before the rebuild, which would otherwise cut the text at the old capacity. A
    // shorter text keeps the larger atlas.
    if (_textureAtlas != nullptr && length > _textureAtlas->getCapacity()) {
        _textureAtlas->resizeCapacity(length);
    }
    _string = text;
    updateAtlasValues();
    setContentSize(Size(static_cast<float>(length) * static_cast<float>(_itemWidth), static_cast<float>(_itemHeight)));
    _quadsToDraw = length;
}

void LabelAtlas::updateAtlasValues() {
    // _itemsPerRow is a divisor below, so zero has to stop here.
    if (_itemsPerRow == 0 || _textureAtlas == nullptr || getTexture() == nullptr) {
        return;
    }
    Texture2D* texture = getTexture();
    const auto textureWide = static_cast<float>(texture->getPixelsWide());
    const auto textureHigh = static_cast<float>(texture->getPixelsHigh());
    float cellWidth = static_cast<float>(_itemWidth);
    float cellHeight = static_cast<float>(_itemHeight);
    // Only the texture cell is scaled to pixels; the vertices keep the unscaled item size. At
    // scale 2 a 16-wide item reads 32 texture pixels.
    if (!_ignoreContentScaleFactor) {
        const float scale = Director::getInstance()->getContentScaleFactor();
        cellWidth *= scale;
        cellHeight *= scale;
    }

    // Only as many quads as the atlas holds (its growth may have been refused).
    const ssize_t count = std::min(static_cast<ssize_t>(_string.size()), _textureAtlas->getCapacity());
    V3F_C4B_T2F_Quad* quads = _textureAtlas->getQuads();
    const Color4B color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    const auto itemWidth = static_cast<float>(_itemWidth);
    const auto itemHeight = static_cast<float>(_itemHeight);
    for (ssize_t i = 0; i < count; ++i) {
        // Bytes below the first character wrap around as 8-bit values.
        const auto cell = static_cast<unsigned char>(static_cast<unsigned char>(_string[static_cast<std::size_t>(i)]) -
                                                     static_cast<unsigned char>(_mapStartChar));
        // With a first character of 32 and 16 items per row, byte 65 gives cell 33, so row 2,
        // column 1.
        const int row = cell / _itemsPerRow;
        const int column = cell % _itemsPerRow;

        const float left = cellWidth * static_cast<float>(column) / textureWide;
        const float right = left + cellWidth / textureWide;
        const float top = cellHeight * static_cast<float>(row) / textureHigh;
        const float bottom = top + cellHeight / textureHigh;

        V3F_C4B_T2F_Quad& quad = quads[i];
        const float x = static_cast<float>(i) * itemWidth;
        // Vertex y grows upwards while rows count downwards in the texture, so the upper vertices
        // pair itemHeight with top.
        quad.tl.vertices = Vec3(x, itemHeight, 0.0f);
        quad.bl.vertices = Vec3(x, 0.0f, 0.0f);
        quad.tr.vertices = Vec3(x + itemWidth, itemHeight, 0.0f);
        quad.br.vertices = Vec3(x + itemWidth, 0.0f, 0.0f);
        quad.tl.texCoords = Tex2F(left, top);
        quad.bl.texCoords = Tex2F(left, bottom);
        quad.tr.texCoords = Tex2F(right, top);
        quad.br.texCoords = Tex2F(right, bottom);
        quad.tl.colors = color;
        quad.bl.colors = color;
        quad.tr.colors = color;
        quad.br.colors = color;
    }
    if (count > 0) {
        // getQuads above marked the atlas for upload.
        const ssize_t missing = count - _textureAtlas->getTotalQuads();
        // The total is only raised here: going from 3 quads to 5 adds 2, and a shorter text leaves
        // it unchanged.
        if (missing > 0) {
            _textureAtlas->increaseTotalQuadsWith(missing);
        }
    }
}

void LabelAtlas::updateColor() {
    if (_textureAtlas == nullptr) {
        return;
    }
    const Color4B color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    const ssize_t count = std::min(static_cast<ssize_t>(_string.size()), _textureAtlas->getCapacity());
    V3F_C4B_T2F_Quad* quads = _textureAtlas->getQuads();
    for (ssize_t i = 0; i < count; ++i) {
        // Works on a copy and hands it back through updateQuad, so positions and texture
        // coordinates survive.
        V3F_C4B_T2F_Quad quad = quads[i];
        quad.tl.colors = color;
        quad.bl.colors = color;
        quad.tr.colors = color;
        quad.br.colors = color;
        _textureAtlas->updateQuad(&quad, i);
    }
}

}  // namespace kumo
