/*
 * Keeps one textured quad up to date and gets it drawn. The factories and most initialisers end in
 * the three-argument initWithTexture, which resets the state, installs the texture and then sets
 * the region. Frames, files and flips all change the region through setTextureRect, which derives
 * the content size, texture coordinates and offset. Outside a batch it also places the corners,
 * and draw queues the quad. In a batch it only leaves a dirty mark, as the geometry setters do,
 * and updateTransform later writes the corners to the atlas, parents before children.
 */
#include "kumo/scene/sprites/Sprite.h"

#include "kumo/foundation/Director.h"
#include "kumo/foundation/Log.h"
#include "kumo/graphics/GLProgramState.h"
#include "kumo/graphics/Renderer.h"
#include "kumo/graphics/Texture2D.h"
#include "kumo/graphics/TextureAtlas.h"
#include "kumo/graphics/TextureCache.h"
#include "kumo/platform/Image.h"
#include "kumo/scene/sprites/AnimationCache.h"
#include "kumo/scene/sprites/SpriteBatchNode.h"
#include "kumo/scene/sprites/SpriteFrame.h"
#include "kumo/scene/sprites/SpriteFrameCache.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <utility>

namespace kumo {

// A cache key only: whiteTexture looks the texture up and stores it under this name, and its
// pixels come from memory, not from a file.
const char* const Sprite::WHITE_TEXTURE_KEY = "/km_2x2_white_image";

namespace {

// Allocates, runs the initialisation and hands the sprite out autoreleased, or null.
template <typename Init>
Sprite* makeSprite(Sprite* sprite, Init&& initialise) {
    // A failed allocation skips the initialisation. Both failures then meet at the delete below,
    // which does nothing for a null pointer.
    if (sprite != nullptr && initialise(sprite)) {
        sprite->autorelease();
        return sprite;
    }
    delete sprite;
    return nullptr;
}

TextureCache* textureCache() { return Director::getInstance()->getTextureCache(); }

// The whole texture, in points.
Rect wholeTexture(const Texture2D* texture) {
    // The texture must not be null; the callers test it first.
    const Size size = texture->getContentSize();
    return Rect(0, 0, size.width, size.height);
}

// A rectangle in points, in pixels at the director's content scale.
Rect rectInPixels(const Rect& rect) {
    // At a scale of 2, a rectangle at (10, 5) of 30 x 20 points becomes one at (20, 10) of 60 x 40
    // pixels.
    const float scale = Director::getInstance()->getContentScaleFactor();
    return Rect(rect.origin.x * scale, rect.origin.y * scale, rect.size.width * scale, rect.size.height * scale);
}

// An axis-aligned quad of `size` with its bottom-left corner at `origin`, in node space.
void placeQuad(V3F_C4B_T2F_Quad& quad, const Vec2& origin, const Size& size) {
    const float x1 = origin.x;
    const float y1 = origin.y;
    const float x2 = x1 + size.width;
    const float y2 = y1 + size.height;
    // Only the corners are written; the quad's colours and texture coordinates stay as they are.
    quad.bl.vertices = Vec3(x1, y1, 0);
    quad.br.vertices = Vec3(x2, y1, 0);
    quad.tl.vertices = Vec3(x1, y2, 0);
    quad.tr.vertices = Vec3(x2, y2, 0);
}

// The edges, in texture coordinates, of a `spanX` x `spanY` pixel region at `origin` of a
// texture of `width` x `height` pixels; mirrored along either axis on request.
struct TextureEdges {
    float left;
    float right;
    float top;
    float bottom;
};

TextureEdges textureEdges(const Vec2& origin, float spanX, float spanY, float width, float height, bool mirrorX,
                          bool mirrorY) {
    // A 20 x 10 region at (40, 30) of a 200 x 100 texture gives left 0.2, right 0.3, top 0.3 and
    // bottom 0.4. Mirrored in x, left becomes 0.3 and right 0.2, so the same region is read
    // backwards.
    TextureEdges edges{origin.x / width, (origin.x + spanX) / width, origin.y / height, (origin.y + spanY) / height};
    if (mirrorX) {
        std::swap(edges.left, edges.right);
    }
    if (mirrorY) {
        std::swap(edges.top, edges.bottom);
    }
    return edges;
}

}  // namespace

// Factories

Sprite* Sprite::create() {
    return makeSprite(new (std::nothrow) Sprite(), [](Sprite* s) { return s->init(); });
}

Sprite* Sprite::create(const std::string& filename) {
    return makeSprite(new (std::nothrow) Sprite(), [&](Sprite* s) { return s->initWithFile(filename); });
}

Sprite* Sprite::createWithTexture(Texture2D* texture) {
    // A null texture does not fail here: the initialisation replaces it with the white one.
    return makeSprite(new (std::nothrow) Sprite(), [&](Sprite* s) { return s->initWithTexture(texture); });
}

Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    return makeSprite(new (std::nothrow) Sprite(),
                      [&](Sprite* s) { return s->initWithTexture(texture, rect, rotated); });
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* spriteFrame) {
    if (spriteFrame == nullptr) {
        return nullptr;
    }
    return makeSprite(new (std::nothrow) Sprite(),
                      [&](Sprite* s) { return s->initWithSpriteFrame(spriteFrame); });
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& spriteFrameName) {
    // A name the cache does not hold arrives as a null frame, which createWithSpriteFrame turns
    // into a null sprite.
    return createWithSpriteFrame(SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName));
}

