/*
 * Draws one texture region as a three by three grid of sprites. The initialisers lead to
 * initWithBatchNode, which hands a non-null batch node to updateWithBatchNode; the inset setters
 * and setSpriteFrame use that same rebuild. The parts become children of this node, not of the
 * batch node, which supplies the texture. A size change just marks the layout dirty, and visit
 * then runs updatePositions before the children are visited. The node holds its own references to
 * the batch node and the parts, on top of those they have as children.
 */
#include "kumo/extension/Scale9Sprite.h"

#include "kumo/foundation/AffineTransform.h"
#include "kumo/foundation/Log.h"
#include "kumo/graphics/Texture2D.h"
#include "kumo/scene/sprites/Sprite.h"
#include "kumo/scene/sprites/SpriteBatchNode.h"
#include "kumo/scene/sprites/SpriteFrame.h"
#include "kumo/scene/sprites/SpriteFrameCache.h"

#include <algorithm>
#include <new>

namespace kumo::extension {

namespace {

constexpr std::ptrdiff_t kBatchCapacity = 9;

/// The cap insets cut to the region: a centre part reaching past the region would give
/// parts with negative sizes.
Rect clampedInsets(const Rect& insets, float width, float height) {
    // The origin is cut first and the size then to what is left, which also keeps the upper bounds
    // from going negative. In a region 100 wide, a centre at 80 with width 50 becomes 80 with
    // width 20, leaving a right column of width 0.
    const float left = std::clamp(insets.origin.x, 0.0f, width);
    const float top = std::clamp(insets.origin.y, 0.0f, height);
    return Rect(left, top, std::clamp(insets.size.width, 0.0f, width - left),
                std::clamp(insets.size.height, 0.0f, height - top));
}

/// size / part, or 1 for a part with no length (it has nothing to stretch).
float scaleFor(float size, float part) { return part > 0.0f ? size / part : 1.0f; }

}  // namespace

Scale9Sprite::Scale9Sprite() = default;

Scale9Sprite::~Scale9Sprite() {
    releaseParts();
    if (_scale9Image != nullptr) {
        _scale9Image->release();
    }
}

Scale9Sprite* Scale9Sprite::create() {
    auto* sprite = new (std::nothrow) Scale9Sprite();
    if (sprite != nullptr && sprite->init()) {
        sprite->autorelease();
        return sprite;
    }
    delete sprite;
    return nullptr;
}

// With no batch node no parts are built; this just sets the cascade flags and the anchor.
bool Scale9Sprite::init() { return initWithBatchNode(nullptr, Rect::ZERO, Rect::ZERO); }

// The result of the rebuild is not passed on: the call returns true even when no parts were made,
// and the node then draws nothing of its own.
bool Scale9Sprite::initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, bool rotated,
                                     const Rect& capInsets) {
    if (batchNode != nullptr) {
        updateWithBatchNode(batchNode, rect, rotated, capInsets);
    }
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    _positionsAreDirty = true;
    return true;
}

bool Scale9Sprite::initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, const Rect& capInsets) {
    return initWithBatchNode(batchNode, rect, false, capInsets);
}

bool Scale9Sprite::initWithFile(const std::string& file, const Rect& rect, const Rect& capInsets) {
    SpriteBatchNode* batchNode = SpriteBatchNode::create(file, kBatchCapacity);
    if (batchNode == nullptr) {
        log("Scale9Sprite: cannot load \"%s\"; nothing is drawn", file.c_str());
    }
    return initWithBatchNode(batchNode, rect, capInsets);
}

// The Rect after the file name is the region. In the overload that takes the Rect first it is the
// cap insets, so swapping the arguments compiles but means something else.
bool Scale9Sprite::initWithFile(const std::string& file, const Rect& rect) {
    return initWithFile(file, rect, Rect::ZERO);
}

bool Scale9Sprite::initWithFile(const Rect& capInsets, const std::string& file) {
    return initWithFile(file, Rect::ZERO, capInsets);
}

// A zero region stands for the whole texture and zero insets for the middle third;
// updateWithBatchNode resolves both.
bool Scale9Sprite::initWithFile(const std::string& file) { return initWithFile(file, Rect::ZERO, Rect::ZERO); }

