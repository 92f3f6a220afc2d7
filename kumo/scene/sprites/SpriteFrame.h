#pragma once

#include "kumo/foundation/Clonable.h"
#include "kumo/foundation/Rect.h"
#include "kumo/foundation/Ref.h"
#include "kumo/foundation/Size.h"
#include "kumo/foundation/Vec2.h"

#include <string>

namespace kumo {

class Texture2D;

/// One picture inside a texture: its rectangle, whether it is stored turned by 90°
/// clockwise, and how it was trimmed (the offset of its centre from the untrimmed centre
/// and the untrimmed size). Values are kept in pixels and in points; the points are the
/// pixels divided by the director's content scale factor at initialisation.
///
/// Main thread only.
class SpriteFrame : public Ref, public Clonable {
public:
    /// A new autoreleased frame of the texture (retained; may be null).
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rectInPixels, bool rotated,
                                          const Vec2& offsetInPixels, const Size& untrimmedSizeInPixels);

    SpriteFrame() = default;
    ~SpriteFrame() override;

    bool initWithTexture(Texture2D* texture, const Rect& rectInPixels, bool rotated,
                         const Vec2& offsetInPixels, const Size& untrimmedSizeInPixels);
    /// No texture: it is loaded by file name when asked for.
    bool initWithTextureFilename(const std::string& textureFilename, const Rect& rectInPixels, bool rotated,
                                 const Vec2& offsetInPixels, const Size& untrimmedSizeInPixels);

    /// The texture when set; else the texture cache's texture for the file name (not kept
    /// here); else null.
    Texture2D* getTexture();
    /// Retains the new texture, releases the old one.
    void setTexture(Texture2D* texture);
    const std::string& getTextureFilename() const { return _textureFilename; }

    const Rect& getRect() const { return _rect; }
    const Rect& getRectInPixels() const { return _rectInPixels; }
    bool isRotated() const { return _rotated; }
    const Vec2& getOffset() const { return _offset; }
    const Vec2& getOffsetInPixels() const { return _offsetInPixels; }
    const Size& getUntrimmedSize() const { return _untrimmedSize; }
    const Size& getUntrimmedSizeInPixels() const { return _untrimmedSizeInPixels; }

    /// A new autoreleased frame with the same file name, pixel values and texture.
    SpriteFrame* clone() const override;

private:
    void setValues(const Rect& rectInPixels, bool rotated, const Vec2& offsetInPixels,
                   const Size& untrimmedSizeInPixels);

    Vec2 _offset;
    Size _untrimmedSize;
    Rect _rectInPixels;
    bool _rotated = false;
    Rect _rect;
    Vec2 _offsetInPixels;
    Size _untrimmedSizeInPixels;
    Texture2D* _texture = nullptr;
    std::string _textureFilename;
};

}  // namespace kumo