Sprite::Sprite() = default;

Sprite::~Sprite() {
    // Gives back the reference setTexture took. The batch node and the atlas are plain pointers
    // for which this class holds no reference.
    if (_texture != nullptr) {
        _texture->release();
    }
}

std::string Sprite::getDescription() const {
    // A batched sprite is drawn from the atlas, so the atlas's texture is the one reported; an id
    // of 0 means there is no texture.
    const Texture2D* texture = _batchNode != nullptr && _textureAtlas != nullptr ? _textureAtlas->getTexture()
                                                                                : _texture;
    char text[96];
    std::snprintf(text, sizeof(text), "<Sprite | Tag = %d, TextureID = %d>", _tag,
                  texture != nullptr ? static_cast<int>(texture->getName()) : 0);
    return text;
}

// Initialisation

bool Sprite::init() { return initWithTexture(nullptr, Rect::ZERO); }

bool Sprite::initWithTexture(Texture2D* texture) {
    // Without a texture this is the white stand-in with an empty rectangle, as in init.
    const Rect rect = texture != nullptr ? wholeTexture(texture) : Rect::ZERO;
    return initWithTexture(texture, rect);
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect) { return initWithTexture(texture, rect, false); }

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    Node::init();

    // Must be cleared before setTexture below, which ignores the new texture while the sprite is
    // in a batch.
    _batchNode = nullptr;
    _recursiveDirty = false;
    setDirty(false);
    // Matches the premultiplied blend function on the next line. setTexture corrects both through
    // updateBlendFunc if the new texture is not premultiplied.
    _opacityModifyRGB = true;
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    _flippedX = false;
    _flippedY = false;

    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    _offsetPosition = Vec2::ZERO;

    _quad = V3F_C4B_T2F_Quad();
    // White leaves the texture's own colours unchanged. Set here because updateColor runs below
    // only if setOpacityModifyRGB sees a change.
    _quad.bl.colors = Color4B::WHITE;
    _quad.br.colors = Color4B::WHITE;
    _quad.tl.colors = Color4B::WHITE;
    _quad.tr.colors = Color4B::WHITE;

    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName("ShaderPositionTextureColor_noMVP"));

    // The texture comes before the region, because setTextureCoords divides by the texture's size
    // in pixels.
    setTexture(texture);
    setTextureRect(rect, rotated, rect.size);
    setBatchNode(nullptr);

    // Set again because setBatchNode(nullptr) has just cleared both marks. A new sprite thus
    // enters a batch already dirty, and the first updateTransform there computes its corners.
    _recursiveDirty = true;
    setDirty(true);
    return true;
}

