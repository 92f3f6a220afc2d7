#pragma once

#include "kumo/foundation/BlendFunc.h"
#include "kumo/foundation/Mat4.h"
#include "kumo/foundation/Rect.h"
#include "kumo/foundation/V3F_C4B_T2F_Quad.h"
#include "kumo/graphics/QuadCommand.h"
#include "kumo/scene/nodes/Node.h"
#include "kumo/scene/sprites/TextureProtocol.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace kumo {

class SpriteBatchNode;
class SpriteFrame;
class Texture2D;
class TextureAtlas;

/// Draws one textured rectangle: a region of a texture (possibly stored turned by 90° in a
/// sprite sheet, possibly trimmed of its transparent border) placed in its content
/// rectangle. A stand-alone sprite keeps its quad in node space and queues one quad command
/// a frame, which the renderer batches with neighbours of the same material. Inside a
/// sprite batch node the quad is kept in the batch node's space, in the batch's atlas.
///
/// A stand-alone sprite's quad, colour included, is taken when the sprite is drawn in the
/// scene's visit: a change of colour, opacity, region or flip made after the visit (by an
/// after-visit listener, or a custom command run while the frame is rendered) shows from the
/// next frame. In a batch node the atlas is read when the frame is rendered: a change of
/// colour or opacity reaches it at once and shows in this frame, while a change of region or
/// of the geometry waits for the batch's next visit.
///
/// A sprite always has a texture: without one it shows a 2 x 2 white texture. Setters that
/// take a sprite frame, a frame name or a file refuse a missing one with a log line and
/// leave the sprite as it was.
///
/// Main thread only.
class Sprite : public Node, public TextureProtocol {
public:
    /// The texture cache's key of the white stand-in texture.
    static const char* const WHITE_TEXTURE_KEY;

    /// A sprite of the white texture with an empty rectangle.
    static Sprite* create();
    /// The whole texture of an image file; null when it cannot be loaded.
    static Sprite* create(const std::string& filename);
    static Sprite* createWithTexture(Texture2D* texture);
    static Sprite* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);
    /// Null for a null frame or one whose texture is missing.
    static Sprite* createWithSpriteFrame(SpriteFrame* spriteFrame);
    /// Null when the sprite-frame cache holds no frame of that name.
    static Sprite* createWithSpriteFrameName(const std::string& spriteFrameName);

    ~Sprite() override;

    /// "<Sprite | Tag = %d, TextureID = %d>".
    std::string getDescription() const override;

    // Batch node

    virtual SpriteBatchNode* getBatchNode() const { return _batchNode; }
    virtual void setBatchNode(SpriteBatchNode* spriteBatchNode);
    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    void setTextureAtlas(TextureAtlas* textureAtlas) { _textureAtlas = textureAtlas; }
    std::int32_t getAtlasIndex() const { return _atlasIndex; }
    void setAtlasIndex(std::int32_t atlasIndex) { _atlasIndex = atlasIndex; }
    const Mat4& getTransformToBatch() const;

    // Texture and region

    /// The texture of an image file and its whole rectangle; refused when the file cannot
    /// be loaded.
    virtual void setTexture(const std::string& filename);
    /// A null texture installs the white texture.
    void setTexture(Texture2D* texture) override;
    Texture2D* getTexture() const override { return _texture; }
    /// The region in points, not rotated, untrimmed.
    virtual void setTextureRect(const Rect& rect);
    virtual void setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize);
    virtual void setVertexRect(const Rect& rect);
    const Rect& getTextureRect() const { return _rect; }
    bool isTextureRectRotated() const { return _rectRotated; }
    const Vec2& getOffsetPosition() const { return _offsetPosition; }
    const V3F_C4B_T2F_Quad& getQuad() const { return _quad; }

    // Sprite frames

    /// The frame of that name from the sprite-frame cache.
    virtual void setSpriteFrame(const std::string& spriteFrameName);
    virtual void setSpriteFrame(SpriteFrame* spriteFrame);
    virtual void setDisplayFrame(SpriteFrame* spriteFrame) { setSpriteFrame(spriteFrame); }
    /// Whether the sprite shows that frame: same rectangle, texture and offset.
    virtual bool isFrameDisplayed(SpriteFrame* spriteFrame) const;
    /// A new autoreleased frame of what the sprite shows.
    virtual SpriteFrame* getSpriteFrame() const;
    virtual SpriteFrame* getDisplayFrame() const { return getSpriteFrame(); }
    virtual SpriteFrame* displayFrame() const { return getSpriteFrame(); }
    /// The sprite frame of entry `frameIndex` of the animation cache's animation of that
    /// name; refused with a log line when there is no such animation or entry.
    virtual void setDisplayFrameWithAnimationName(const std::string& animationName, std::ptrdiff_t frameIndex);

    // Flips

    void setFlippedX(bool flippedX);
    bool isFlippedX() const { return _flippedX; }
    void setFlippedY(bool flippedY);
    bool isFlippedY() const { return _flippedY; }

    // Dirty marks (the batch node's quad upkeep)

    virtual bool isDirty() const { return _dirty; }
    virtual void setDirty(bool dirty) { _dirty = dirty; }

    // Blending

    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    // Initialisation

    bool init() override;
    virtual bool initWithTexture(Texture2D* texture);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated);
    virtual bool initWithSpriteFrame(SpriteFrame* spriteFrame);
    virtual bool initWithSpriteFrameName(const std::string& spriteFrameName);
    virtual bool initWithFile(const std::string& filename);
    virtual bool initWithFile(const std::string& filename, const Rect& rect);

    // Node overrides: geometry changes mark the batch quad dirty

    void setScaleX(float scaleX) override;
    void setScaleY(float scaleY) override;
    void setScale(float scale) override;
    void setScale(float scaleX, float scaleY) override;
    void setPosition(const Vec2& position) override;
    void setPosition(float x, float y) override;
    void setPositionZ(float positionZ) override;
    void setSkewX(float skewX) override;
    void setSkewY(float skewY) override;
    void setAnchorPoint(const Vec2& anchorPoint) override;
    void setVisible(bool visible) override;
    void setRotation(float rotation) override;
    void setRotationSkewX(float rotationX) override;
    void setRotationSkewY(float rotationY) override;

    // Node overrides: in a batch, the tree's changes reach the batch's atlas

    using Node::addChild;
    /// In a batch, the child (a sprite; other nodes are refused) and its subtree get quads
    /// in the batch's atlas.
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    /// In a batch, the child's quads leave the atlas. Nothing for a node that is not one
    /// of the children.
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    /// In a batch, the batch re-sorts its atlas before the next draw.
    void reorderChild(Node* child, int localZOrder) override;
    void sortAllChildren() override;

    /// Queues the quad unless it lies outside the window; the test is redone only in
    /// frames where the transform changed.
    void draw(Renderer* renderer, const Mat4& transform, std::uint32_t flags) override;
    /// Recomputes the quad in the batch node's space; a stand-alone sprite's quad stays in
    /// node space.
    void updateTransform() override;

    void setOpacityModifyRGB(bool modify) override;
    bool isOpacityModifyRGB() const override { return _opacityModifyRGB; }
    void updateColor() override;

