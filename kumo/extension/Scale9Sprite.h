#pragma once

#include "kumo/scene/nodes/Node.h"

#include <array>
#include <string>

namespace kumo {
class Sprite;
class SpriteBatchNode;
class SpriteFrame;
}  // namespace kumo

namespace kumo::extension {

/// One region of a texture drawn as nine parts: the corners keep their size, the edges
/// stretch along one axis and the centre along both, so a framed image can take any size.
/// The cap insets name the centre part (origin from the region's top-left corner, y down);
/// zero insets take the middle third each way. Parts are rebuilt on every new region or
/// inset and laid out lazily at the next visit after a size change.
class Scale9Sprite : public Node {
public:
    /// An empty node; load it with one of the initialisers.
    static Scale9Sprite* create();
    ~Scale9Sprite() override;

    bool init() override;
    /// A file that cannot be loaded leaves the node empty (the call still succeeds).
    virtual bool initWithFile(const std::string& file, const Rect& rect, const Rect& capInsets);
    virtual bool initWithFile(const std::string& file, const Rect& rect);
    virtual bool initWithFile(const Rect& capInsets, const std::string& file);
    virtual bool initWithFile(const std::string& file);
    /// A null frame leaves the node empty.
    virtual bool initWithSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets);
    virtual bool initWithSpriteFrame(SpriteFrame* spriteFrame);
    /// False when the sprite-frame cache has no such frame.
    virtual bool initWithSpriteFrameName(const std::string& spriteFrameName, const Rect& capInsets);
    virtual bool initWithSpriteFrameName(const std::string& spriteFrameName);
    virtual bool initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, bool rotated, const Rect& capInsets);
    virtual bool initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, const Rect& capInsets);
    /// Rebuilds the nine parts from the batch node's texture; false (and no parts) without
    /// a batch node.
    virtual bool updateWithBatchNode(SpriteBatchNode* batchNode, const Rect& originalRect, bool rotated,
                                     const Rect& capInsets);
    /// The frame's region with zero insets; the size becomes the frame's.
    virtual void setSpriteFrame(SpriteFrame* spriteFrame);

    virtual Size getOriginalSize() const { return _originalSize; }
    virtual Size getPreferredSize() const { return _preferredSize; }
    virtual void setPreferredSize(const Size& size);
    virtual Rect getCapInsets() const { return _capInsets; }
    /// Keeps the node's size across the rebuild.
    virtual void setCapInsets(const Rect& capInsets);
    virtual float getInsetLeft() const { return _insetLeft; }
    virtual void setInsetLeft(float inset);
    virtual float getInsetTop() const { return _insetTop; }
    virtual void setInsetTop(float inset);
    virtual float getInsetRight() const { return _insetRight; }
    virtual void setInsetRight(float inset);
    virtual float getInsetBottom() const { return _insetBottom; }
    virtual void setInsetBottom(float inset);

    void setContentSize(const Size& size) override;
    void visit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags) override;
    using Node::visit;
    void setOpacityModifyRGB(bool modify) override;
    bool isOpacityModifyRGB() const override { return _opacityModifyRGB; }

    /// The part sprites, null until built.
    Sprite* getTopLeft() const { return _topLeft; }
    Sprite* getTop() const { return _top; }
    Sprite* getTopRight() const { return _topRight; }
    Sprite* getLeft() const { return _left; }
    Sprite* getCentre() const { return _centre; }
    Sprite* getRight() const { return _right; }
    Sprite* getBottomLeft() const { return _bottomLeft; }
    Sprite* getBottom() const { return _bottom; }
    Sprite* getBottomRight() const { return _bottomRight; }
    SpriteBatchNode* getBatchNode() const { return _scale9Image; }

protected:
    Scale9Sprite();

    /// Places and scales the parts for the content size.
    void updatePositions();
    /// The cap insets from the four inset properties.
    void updateCapInset();
    void releaseParts();

    bool _spritesGenerated = false;
    Rect _spriteRect;
    bool _spriteFrameRotated = false;
    Rect _capInsetsInternal;
    bool _positionsAreDirty = false;
    SpriteBatchNode* _scale9Image = nullptr;
    Sprite* _topLeft = nullptr;
    Sprite* _top = nullptr;
    Sprite* _topRight = nullptr;
    Sprite* _left = nullptr;
    Sprite* _centre = nullptr;
    Sprite* _right = nullptr;
    Sprite* _bottomLeft = nullptr;
    Sprite* _bottom = nullptr;
    Sprite* _bottomRight = nullptr;
    bool _opacityModifyRGB = false;
    Size _originalSize;
    Size _preferredSize;
    Rect _capInsets;
    float _insetLeft = 0.0f;
    float _insetTop = 0.0f;
    float _insetRight = 0.0f;
    float _insetBottom = 0.0f;
};

}  // namespace kumo::extension