bool Sprite::initWithSpriteFrame(SpriteFrame* spriteFrame) {
    Texture2D* texture = spriteFrame != nullptr ? spriteFrame->getTexture() : nullptr;
    if (texture == nullptr) {
        return false;
    }
    // The frame's rectangle goes in unrotated and untrimmed at first. This call is needed for the
    // reset of the other state; setSpriteFrame then applies the rotation, offset and untrimmed
    // size.
    const bool initialised = initWithTexture(texture, spriteFrame->getRect());
    setSpriteFrame(spriteFrame);
    return initialised;
}

bool Sprite::initWithSpriteFrameName(const std::string& spriteFrameName) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName);
    return frame != nullptr && initWithSpriteFrame(frame);
}

bool Sprite::initWithFile(const std::string& filename) {
    Texture2D* texture = textureCache()->addImage(filename);
    // When the file cannot be loaded, the sprite is not initialised at all and false goes back to
    // the factory.
    return texture != nullptr && initWithTexture(texture, wholeTexture(texture));
}

bool Sprite::initWithFile(const std::string& filename, const Rect& rect) {
    Texture2D* texture = textureCache()->addImage(filename);
    return texture != nullptr && initWithTexture(texture, rect);
}

// Texture and region

Texture2D* Sprite::whiteTexture() {
    TextureCache* cache = textureCache();
    Texture2D* texture = cache->getTextureForKey(WHITE_TEXTURE_KEY);
    if (texture != nullptr) {
        return texture;
    }
    // 2 x 2 pixels of 4 bytes each make the 16 bytes.
    static const unsigned char kWhitePixels[16] = {
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    };
    auto* image = new (std::nothrow) Image();
    if (image == nullptr) {
        return nullptr;
    }
    if (image->initWithRawData(kWhitePixels, sizeof(kWhitePixels), 2, 2, 8, false)) {
        texture = cache->addImage(image, WHITE_TEXTURE_KEY);
    }
    // The image is needed only while the texture is made, so its reference is given back whether
    // or not the initialisation worked.
    image->release();
    return texture;
}

void Sprite::setTexture(Texture2D* texture) {
    if (texture == nullptr) {
        texture = whiteTexture();
    }
    // A batched sprite draws with the batch's texture.
    if (_batchNode != nullptr || texture == _texture) {
        return;
    }
    // The texture can still be null here if the white one could not be made; draw then tries
    // again. The sprite holds one reference to its texture, taken here and given back on
    // replacement or in the destructor.
    if (texture != nullptr) {
        texture->retain();
    }
    if (_texture != nullptr) {
        _texture->release();
    }
    _texture = texture;
    // This overwrites the blend function, so one chosen with setBlendFunc has to be set again
    // after a change of texture.
    updateBlendFunc();
}

void Sprite::setTexture(const std::string& filename) {
    Texture2D* texture = textureCache()->addImage(filename);
    if (texture == nullptr) {
        log("Sprite: cannot load the texture \"%s\"; the sprite keeps its texture", filename.c_str());
        return;
    }
    // The texture first, then the region: the texture coordinates are fractions of the size of the
    // texture installed at that moment.
    setTexture(texture);
    setTextureRect(wholeTexture(texture));
}

void Sprite::setTextureRect(const Rect& rect) { setTextureRect(rect, false, rect.size); }

void Sprite::setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize) {
    // The order matters: setTextureCoords reads the rotation flag, and the offset below reads both
    // the content size and the rectangle that setVertexRect stores.
    _rectRotated = rotated;
    setContentSize(untrimmedSize);
    setVertexRect(rect);
    setTextureCoords(rect);

    Vec2 relativeOffset = _unflippedOffsetPositionFromCenter;
    if (_flippedX) {
        relativeOffset.x = -relativeOffset.x;
    }
    if (_flippedY) {
        relativeOffset.y = -relativeOffset.y;
    }
    // Turns an offset between centres into the bottom-left corner of the trimmed region. For a 60
    // x 40 region in a 100 x 80 content with offset (5, -10), x is 5 + 20 = 25 and y is -10 + 20 =
    // 10. Flipped in x, the offset is -5 and x becomes 15, which is the margin that was on the
    // right before.
    _offsetPosition = Vec2(relativeOffset.x + (_contentSize.width - _rect.size.width) / 2,
                           relativeOffset.y + (_contentSize.height - _rect.size.height) / 2);

    if (_batchNode != nullptr) {
        // The quad is rebuilt in the batch's space by updateTransform.
        setDirty(true);
        return;
    }
    placeQuad(_quad, _offsetPosition, _rect.size);
}

