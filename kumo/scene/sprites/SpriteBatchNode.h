#pragma once

#include "kumo/foundation/BlendFunc.h"
#include "kumo/graphics/BatchCommand.h"
#include "kumo/scene/nodes/Node.h"
#include "kumo/scene/sprites/TextureProtocol.h"

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kumo {

class Sprite;
class Texture2D;
class TextureAtlas;

/// Draws every sprite of its subtree with one command. All of them share the batch's
/// texture; each owns one quad of the batch's atlas, written in the batch's space by the
/// sprite itself. The atlas is kept in the subtree's drawing order (for each sprite: its
/// children with negative z, the sprite, its other children), so one pass over it draws
/// the sprites back to front. The children are never visited: they are drawn from the atlas.
///
/// Only sprites belong in a batch; other nodes are refused with a log line.
///
/// Main thread only, with the GL context current.
class SpriteBatchNode : public Node, public TextureProtocol {
public:
    /// Quads an atlas holds when no capacity is asked for.
    static constexpr ssize_t DEFAULT_CAPACITY = 29;

    /// Null when the atlas cannot be made (a capacity out of the atlas's range).
    static SpriteBatchNode* createWithTexture(Texture2D* texture, ssize_t capacity = DEFAULT_CAPACITY);
    /// Null when the image cannot be loaded.
    static SpriteBatchNode* create(const std::string& fileImage, ssize_t capacity = DEFAULT_CAPACITY);

    /// The sprites still held elsewhere go back to stand-alone drawing.
    ~SpriteBatchNode() override;

    /// "<SpriteBatchNode | tag = %d>".
    std::string getDescription() const override;

    /// An empty texture and the default capacity.
    bool init() override;
    /// A capacity of 0 asks for the default one. False when the atlas cannot be made.
    bool initWithTexture(Texture2D* texture, ssize_t capacity);
    /// False when the image cannot be loaded.
    bool initWithFile(const std::string& fileImage, ssize_t capacity);

    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    /// The sprites of the subtree in atlas order: entry i has atlas index i.
    const std::vector<Sprite*>& getDescendants() const { return _descendants; }

    // Texture and blending

    Texture2D* getTexture() const override;
    /// Hands the texture to the atlas; a texture without premultiplied alpha switches to
    /// source-alpha blending.
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    // Tree: every change keeps the atlas and the descendants in step with the subtree.

    using Node::addChild;
    /// The child (a sprite) and its subtree get quads at the end of the atlas; the next
    /// sort moves them into drawing order.
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    /// Nothing for a node that is not one of the children.
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void reorderChild(Node* child, int localZOrder) override;
    /// Sorts the subtree and moves the quads into drawing order, by pairwise swaps.
    void sortAllChildren() override;

    /// Sorts, then queues the atlas as one command; the children are not visited.
    void visit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags) override;
    /// Has the dirty sprites rewrite their quads, then queues the atlas. Nothing when the
    /// atlas holds no quad.
    void draw(Renderer* renderer, const Mat4& transform, std::uint32_t flags) override;

    // Atlas upkeep, called by the sprites of the batch

    /// Asks for a sort before the next draw.
    void reorderBatch(bool reorder);
    /// Gives the sprite and its subtree quads at the end of the atlas.
    void appendChild(Sprite* sprite);
    /// Grows the atlas so that the sprite and its sprite descendants fit. False, with a log
    /// line, when they cannot (the atlas has 16-bit indices): the sprite must not join then,
    /// or it would be a child that is never drawn.
    bool makeRoomFor(Sprite* sprite);
    /// Takes the quads of the sprite and its subtree out of the atlas; they draw on their
    /// own again. Nothing for a sprite of another batch.
    void removeSpriteFromAtlas(Sprite* sprite);
    /// Puts the sprite's quad into the atlas at `index`, growing the atlas as needed. The
    /// descendants are left to the caller.
    void insertQuadFromSprite(Sprite* sprite, ssize_t index);
    /// Adds the sprite as a child with `atlasIndex` = z and files it among the descendants,
    /// without a quad (its owner writes the atlas itself).
    SpriteBatchNode* addSpriteWithoutQuad(Sprite* sprite, int localZOrder, int tag);

protected:
    SpriteBatchNode();

    void updateBlendFunc();
    /// Assigns the next atlas indices to the sprite and its subtree in drawing order.
    void updateAtlasIndex(Sprite* sprite, ssize_t* currentIndex);
    /// Gives the sprite the next index, swapping quads when it moves.
    void assignAtlasIndex(Sprite* sprite, ssize_t* currentIndex);
    /// Exchanges two quads and the descendants that own them.
    void swap(ssize_t oldIndex, ssize_t newIndex);
    /// Grows the atlas by a third; false when it cannot grow.
    bool increaseAtlasCapacity();

    TextureAtlas* _textureAtlas = nullptr;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    BatchCommand _batchCommand;
    std::vector<Sprite*> _descendants;

private:
    /// Whether the child may join: a sprite for which the atlas has room, and no other node.
    bool acceptsChild(Node* child);
};

}  // namespace kumo