bool Scale9Sprite::initWithSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets) {
    if (spriteFrame == nullptr) {
        log("Scale9Sprite: a null sprite frame; nothing is drawn");
        return initWithBatchNode(nullptr, Rect::ZERO, capInsets);
    }
    SpriteBatchNode* batchNode = SpriteBatchNode::createWithTexture(spriteFrame->getTexture(), kBatchCapacity);
    return initWithBatchNode(batchNode, spriteFrame->getRect(), spriteFrame->isRotated(), capInsets);
}

bool Scale9Sprite::initWithSpriteFrame(SpriteFrame* spriteFrame) { return initWithSpriteFrame(spriteFrame, Rect::ZERO); }

// A missing name returns before initWithBatchNode, so the node stays as it was, whereas a null
// frame given to initWithSpriteFrame still sets the flags and the anchor and returns true.
bool Scale9Sprite::initWithSpriteFrameName(const std::string& spriteFrameName, const Rect& capInsets) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName);
    if (frame == nullptr) {
        log("Scale9Sprite: no sprite frame named \"%s\"", spriteFrameName.c_str());
        return false;
    }
    return initWithSpriteFrame(frame, capInsets);
}

bool Scale9Sprite::initWithSpriteFrameName(const std::string& spriteFrameName) {
    return initWithSpriteFrameName(spriteFrameName, Rect::ZERO);
}

// Goes through the members' addresses so that each one is nulled after its release.
// updatePositions takes null parts as nothing to lay out, and a second call finds nothing to
// release.
void Scale9Sprite::releaseParts() {
    for (Sprite** part : {&_topLeft, &_top, &_topRight, &_left, &_centre, &_right, &_bottomLeft, &_bottom, &_bottomRight}) {
        if (*part != nullptr) {
            (*part)->release();
            *part = nullptr;
        }
    }
}