void Sprite::setVertexRect(const Rect& rect) { _rect = rect; }

void Sprite::setTextureCoords(const Rect& rect) {
    const Rect r = rectInPixels(rect);

    // A batched sprite is drawn with the atlas's texture, so the fractions must be taken of that
    // texture's size.
    const Texture2D* texture = _batchNode != nullptr && _textureAtlas != nullptr ? _textureAtlas->getTexture()
                                                                                : _texture;
    // Without a texture there is no size to divide by, and the old coordinates stay.
    if (texture == nullptr) {
        return;
    }
    const auto width = static_cast<float>(texture->getPixelsWide());
    const auto height = static_cast<float>(texture->getPixelsHigh());

    if (_rectRotated) {
        // Stored turned clockwise: the region's width runs down the texture, so a flip in x
        // swaps the region's top and bottom and a flip in y its left and right.
        const TextureEdges edges =
            textureEdges(r.origin, r.size.height, r.size.width, width, height, _flippedY, _flippedX);
        // A rotated region of 30 x 40 at (10, 20) in a 100 x 200 texture covers 40 pixels across
        // and 30 down, at a content scale of 1. That gives left 0.1, right 0.5, top 0.1 and bottom
        // 0.25. The quad's bottom edge then runs down the texture's left side, from (0.1, 0.1) to
        // (0.1, 0.25).
        _quad.bl.texCoords = Tex2F(edges.left, edges.top);
        _quad.br.texCoords = Tex2F(edges.left, edges.bottom);
        _quad.tl.texCoords = Tex2F(edges.right, edges.top);
        _quad.tr.texCoords = Tex2F(edges.right, edges.bottom);
    } else {
        const TextureEdges edges =
            textureEdges(r.origin, r.size.width, r.size.height, width, height, _flippedX, _flippedY);
        // The quad's bottom corners take the larger v, because y grows upwards in node space while
        // the region's rows are counted downwards from its top.
        _quad.bl.texCoords = Tex2F(edges.left, edges.bottom);
        _quad.br.texCoords = Tex2F(edges.right, edges.bottom);
        _quad.tl.texCoords = Tex2F(edges.left, edges.top);
        _quad.tr.texCoords = Tex2F(edges.right, edges.top);
    }
}

void Sprite::setFlippedX(bool flippedX) {
    if (_flippedX != flippedX) {
        _flippedX = flippedX;
        // A flip changes more than the texture coordinates: the offset of a trimmed region is
        // mirrored too, so the whole region is set again. Passing _contentSize back keeps the
        // untrimmed size.
        setTextureRect(_rect, _rectRotated, _contentSize);
    }
}

void Sprite::setFlippedY(bool flippedY) {
    if (_flippedY != flippedY) {
        _flippedY = flippedY;
        setTextureRect(_rect, _rectRotated, _contentSize);
    }
}

// Sprite frames

void Sprite::setSpriteFrame(const std::string& spriteFrameName) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName);
    if (frame == nullptr) {
        log("Sprite: no sprite frame named \"%s\"; the sprite keeps its frame", spriteFrameName.c_str());
        return;
    }
    setSpriteFrame(frame);
}

void Sprite::setSpriteFrame(SpriteFrame* spriteFrame) {
    if (spriteFrame == nullptr) {
        log("Sprite: refused a null sprite frame; the sprite keeps its frame");
        return;
    }
    Texture2D* texture = spriteFrame->getTexture();
    if (texture == nullptr) {
        log("Sprite: the sprite frame's texture \"%s\" is missing; the sprite keeps its frame",
            spriteFrame->getTextureFilename().c_str());
        return;
    }
    // Stored before setTextureRect, which reads it to place the region. It is kept unflipped, so
    // that later flips can start from the frame's own value.
    _unflippedOffsetPositionFromCenter = spriteFrame->getOffset();
    // In a batch, setTexture keeps the old texture and only the region and offset below change.
    if (texture != _texture) {
        setTexture(texture);
    }
    _rectRotated = spriteFrame->isRotated();
    setTextureRect(spriteFrame->getRect(), _rectRotated, spriteFrame->getUntrimmedSize());
}

