/*
 * Describes one picture within a texture and hands out that texture on request. Both initialisers
 * go through setValues, which stores the pixel values and derives the point values from them once.
 * The texture is either held by a counted reference or, when just a file name is known, looked up
 * in the texture cache at each request.
 */
#include "kumo/scene/sprites/SpriteFrame.h"

#include "kumo/foundation/Director.h"
#include "kumo/graphics/Texture2D.h"
#include "kumo/graphics/TextureCache.h"

#include <new>

namespace kumo {

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rectInPixels, bool rotated,
                                            const Vec2& offsetInPixels, const Size& untrimmedSizeInPixels) {
    auto* frame = new (std::nothrow) SpriteFrame();
    if (frame == nullptr) {
        return nullptr;
    }
    frame->initWithTexture(texture, rectInPixels, rotated, offsetInPixels, untrimmedSizeInPixels);
    frame->autorelease();
    return frame;
}

SpriteFrame::~SpriteFrame() {
    if (_texture != nullptr) {
        _texture->release();
    }
}

bool SpriteFrame::initWithTexture(Texture2D* texture, const Rect& rectInPixels, bool rotated,
                                  const Vec2& offsetInPixels, const Size& untrimmedSizeInPixels) {
    setTexture(texture);
    setValues(rectInPixels, rotated, offsetInPixels, untrimmedSizeInPixels);
    return true;
}

bool SpriteFrame::initWithTextureFilename(const std::string& textureFilename, const Rect& rectInPixels,
                                          bool rotated, const Vec2& offsetInPixels,
                                          const Size& untrimmedSizeInPixels) {
    // A texture left from an earlier initialisation would take precedence over the file name in
    // getTexture, so it is dropped here.
    setTexture(nullptr);
    _textureFilename = textureFilename;
    setValues(rectInPixels, rotated, offsetInPixels, untrimmedSizeInPixels);
    return true;
}

void SpriteFrame::setValues(const Rect& rectInPixels, bool rotated, const Vec2& offsetInPixels,
                            const Size& untrimmedSizeInPixels) {
    // The factor is read once, so a later change of it does not reach existing frames. At a factor
    // of 2, a pixel rectangle at (10, 20) of 64 by 32 becomes (5, 10) of 32 by 16 in points.
    const float scale = Director::getInstance()->getContentScaleFactor();
    _rectInPixels = rectInPixels;
    _rect = Rect(rectInPixels.origin.x / scale, rectInPixels.origin.y / scale, rectInPixels.size.width / scale,
                 rectInPixels.size.height / scale);
    _offsetInPixels = offsetInPixels;
    _offset = Vec2(offsetInPixels.x / scale, offsetInPixels.y / scale);
    _untrimmedSizeInPixels = untrimmedSizeInPixels;
    _untrimmedSize = Size(untrimmedSizeInPixels.width / scale, untrimmedSizeInPixels.height / scale);
    _rotated = rotated;
}

Texture2D* SpriteFrame::getTexture() {
    if (_texture != nullptr) {
        return _texture;
    }
    if (!_textureFilename.empty()) {
        // Asked anew at each call and not stored, so the frame itself takes no reference to this
        // texture.
        return Director::getInstance()->getTextureCache()->addImage(_textureFilename);
    }
    return nullptr;
}

void SpriteFrame::setTexture(Texture2D* texture) {
    if (texture == _texture) {
        return;
    }
    // Retains before releasing, in case the old texture holds the last reference to the new one.
    if (texture != nullptr) {
        texture->retain();
    }
    if (_texture != nullptr) {
        _texture->release();
    }
    _texture = texture;
}

SpriteFrame* SpriteFrame::clone() const {
    auto* copy = new (std::nothrow) SpriteFrame();
    if (copy == nullptr) {
        return nullptr;
    }
    // This call clears the texture, so setTexture has to follow it. The points are computed again
    // from the pixels and differ from the source's if the content scale factor has changed since.
    copy->initWithTextureFilename(_textureFilename, _rectInPixels, _rotated, _offsetInPixels,
                                  _untrimmedSizeInPixels);
    copy->setTexture(_texture);
    copy->autorelease();
    return copy;
}

}  // namespace kumo