// Removes all children, including any a caller added, so such nodes must be added again after a
// rebuild. The content size ends up as the region's; callers that want to keep theirs have to
// restore it, as setCapInsets does.
bool Scale9Sprite::updateWithBatchNode(SpriteBatchNode* batchNode, const Rect& originalRect, bool rotated,
                                       const Rect& capInsets) {
    removeAllChildrenWithCleanup(true);
    releaseParts();
    // setCapInsets passes in the batch node already held. It has just been removed as a child, so
    // this object's own reference is what keeps it alive, and the swap is skipped. For a different
    // node, the new one is retained before the old one is released.
    if (batchNode != _scale9Image) {
        if (batchNode != nullptr) {
            batchNode->retain();
        }
        if (_scale9Image != nullptr) {
            _scale9Image->release();
        }
        _scale9Image = batchNode;
    }
    // By now the old parts are gone, but the region, insets and sizes keep their earlier values.
    if (_scale9Image == nullptr) {
        return false;
    }
    _scale9Image->removeAllChildrenWithCleanup(true);
    _capInsets = capInsets;
    _spriteFrameRotated = rotated;

    Texture2D* texture = _scale9Image->getTexture();
    Rect rect = originalRect;
    if (rect.equals(Rect::ZERO) && texture != nullptr) {
        const Size textureSize = texture->getContentSize();
        rect = Rect(0.0f, 0.0f, textureSize.width, textureSize.height);
    }
    // Stored after a zero rect has been resolved, so later inset changes cut the same region and
    // can compute sizes from it.
    _spriteRect = rect;
    _originalSize = rect.size;
    _preferredSize = _originalSize;
    const float W = rect.size.width;
    const float H = rect.size.height;
    // The caller's insets stay untouched in _capInsets; the cut ones used for the parts go to
    // _capInsetsInternal. For a 90 by 60 region, zero insets give (30, 20, 30, 20).
    _capInsetsInternal = capInsets.equals(Rect::ZERO) ? Rect(W / 3.0f, H / 3.0f, W / 3.0f, H / 3.0f)
                                                      : clampedInsets(capInsets, W, H);

    // These four values fix the grid, and the last column and row take the remainder. A 100 by 60
    // region with insets (20, 10, 50, 30) gives columns of 20, 50 and 30 and rows of 10, 30 and
    // 20.
    const float l = _capInsetsInternal.origin.x;
    const float t = _capInsetsInternal.origin.y;
    const float w = _capInsetsInternal.size.width;
    const float h = _capInsetsInternal.size.height;
    // The regions in the rect's own space: origin at its top-left corner, y downwards.
    const std::array<Rect, 9> regions = {
        Rect(0, 0, l, t),          Rect(l, 0, w, t),          Rect(l + w, 0, W - (l + w), t),
        Rect(0, t, l, h),          Rect(l, t, w, h),          Rect(l + w, t, W - (l + w), h),
        Rect(0, t + h, l, H - (t + h)), Rect(l, t + h, w, H - (t + h)), Rect(l + w, t + h, W - (l + w), H - (t + h)),
    };
    std::array<Sprite*, 9> parts{};
    if (!rotated) {
        for (std::size_t i = 0; i < regions.size(); ++i) {
            Rect region = regions[i];
            region.origin.x += rect.origin.x;
            region.origin.y += rect.origin.y;
            parts[i] = Sprite::createWithTexture(texture, region, false);
        }
    } else {
        // The sheet stores the region turned a quarter: map each part into it.
        AffineTransform transform{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
        // The rotation applies to a point first and the shift second, so (x, y) lands at (origin.x
        // + height - y, origin.y + x). For a 60 by 40 region stored at (100, 200), a 20 by 10
        // top-left part covers x 130 to 140 and y 200 to 220.
        transform = AffineTransformTranslate(transform, rect.origin.x + rect.size.height, rect.origin.y);
        transform = AffineTransformRotate(transform, 1.57079633f);
        for (std::size_t i = 0; i < regions.size(); ++i) {
            const Rect box = RectApplyAffineTransform(regions[i], transform);
            // The position comes from the turned box but the size from the unturned region,
            // because the turned box has width and height swapped; the true flag tells the sprite
            // that its pixels are rotated.
            parts[i] = Sprite::createWithTexture(
                texture, Rect(box.origin.x, box.origin.y, regions[i].size.width, regions[i].size.height), true);
        }
    }
    for (Sprite* part : parts) {
        if (part == nullptr) {
            log("Scale9Sprite: a part could not be made; nothing is drawn");
            return false;
        }
        part->retain();
    }
    // The indices follow the regions table, row by row from the top and left to right, so the two
    // orders have to change together.
    _topLeft = parts[0];
    _top = parts[1];
    _topRight = parts[2];
    _left = parts[3];
    _centre = parts[4];
    _right = parts[5];
    _bottomLeft = parts[6];
    _bottom = parts[7];
    _bottomRight = parts[8];

    // The colour and opacity the node holds reach the new parts through the cascade.
    addChild(_centre, 0);
    // The z orders put edges above the centre and corners above both wherever parts overlap.
    for (Sprite* edge : {_top, _bottom, _left, _right}) {
        addChild(edge, 1);
    }
    for (Sprite* corner : {_topLeft, _topRight, _bottomLeft, _bottomRight}) {
        addChild(corner, 2);
    }
    // Runs the override below, which marks the layout dirty, so the new parts get their places at
    // the next visit.
    setContentSize(rect.size);
    addChild(_scale9Image);
    _spritesGenerated = true;
    return true;
}

void Scale9Sprite::setSpriteFrame(SpriteFrame* spriteFrame) {
    if (spriteFrame == nullptr) {
        log("Scale9Sprite: refused a null sprite frame");
        return;
    }
    SpriteBatchNode* batchNode = SpriteBatchNode::createWithTexture(spriteFrame->getTexture(), kBatchCapacity);
    updateWithBatchNode(batchNode, spriteFrame->getRect(), spriteFrame->isRotated(), Rect::ZERO);
    // Cleared directly, since each setter would trigger another rebuild. Left as they were, the
    // old frame's insets would come back with the next inset change.
    _insetLeft = 0.0f;
    _insetTop = 0.0f;
    _insetRight = 0.0f;
    _insetBottom = 0.0f;
}

// Sets both sizes together; calling setContentSize alone leaves the preferred size as it was.
void Scale9Sprite::setPreferredSize(const Size& size) {
    setContentSize(size);
    _preferredSize = size;
}

void Scale9Sprite::setCapInsets(const Rect& capInsets) {
    // Copied before the rebuild, which overwrites the content size with the region's.
    const Size size = _contentSize;
    updateWithBatchNode(_scale9Image, _spriteRect, _spriteFrameRotated, capInsets);
    setContentSize(size);
}

// Turns distances from the four sides into a centre rectangle: in a 100 by 60 region, left 20, top
// 10, right 30 and bottom 20 give (20, 10, 50, 30). Four zeros mean the middle third, not a centre
// filling the region. The result replaces insets given to setCapInsets, which does not update
// these four fields.
void Scale9Sprite::updateCapInset() {
    if (_insetLeft == 0.0f && _insetTop == 0.0f && _insetRight == 0.0f && _insetBottom == 0.0f) {
        setCapInsets(Rect::ZERO);
    } else {
        setCapInsets(Rect(_insetLeft, _insetTop, _spriteRect.size.width - _insetLeft - _insetRight,
                          _spriteRect.size.height - _insetTop - _insetBottom));
    }
}

// Like the other three inset setters, this rebuilds all the parts at once, so setting four insets
// costs four rebuilds.
void Scale9Sprite::setInsetLeft(float inset) {
    _insetLeft = inset;
    updateCapInset();
}

void Scale9Sprite::setInsetTop(float inset) {
    _insetTop = inset;
    updateCapInset();
}

void Scale9Sprite::setInsetRight(float inset) {
    _insetRight = inset;
    updateCapInset();
}

void Scale9Sprite::setInsetBottom(float inset) {
    _insetBottom = inset;
    updateCapInset();
}

// Layout waits for visit, so several size changes between two visits cost one pass.
void Scale9Sprite::setContentSize(const Size& size) {
    Node::setContentSize(size);
    _positionsAreDirty = true;
}

void Scale9Sprite::setOpacityModifyRGB(bool modify) {
    // Only remembered: each part keeps the setting of its own texture, or a premultiplied
    // part would add its colour at full strength whatever the opacity.
    _opacityModifyRGB = modify;
}

void Scale9Sprite::visit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags) {
    if (_positionsAreDirty) {
        updatePositions();
        _positionsAreDirty = false;
    }
    Node::visit(renderer, parentTransform, parentFlags);
}