void Sprite::setDisplayFrameWithAnimationName(const std::string& animationName, std::ptrdiff_t frameIndex) {
    Animation* animation = AnimationCache::getInstance()->getAnimation(animationName);
    if (animation == nullptr) {
        log("Sprite: no animation named \"%s\"; the sprite keeps its frame", animationName.c_str());
        return;
    }
    const Vector<AnimationFrame*>& frames = animation->getFrames();
    // The index is signed, so a negative one has to be refused as well as one past the end.
    if (frameIndex < 0 || frameIndex >= frames.size()) {
        log("Sprite: the animation \"%s\" has no frame %td; the sprite keeps its frame", animationName.c_str(),
            frameIndex);
        return;
    }
    // An entry without a sprite frame is refused by setSpriteFrame, with its own log line.
    setSpriteFrame(frames.at(frameIndex)->getSpriteFrame());
}

bool Sprite::isFrameDisplayed(SpriteFrame* spriteFrame) const {
    if (spriteFrame == nullptr) {
        return false;
    }
    const Texture2D* texture = spriteFrame->getTexture();
    // Textures are compared by their GL name, not by pointer. Rotation and untrimmed size take no
    // part in the comparison.
    return texture != nullptr && _texture != nullptr && spriteFrame->getRect().equals(_rect) &&
           texture->getName() == _texture->getName() &&
           spriteFrame->getOffset().equals(_unflippedOffsetPositionFromCenter);
}

SpriteFrame* Sprite::getSpriteFrame() const {
    const float scale = Director::getInstance()->getContentScaleFactor();
    // The unflipped offset is passed on, because setTextureRect applies the flips itself when a
    // sprite is given this frame. The content size serves as the untrimmed size, since
    // setTextureRect stored it there.
    const Vec2 offsetInPixels(_unflippedOffsetPositionFromCenter.x * scale,
                              _unflippedOffsetPositionFromCenter.y * scale);
    return SpriteFrame::createWithTexture(_texture, rectInPixels(_rect), _rectRotated, offsetInPixels,
                                          _contentSize * scale);
}

// Blending and colour

void Sprite::updateBlendFunc() {
    // With premultiplied alpha the texture's colours are already scaled by their alpha, so the
    // sprite's opacity must scale the vertex colour as well. The blend function and the flag
    // therefore change together.
    if (_texture != nullptr && _texture->hasPremultipliedAlpha()) {
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
        setOpacityModifyRGB(true);
    } else {
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
        setOpacityModifyRGB(false);
    }
}

void Sprite::setOpacityModifyRGB(bool modify) {
    // Only a real change recomputes the vertex colours.
    if (_opacityModifyRGB != modify) {
        _opacityModifyRGB = modify;
        updateColor();
    }
}

void Sprite::updateColor() {
    Color4B color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    // The product is cut to a whole number, not rounded: a red of 100 at opacity 128 gives 100 *
    // 128 / 255 = 50.2, stored as 50. The alpha itself is left as it is.
    if (_opacityModifyRGB) {
        const float alpha = static_cast<float>(_displayedOpacity) / 255.0f;
        color.r = static_cast<GLubyte>(static_cast<float>(color.r) * alpha);
        color.g = static_cast<GLubyte>(static_cast<float>(color.g) * alpha);
        color.b = static_cast<GLubyte>(static_cast<float>(color.b) * alpha);
    }
    _quad.bl.colors = color;
    _quad.br.colors = color;
    _quad.tl.colors = color;
    _quad.tr.colors = color;

    if (_batchNode != nullptr) {
        // With a place in the atlas the quad is written at once. Otherwise the dirty mark makes
        // the next updateTransform in the batch write it, colour included. Outside a batch nothing
        // more is needed, as draw uses _quad itself.
        if (_atlasIndex != -1 && _textureAtlas != nullptr) {
            _textureAtlas->updateQuad(&_quad, _atlasIndex);
        } else {
            setDirty(true);
        }
    }
}