protected:
    Sprite();

    virtual void setTextureCoords(const Rect& rect);
    virtual void updateBlendFunc();
    virtual void setReorderChildDirtyRecursively();
    virtual void setDirtyRecursively(bool dirty);

    /// Marks this sprite, and once its sprite children, for a quad update. Inline: every
    /// move and turn of a sprite asks it.
    void markDirtyRecursively() {
        if (_recursiveDirty) {
            return;
        }
        _recursiveDirty = true;
        setDirty(true);
        if (!_children.empty()) {
            setDirtyRecursively(true);
        }
    }
    /// Whether the child may join: in a batch only sprites can, since only they own quads.
    bool acceptsChild(Node* child) const;
    /// Gives a child just added its quads in the batch and asks the batch for a sort.
    void adoptIntoBatch(Node* child, bool wasReorderDirty);
    /// The texture of the white stand-in, made and cached on first use.
    static Texture2D* whiteTexture();

    // What every frame reads or writes first, together (see the node's fields): the marks a
    // move or a turn leaves come first, beside the node's own.
    bool _dirty = false;
    bool _recursiveDirty = false;
    bool _shouldBeHidden = false;
    bool _insideBounds = true;
    TextureAtlas* _textureAtlas = nullptr;
    std::int32_t _atlasIndex = -1;
    SpriteBatchNode* _batchNode = nullptr;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    Texture2D* _texture = nullptr;
    // A batch places the quad's corners from the frame's rectangle and offset every frame.
    Rect _rect;
    Vec2 _offsetPosition;
    V3F_C4B_T2F_Quad _quad;
    QuadCommand _quadCommand;

    Mat4 _transformToBatch;
    bool _rectRotated = false;
    Vec2 _unflippedOffsetPositionFromCenter;
    bool _opacityModifyRGB = false;
    bool _flippedX = false;
    bool _flippedY = false;
};

}  // namespace kumo