void Scale9Sprite::updatePositions() {
    // The edges need no check of their own, as they are set and cleared together with these parts.
    if (_topLeft == nullptr || _topRight == nullptr || _bottomRight == nullptr || _bottomLeft == nullptr ||
        _centre == nullptr) {
        return;
    }
    const Size& size = _contentSize;
    const Size& centre = _centre->getContentSize();
    const float sizableWidth = size.width - _topLeft->getContentSize().width - _topRight->getContentSize().width;
    const float sizableHeight = size.height - _topLeft->getContentSize().height - _bottomRight->getContentSize().height;
    const float horizontalScale = scaleFor(sizableWidth, centre.width);
    const float verticalScale = scaleFor(sizableHeight, centre.height);
    _centre->setScaleX(horizontalScale);
    _centre->setScaleY(verticalScale);

    // A centre with no length leaves the gap to the stretched edges' neighbours.
    const float rescaledWidth = centre.width > 0.0f ? centre.width * horizontalScale : sizableWidth;
    // For a centre with no height the scale is 1 and the product would be 0, dropping the top row
    // onto the bottom one; the remaining height keeps it at the node's upper edge.
    const float rescaledHeight = centre.height > 0.0f ? centre.height * verticalScale : sizableHeight;
    const float leftWidth = _bottomLeft->getContentSize().width;
    const float bottomHeight = _bottomLeft->getContentSize().height;

    // With the anchor at the lower left, each position below is a part's lower-left corner and
    // scaling grows it right and up from there. Unlike the texture regions, node space has y
    // upwards, so the bottom row sits at 0.
    for (Sprite* part : {_bottomLeft, _bottomRight, _topLeft, _topRight, _left, _right, _top, _bottom, _centre}) {
        part->setAnchorPoint(Vec2::ZERO);
    }
    _bottomLeft->setPosition(Vec2(0.0f, 0.0f));
    _bottomRight->setPosition(Vec2(leftWidth + rescaledWidth, 0.0f));
    _topLeft->setPosition(Vec2(0.0f, bottomHeight + rescaledHeight));
    _topRight->setPosition(Vec2(leftWidth + rescaledWidth, bottomHeight + rescaledHeight));
    _left->setPosition(Vec2(0.0f, bottomHeight));
    // Side edges stretch in height alone and the top and bottom edges in width alone, which keeps
    // the frame's thickness.
    _left->setScaleY(verticalScale);
    _right->setPosition(Vec2(leftWidth + rescaledWidth, bottomHeight));
    _right->setScaleY(verticalScale);
    _bottom->setPosition(Vec2(leftWidth, 0.0f));
    _bottom->setScaleX(horizontalScale);
    _top->setPosition(Vec2(leftWidth, bottomHeight + rescaledHeight));
    _top->setScaleX(horizontalScale);
    _centre->setPosition(Vec2(leftWidth, bottomHeight));
}

}  // namespace kumo::extension