// Batch node

const Mat4& Sprite::getTransformToBatch() const {
    // On the batch itself the matrix to the batch is the node's own: no copy is kept.
    return _batchNode != nullptr && _parent == _batchNode ? getNodeToParentTransform() : _transformToBatch;
}

void Sprite::setBatchNode(SpriteBatchNode* spriteBatchNode) {
    _batchNode = spriteBatchNode;
    if (_batchNode != nullptr) {
        // A neutral start until updateTransform computes the product. The atlas index is not
        // assigned here; it is set separately through setAtlasIndex.
        _transformToBatch = Mat4::IDENTITY;
        _textureAtlas = _batchNode->getTextureAtlas();
        return;
    }
    // An index of -1 stands for no place in the atlas, which updateColor tests before it writes
    // there.
    _textureAtlas = nullptr;
    _atlasIndex = -1;
    _recursiveDirty = false;
    setDirty(false);
    // Back to a stand-alone quad in node space.
    placeQuad(_quad, _offsetPosition, _rect.size);
}

void Sprite::setDirtyRecursively(bool dirty) {
    _recursiveDirty = dirty;
    setDirty(dirty);
    // A child's corners are computed through its parent's matrix, so a change to this sprite makes
    // the quads of the whole subtree out of date. Children that are not sprites are passed over.
    for (Node* child : _children) {
        if (auto* sprite = dynamic_cast<Sprite*>(child)) {
            sprite->setDirtyRecursively(true);
        }
    }
}

void Sprite::setReorderChildDirtyRecursively() {
    // A set flag means the sprites above have been told already, which also ends the repeated
    // calls made by the loop below.
    if (_reorderChildDirty) {
        return;
    }
    _reorderChildDirty = true;
    // Up through the sprites of the batch; the batch node itself is no sprite.
    for (Node* node = _parent; node != nullptr; node = node->getParent()) {
        auto* sprite = dynamic_cast<Sprite*>(node);
        if (sprite == nullptr) {
            break;
        }
        sprite->setReorderChildDirtyRecursively();
    }
}

bool Sprite::acceptsChild(Node* child) const {
    // Outside a batch there is nothing to check, and a null child is left for the node's addChild
    // to deal with.
    if (_batchNode == nullptr || child == nullptr) {
        return true;
    }
    // This runs before the node's addChild, so a refused child leaves the tree unchanged.
    auto* sprite = dynamic_cast<Sprite*>(child);
    if (sprite == nullptr) {
        log("Sprite: a sprite in a batch takes only sprite children; the child is not added");
        return false;
    }
    // A child the batch has no quad for would never be drawn.
    return _batchNode->makeRoomFor(sprite);
}

void Sprite::adoptIntoBatch(Node* child, bool wasReorderDirty) {
    // The node may have refused the child (a null one, one with a parent already).
    if (_batchNode == nullptr || child == nullptr || child->getParent() != this) {
        return;
    }
    // The cast needs no test: acceptsChild has already let only sprites through to a batched
    // parent.
    _batchNode->appendChild(static_cast<Sprite*>(child));
    // If the flag was set before the child came, the sprites above carry it too and there is
    // nothing to pass on.
    if (!wasReorderDirty) {
        // The node's addChild has set this sprite's flag already; the sprites above it
        // must learn of it too.
        _reorderChildDirty = false;
        setReorderChildDirtyRecursively();
    }
}

void Sprite::addChild(Node* child, int localZOrder, int tag) {
    if (!acceptsChild(child)) {
        return;
    }
    // Read before the node's addChild, which sets the flag itself and would hide whether it was
    // set earlier.
    const bool wasReorderDirty = _reorderChildDirty;
    Node::addChild(child, localZOrder, tag);
    adoptIntoBatch(child, wasReorderDirty);
}

void Sprite::addChild(Node* child, int localZOrder, const std::string& name) {
    if (!acceptsChild(child)) {
        return;
    }
    const bool wasReorderDirty = _reorderChildDirty;
    Node::addChild(child, localZOrder, name);
    adoptIntoBatch(child, wasReorderDirty);
}

