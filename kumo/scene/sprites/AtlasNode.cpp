/*
 * Couples a texture atlas with the colour, blend and cell counts that follow from its texture.
 * initWithTexture sets these up in dependency order, and setTexture later refreshes only the blend
 * and the opacity flag. That flag decides whether setColor passes the colour on as given or
 * multiplied by the opacity, so the unmultiplied colour is kept beside it.
 */
#include "kumo/scene/sprites/AtlasNode.h"

#include "kumo/graphics/GLProgram.h"
#include "kumo/graphics/GLProgramState.h"
#include "kumo/graphics/Renderer.h"
#include "kumo/graphics/Texture2D.h"
#include "kumo/graphics/TextureAtlas.h"

#include <algorithm>

namespace kumo {

AtlasNode::AtlasNode() = default;

AtlasNode::~AtlasNode() {
    if (_textureAtlas != nullptr) {
        _textureAtlas->release();
    }
}

bool AtlasNode::initWithTexture(Texture2D* texture, int tileWidth, int tileHeight, int itemsToRender) {
    // A cell without width or height would make the cell counts a division by zero.
    if (texture == nullptr || tileWidth <= 0 || tileHeight <= 0) {
        return false;
    }
    auto* atlas = new TextureAtlas();
    if (!atlas->initWithTexture(texture, itemsToRender)) {
        atlas->release();
        return false;
    }
    // The old atlas is released only once the new one works, so a failed call leaves the node as
    // it was.
    if (_textureAtlas != nullptr) {
        _textureAtlas->release();
    }
    _textureAtlas = atlas;

    _itemWidth = tileWidth;
    _itemHeight = tileHeight;
    _colorUnmodified = Color3B::WHITE;
    _isOpacityModifyRGB = true;
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;

    // Reads the texture through _textureAtlas, and replaces the premultiplied default set just
    // above when the texture's alpha is not premultiplied.
    updateBlendFunc();
    _isOpacityModifyRGB = texture->hasPremultipliedAlpha();
    // Needs the atlas and the cell size, both set above.
    calculateMaxItems();
    _quadsToDraw = itemsToRender;
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
    return true;
}

void AtlasNode::updateAtlasValues() {}

Texture2D* AtlasNode::getTexture() const {
    return _textureAtlas == nullptr ? nullptr : _textureAtlas->getTexture();
}

void AtlasNode::setTexture(Texture2D* texture) {
    if (_textureAtlas == nullptr) {
        return;
    }
    // Has to come before updateBlendFunc, which asks the atlas for its texture.
    _textureAtlas->setTexture(texture);
    updateBlendFunc();
    _isOpacityModifyRGB = texture != nullptr && texture->hasPremultipliedAlpha();
}

void AtlasNode::updateBlendFunc() {
    Texture2D* texture = getTexture();
    if (texture != nullptr && !texture->hasPremultipliedAlpha()) {
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    }
}

void AtlasNode::calculateMaxItems() {
    Texture2D* texture = getTexture();
    if (texture == nullptr || _itemWidth <= 0 || _itemHeight <= 0) {
        _itemsPerRow = 0;
        _itemsPerColumn = 0;
        return;
    }
    const Size size = _ignoreContentScaleFactor ? texture->getContentSizeInPixels() : texture->getContentSize();
    // Cells that fit only partly are not counted: a width of 100 with cells of 16 gives 6.25, so 6
    // per row.
    _itemsPerRow = static_cast<int>(size.width / static_cast<float>(_itemWidth));
    _itemsPerColumn = static_cast<int>(size.height / static_cast<float>(_itemHeight));
}

void AtlasNode::draw(Renderer* renderer, const Mat4& transform, std::uint32_t /*flags*/) {
    if (_textureAtlas == nullptr) {
        return;
    }
    Texture2D* texture = _textureAtlas->getTexture();
    // Never more quads than the atlas has room for, whatever a derived class counted.
    const ssize_t quads = std::min(_quadsToDraw, _textureAtlas->getCapacity());
    _quadCommand.init(getGlobalZOrder(), texture == nullptr ? 0 : texture->getName(), getGLProgramState(),
                      _blendFunc, _textureAtlas->getQuads(), quads, transform);
    renderer->addCommand(&_quadCommand);
}

const Color3B& AtlasNode::getColor() const {
    return _isOpacityModifyRGB ? _colorUnmodified : Node::getColor();
}

void AtlasNode::setColor(const Color3B& color) {
    _colorUnmodified = color;
    Color3B shown = color;
    if (_isOpacityModifyRGB) {
        const int opacity = getDisplayedOpacity();
        // For example, red 200 at opacity 128 gives 25600 / 255, which truncates to 100.
        shown.r = static_cast<GLubyte>(color.r * opacity / 255);
        shown.g = static_cast<GLubyte>(color.g * opacity / 255);
        shown.b = static_cast<GLubyte>(color.b * opacity / 255);
    }
    Node::setColor(shown);
}

void AtlasNode::setOpacity(GLubyte opacity) {
    Node::setOpacity(opacity);
    if (_isOpacityModifyRGB) {
        // Runs after the new opacity is set and starts from the unmodified colour, so repeated
        // fades do not add up rounding losses: red 200 taken to opacity 0 is 200 again at 255.
        setColor(_colorUnmodified);
    }
}

void AtlasNode::setOpacityModifyRGB(bool value) {
    // Read while the old flag still holds, since getColor depends on it. Switching the flag off
    // therefore brings back the colour without the multiplication.
    const Color3B color = getColor();
    _isOpacityModifyRGB = value;
    setColor(color);
}

}  // namespace kumo