void Sprite::removeChild(Node* child, bool cleanup) {
    if (child == nullptr || child->getParent() != this) {
        return;
    }
    // The quads leave the atlas first, while the child is still attached to this sprite.
    if (_batchNode != nullptr) {
        if (auto* sprite = dynamic_cast<Sprite*>(child)) {
            _batchNode->removeSpriteFromAtlas(sprite);
        }
    }
    Node::removeChild(child, cleanup);
}

void Sprite::removeAllChildrenWithCleanup(bool cleanup) {
    // As in removeChild, the atlas is cleared of the children's quads before the node lets go of
    // them.
    if (_batchNode != nullptr) {
        for (Node* child : _children) {
            if (auto* sprite = dynamic_cast<Sprite*>(child)) {
                _batchNode->removeSpriteFromAtlas(sprite);
            }
        }
    }
    Node::removeAllChildrenWithCleanup(cleanup);
}

void Sprite::reorderChild(Node* child, int localZOrder) {
    if (child == nullptr) {
        return;
    }
    // Tested before the node's reorderChild runs, so the flag still tells whether an earlier
    // change has marked the sprites above.
    if (_batchNode != nullptr && !_reorderChildDirty) {
        setReorderChildDirtyRecursively();
        _batchNode->reorderBatch(true);
    }
    Node::reorderChild(child, localZOrder);
}

void Sprite::sortAllChildren() {
    if (!_reorderChildDirty) {
        return;
    }
    // Stable: a batch gives the sprites it has sorted order of arrival 0, and siblings of
    // equal z must keep the order they were drawn in.
    std::stable_sort(_children.begin(), _children.end(), nodeComparisonLess);
    // An unmarked child returns at once, so a change deep in the tree is reached only if each
    // sprite above it is marked. That is why setReorderChildDirtyRecursively climbs to the top.
    if (_batchNode != nullptr) {
        for (Node* child : _children) {
            child->sortAllChildren();
        }
    }
    _reorderChildDirty = false;
}

void Sprite::updateTransform() {
    if (_batchNode != nullptr && isDirty()) {
        // A child of the batch itself has no sprite above it: the common case asks no RTTI.
        auto* parentSprite = _parent == _batchNode ? nullptr : dynamic_cast<Sprite*>(_parent);
        // The parent's flag must be current here, so a parent has to be updated before its
        // children. It carries the hiding down through the levels, since a child of a hidden
        // sprite may itself be visible.
        if (!_visible || (parentSprite != nullptr && parentSprite->_shouldBeHidden)) {
            // With all four corners on one point the quad covers no area, so nothing shows
            // although it keeps its place in the atlas.
            _quad.bl.vertices = Vec3(0, 0, 0);
            _quad.br.vertices = Vec3(0, 0, 0);
            _quad.tl.vertices = Vec3(0, 0, 0);
            _quad.tr.vertices = Vec3(0, 0, 0);
            _shouldBeHidden = true;
        } else {
            _shouldBeHidden = false;
            // On the batch itself the matrix to the batch is the node's own: no copy is kept.
            const Mat4* toBatch = &getNodeToParentTransform();
            // The parent's matrix already includes the sprites above it, so one multiplication is
            // enough at each level.
            if (parentSprite != nullptr) {
                Mat4::multiply(parentSprite->getTransformToBatch(), *toBatch, &_transformToBatch);
                toBatch = &_transformToBatch;
            }
            // The 2D part of the matrix is enough for a quad in the plane.
            const float* m = toBatch->m;
            const float x1 = _offsetPosition.x;
            const float y1 = _offsetPosition.y;
            const float x2 = x1 + _rect.size.width;
            const float y2 = y1 + _rect.size.height;
            // The depth is this sprite's own _positionZ; it is not taken through the matrix.
            const float z = _positionZ;
            // With m[0] = m[5] = 2, m[1] = m[4] = 0 and a translation (m[12], m[13]) of (100, 50),
            // a 10 x 20 region at offset (5, 0) gets its bottom-left corner at (110, 50) and its
            // top-right one at (130, 90).
            const auto corner = [m, z](float px, float py) {
                return Vec3(m[12] + px * m[0] + py * m[4], m[13] + px * m[1] + py * m[5], z);
            };
            _quad.bl.vertices = corner(x1, y1);
            _quad.br.vertices = corner(x2, y1);
            _quad.tl.vertices = corner(x1, y2);
            _quad.tr.vertices = corner(x2, y2);
        }
        if (_textureAtlas != nullptr) {
            _textureAtlas->updateQuad(&_quad, _atlasIndex);
        }
        // Cleared so that the next setter marks the subtree again; while _recursiveDirty is set,
        // markDirtyRecursively returns at once.
        _recursiveDirty = false;
        setDirty(false);
    }
    // Asked even when this sprite was clean, since a child can be dirty on its own. It comes last
    // because the children read this sprite's matrix and hidden flag.
    if (!_children.empty()) {
        Node::updateTransform();
    }
}

// Drawing

void Sprite::draw(Renderer* renderer, const Mat4& transform, std::uint32_t flags) {
    // In frames without a transform change, the last answer in _insideBounds is used again.
    if ((flags & FLAGS_TRANSFORM_DIRTY) != 0) {
        _insideBounds = renderer->checkVisibility(transform, _contentSize);
    }
    if (!_insideBounds) {
        return;
    }
    if (_texture == nullptr) [[unlikely]] {
        // Made before any GL context, the sprite could not have even the white texture.
        setTexture(static_cast<Texture2D*>(nullptr));
        // Still no texture, so nothing is queued and a later draw tries again. When the white
        // texture does arrive, texture coordinates that were never computed make no difference, as
        // it has one colour throughout.
        if (_texture == nullptr) {
            return;
        }
    }
    _quadCommand.init(_globalZOrder, _texture->getName(), getGLProgramState(), _blendFunc, &_quad, 1, transform);
    renderer->addCommand(&_quadCommand);
}

// Geometry: each change marks the batch quad for an update

void Sprite::setScaleX(float scaleX) {
    // The node stores the value first; the mark then matters to updateTransform in a batch. A
    // stand-alone sprite's quad stays valid in node space, because draw passes the transform along
    // with it.
    Node::setScaleX(scaleX);
    markDirtyRecursively();
}

void Sprite::setScaleY(float scaleY) {
    Node::setScaleY(scaleY);
    markDirtyRecursively();
}

void Sprite::setScale(float scale) {
    Node::setScale(scale);
    markDirtyRecursively();
}

void Sprite::setScale(float scaleX, float scaleY) {
    Node::setScale(scaleX, scaleY);
    markDirtyRecursively();
}

void Sprite::setPosition(const Vec2& position) {
    Node::setPosition(position);
    markDirtyRecursively();
}

void Sprite::setPosition(float x, float y) {
    // Through the table, as the node does it; the override above marks the quad.
    setPosition(Vec2(x, y));
}

void Sprite::setPositionZ(float positionZ) {
    // The z value goes straight into the corners of a batched quad, so it needs the mark just as a
    // move in the plane does.
    Node::setPositionZ(positionZ);
    markDirtyRecursively();
}

void Sprite::setSkewX(float skewX) {
    Node::setSkewX(skewX);
    markDirtyRecursively();
}

void Sprite::setSkewY(float skewY) {
    Node::setSkewY(skewY);
    markDirtyRecursively();
}

void Sprite::setAnchorPoint(const Vec2& anchorPoint) {
    // Also called by initWithTexture, which sets the marks to their starting values afterwards.
    Node::setAnchorPoint(anchorPoint);
    markDirtyRecursively();
}

void Sprite::setVisible(bool visible) {
    // The mark has to reach the children too: when this sprite is hidden or shown, updateTransform
    // must collapse or rebuild their quads along with its own.
    Node::setVisible(visible);
    markDirtyRecursively();
}

void Sprite::setRotation(float rotation) {
    Node::setRotation(rotation);
    markDirtyRecursively();
}

void Sprite::setRotationSkewX(float rotationX) {
    Node::setRotationSkewX(rotationX);
    markDirtyRecursively();
}

void Sprite::setRotationSkewY(float rotationY) {
    Node::setRotationSkewY(rotationY);
    markDirtyRecursively();
}

}  // namespace kumo
