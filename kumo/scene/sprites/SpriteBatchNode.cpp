/*
 * Draws a subtree of sprites with one batch command by keeping a quad for each in a shared texture
 * atlas. Three things have to stay in step: the children of the node, the list _descendants and
 * the quads of _textureAtlas, where list position, atlas index and quad position normally agree.
 * Adding checks type and room, lets Node take the child and then appends quads; removal takes the
 * quads out before Node drops the child. A change of order just marks the batch dirty, and visit
 * then sorts, moving quads by swaps, before draw updates the children and queues the command.
 */
#include "kumo/scene/sprites/SpriteBatchNode.h"

#include "kumo/foundation/Director.h"
#include "kumo/foundation/Log.h"
#include "kumo/graphics/GLProgramState.h"
#include "kumo/graphics/Renderer.h"
#include "kumo/graphics/Texture2D.h"
#include "kumo/graphics/TextureAtlas.h"
#include "kumo/graphics/TextureCache.h"
#include "kumo/scene/sprites/Sprite.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <utility>

namespace kumo {

namespace {

// Shared ending of the create functions: the node is handed out autoreleased, so a caller that
// wants to keep it must retain it. A failed allocation arrives here as null and a failed
// initialiser as a half-built node; delete copes with both, because _textureAtlas starts as null
// and the destructor checks it.
template <typename Init>
SpriteBatchNode* makeBatchNode(SpriteBatchNode* batchNode, Init&& initialise) {
    if (batchNode != nullptr && initialise(batchNode)) {
        batchNode->autorelease();
        return batchNode;
    }
    delete batchNode;
    return nullptr;
}

}  // namespace

SpriteBatchNode* SpriteBatchNode::createWithTexture(Texture2D* texture, ssize_t capacity) {
    return makeBatchNode(new (std::nothrow) SpriteBatchNode(),
                         [&](SpriteBatchNode* b) { return b->initWithTexture(texture, capacity); });
}

SpriteBatchNode* SpriteBatchNode::create(const std::string& fileImage, ssize_t capacity) {
    return makeBatchNode(new (std::nothrow) SpriteBatchNode(),
                         [&](SpriteBatchNode* b) { return b->initWithFile(fileImage, capacity); });
}

SpriteBatchNode::SpriteBatchNode() = default;

// Node's destructor runs after this body, so the sprites are detached before the base class lets
// go of its children, and before the atlas is released.
SpriteBatchNode::~SpriteBatchNode() {
    // A sprite that someone else still holds must not keep writing into a freed atlas.
    const std::vector<Sprite*> descendants = std::move(_descendants);
    for (Sprite* sprite : descendants) {
        if (sprite->getBatchNode() == this) {
            sprite->setBatchNode(nullptr);
        }
    }
    if (_textureAtlas != nullptr) {
        _textureAtlas->release();
        _textureAtlas = nullptr;
    }
}

std::string SpriteBatchNode::getDescription() const {
    char text[64];
    std::snprintf(text, sizeof text, "<SpriteBatchNode | tag = %d>", _tag);
    return text;
}

// Initialisation

bool SpriteBatchNode::init() {
    auto* texture = new (std::nothrow) Texture2D();
    if (texture == nullptr) {
        return false;
    }
    // The autorelease pool holds the creating reference, so the texture needs no release here,
    // whichever way initWithTexture ends.
    texture->autorelease();
    return initWithTexture(texture, 0);
}

bool SpriteBatchNode::initWithFile(const std::string& fileImage, ssize_t capacity) {
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(fileImage);
    if (texture == nullptr) {
        log("SpriteBatchNode: cannot load the texture \"%s\"", fileImage.c_str());
        return false;
    }
    return initWithTexture(texture, capacity);
}

bool SpriteBatchNode::initWithTexture(Texture2D* texture, ssize_t capacity) {
    if (capacity == 0) {
        capacity = DEFAULT_CAPACITY;
    }
    // A null texture counts as not premultiplied. The choice is made afresh here, so a blend
    // function set before initialisation is lost.
    _blendFunc = texture != nullptr && texture->hasPremultipliedAlpha() ? BlendFunc::ALPHA_PREMULTIPLIED
                                                                        : BlendFunc::ALPHA_NON_PREMULTIPLIED;
    // The new atlas is fully set up before the old one is released; when that fails, the node
    // keeps the atlas it had.
    auto* atlas = new (std::nothrow) TextureAtlas();
    if (atlas == nullptr) {
        return false;
    }
    if (!atlas->initWithTexture(texture, capacity)) {
        atlas->release();
        return false;
    }
    if (_textureAtlas != nullptr) {
        _textureAtlas->release();
    }
    _textureAtlas = atlas;
    updateBlendFunc();

    // Reserved after the atlas has accepted the capacity, so a value it rejects never reaches the
    // containers.
    _children.reserve(capacity);
    _descendants.reserve(static_cast<std::size_t>(capacity));

    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName("ShaderPositionTextureColor"));
    return true;
}

// Texture and blending

Texture2D* SpriteBatchNode::getTexture() const {
    return _textureAtlas != nullptr ? _textureAtlas->getTexture() : nullptr;
}

void SpriteBatchNode::setTexture(Texture2D* texture) {
    if (_textureAtlas == nullptr) {
        return;
    }
    // The atlas must have the new texture first, since updateBlendFunc reads it back through
    // getTexture. A caller who wants a custom blend function sets it after the texture, because
    // this step may replace it.
    _textureAtlas->setTexture(texture);
    updateBlendFunc();
}

void SpriteBatchNode::updateBlendFunc() {
    const Texture2D* texture = getTexture();
    if (texture == nullptr || !texture->hasPremultipliedAlpha()) {
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    }
}

// Tree

bool SpriteBatchNode::acceptsChild(Node* child) {
    // Runs before Node::addChild, so a child of the wrong type or one without room leaves the tree
    // as it was. A true result for a real child also proves that it is a Sprite, which the
    // static_cast in both addChild overloads relies on.
    if (child == nullptr) {
        return true;  // the node refuses it
    }
    auto* sprite = dynamic_cast<Sprite*>(child);
    if (sprite == nullptr) {
        log("SpriteBatchNode: only sprites can be drawn by a batch; the child is not added");
        return false;
    }
    return makeRoomFor(sprite);
}

void SpriteBatchNode::addChild(Node* child, int localZOrder, int tag) {
    if (!acceptsChild(child)) {
        return;
    }
    Node::addChild(child, localZOrder, tag);
    // The node may have refused it (a null child, one with a parent already).
    if (child != nullptr && child->getParent() == this) {
        appendChild(static_cast<Sprite*>(child));
    }
}

void SpriteBatchNode::addChild(Node* child, int localZOrder, const std::string& name) {
    if (!acceptsChild(child)) {
        return;
    }
    Node::addChild(child, localZOrder, name);
    if (child != nullptr && child->getParent() == this) {
        appendChild(static_cast<Sprite*>(child));
    }
}

void SpriteBatchNode::reorderChild(Node* child, int localZOrder) {
    if (child == nullptr) {
        return;
    }
    if (localZOrder == child->getLocalZOrder()) {
        // setLocalZOrder stores the new z before it asks the parent to reorder, so an equal
        // value may still be a change: re-sort without a new order of arrival.
        _reorderChildDirty = true;
        return;
    }
    Node::reorderChild(child, localZOrder);
}

void SpriteBatchNode::removeChild(Node* child, bool cleanup) {
    // A node of another parent must not take quads out of this atlas.
    if (child == nullptr || child->getParent() != this) {
        return;
    }
    // The quads go first, while the child is still known to be one of this node's children;
    // Node::removeChild may drop a reference that kept it alive.
    if (auto* sprite = dynamic_cast<Sprite*>(child)) {
        removeSpriteFromAtlas(sprite);
    }
    Node::removeChild(child, cleanup);
}

void SpriteBatchNode::removeAllChildrenWithCleanup(bool cleanup) {
    // Works on a copy, so the loop stays valid even if a sprite's reaction to losing its batch
    // were to change _descendants. The atlas and the list are then emptied in one go instead of
    // quad by quad.
    const std::vector<Sprite*> descendants = _descendants;
    for (Sprite* sprite : descendants) {
        sprite->setBatchNode(nullptr);
    }
    Node::removeAllChildrenWithCleanup(cleanup);
    _descendants.clear();
    if (_textureAtlas != nullptr) {
        _textureAtlas->removeAllQuads();
    }
}

// Sorting

void SpriteBatchNode::sortAllChildren() {
    if (!_reorderChildDirty) {
        return;
    }
    // Stable: sorted sprites share order of arrival 0, and siblings of equal z must keep
    // the order they were drawn in.
    std::stable_sort(_children.begin(), _children.end(), nodeComparisonLess);
    // Two passes are needed: updateAtlasIndex walks each sprite's children in their stored order,
    // so all the subtrees must be sorted before the first index is given out.
    if (!_children.empty()) {
        for (Node* child : _children) {
            child->sortAllChildren();
        }
        // One counter runs through the whole recursion, so a sprite's subtree ends up as a
        // contiguous run of quads.
        ssize_t index = 0;
        for (Node* child : _children) {
            if (auto* sprite = dynamic_cast<Sprite*>(child)) {
                updateAtlasIndex(sprite, &index);
            }
        }
    }
    _reorderChildDirty = false;
}

// Puts the sprite at the counter's position and sends whoever was there to the sprite's old one.
// With descendants A, B, C and drawing order C, A, B, C swaps with A, giving C, B, A; then A, now
// at 2, swaps with B, giving C, A, B; B is already at 2 and needs no swap.
void SpriteBatchNode::assignAtlasIndex(Sprite* sprite, ssize_t* currentIndex) {
    const ssize_t oldIndex = sprite->getAtlasIndex();
    sprite->setAtlasIndex(static_cast<std::int32_t>(*currentIndex));
    sprite->setOrderOfArrival(0);
    if (oldIndex != *currentIndex) {
        swap(oldIndex, *currentIndex);
    }
    ++*currentIndex;
}

// Walks the subtree in drawing order and expects the children to be sorted by z. For a sprite with
// children A at z -1 and B at z 0 and a counter at 4, A gets 4, the sprite 5 and B 6. A sprite
// with a negative index is skipped with its whole subtree, and the counter stays where it is.
void SpriteBatchNode::updateAtlasIndex(Sprite* sprite, ssize_t* currentIndex) {
    if (sprite->getAtlasIndex() < 0) {
        return;  // a sprite that a full atlas could not take owns no quad
    }
    const Vector<Node*>& children = sprite->getChildren();
    if (children.empty()) {
        assignAtlasIndex(sprite, currentIndex);
        return;
    }
    bool assigned = false;
    // Children with negative z come before their parent, the others after it.
    for (Node* child : children) {
        if (!assigned && child->getLocalZOrder() >= 0) {
            assignAtlasIndex(sprite, currentIndex);
            assigned = true;
        }
        if (auto* childSprite = dynamic_cast<Sprite*>(child)) {
            updateAtlasIndex(childSprite, currentIndex);
        }
    }
    // With nothing but negative z among the children, the loop found no place for the parent, so
    // it comes last.
    if (!assigned) {
        assignAtlasIndex(sprite, currentIndex);
    }
}

void SpriteBatchNode::swap(ssize_t oldIndex, ssize_t newIndex) {
    const auto count = static_cast<ssize_t>(_descendants.size());
    // An index can lie outside the list, for instance one taken from z by addSpriteWithoutQuad;
    // nothing is exchanged then.
    if (oldIndex < 0 || newIndex < 0 || oldIndex >= count || newIndex >= count ||
        oldIndex >= _textureAtlas->getCapacity() || newIndex >= _textureAtlas->getCapacity()) {
        return;
    }
    V3F_C4B_T2F_Quad* quads = _textureAtlas->getQuads();
    std::swap(quads[oldIndex], quads[newIndex]);
    // Updates just the displaced sprite, since assignAtlasIndex has already set the index of the
    // moving one. This must precede the exchange of the list entries, after which newIndex would
    // name the moving sprite.
    _descendants[static_cast<std::size_t>(newIndex)]->setAtlasIndex(static_cast<std::int32_t>(oldIndex));
    std::swap(_descendants[static_cast<std::size_t>(oldIndex)], _descendants[static_cast<std::size_t>(newIndex)]);
}

// The argument plays no part: a call can request a sort but not cancel one. The work waits for
// sortAllChildren, so many changes in a frame cost one sort.
void SpriteBatchNode::reorderBatch(bool /*reorder*/) { _reorderChildDirty = true; }

// Atlas upkeep

bool SpriteBatchNode::increaseAtlasCapacity() {
    const ssize_t capacity = _textureAtlas->getCapacity();
    // Integer arithmetic: 29 quads become 30 * 4 / 3 = 40, then 41 * 4 / 3 = 54. Adding 1 first
    // lets small atlases grow as well, from 0 to 1 and from 1 to 2. At the maximum the result no
    // longer exceeds the capacity, which counts as failure.
    const ssize_t grown = std::min((capacity + 1) * 4 / 3, TextureAtlas::MAX_CAPACITY);
    if (grown <= capacity || !_textureAtlas->resizeCapacity(grown)) {
        log("SpriteBatchNode: the atlas cannot grow beyond %zd quads", capacity);
        return false;
    }
    return true;
}

namespace {

// The quads a sprite brings into a batch: its own and those of its sprite descendants.
ssize_t quadsOfSubtree(Sprite* sprite) {
    // Other nodes, and sprites below them, count nothing; appendChild passes over them in the same
    // way, so the two agree on the number of quads.
    ssize_t quads = 1;
    for (Node* child : sprite->getChildren()) {
        if (auto* childSprite = dynamic_cast<Sprite*>(child)) {
            quads += quadsOfSubtree(childSprite);
        }
    }
    return quads;
}

}  // namespace

// Reserves for the whole subtree at once, so appendChild does not run out halfway through it. With
// 28 quads in use out of 29, a sprite with two leaf sprites needs 31, and one step to 40 is
// enough.
bool SpriteBatchNode::makeRoomFor(Sprite* sprite) {
    if (sprite == nullptr || _textureAtlas == nullptr) {
        // A null sprite needs no room and passes; a real one cannot join a batch that has no
        // atlas.
        return sprite == nullptr;
    }
    const ssize_t needed = _textureAtlas->getTotalQuads() + quadsOfSubtree(sprite);
    if (needed > TextureAtlas::MAX_CAPACITY) {
        log("SpriteBatchNode: the atlas holds at most %zd quads and %zd are in use; the sprite is not added",
            TextureAtlas::MAX_CAPACITY, _textureAtlas->getTotalQuads());
        return false;
    }
    // Each pass either enlarges the atlas or ends the function, so the loop cannot run forever.
    // Growth already made is kept when a later step fails.
    while (_textureAtlas->getCapacity() < needed) {
        if (!increaseAtlasCapacity()) {
            return false;
        }
    }
    return true;
}

void SpriteBatchNode::appendChild(Sprite* sprite) {
    if (sprite == nullptr) {
        return;
    }
    _reorderChildDirty = true;
    sprite->setBatchNode(this);
    // A dirty sprite writes its quad anew at the next update, which it needs here because quads in
    // the atlas are in the batch's space.
    sprite->setDirty(true);

    // addChild has already made room through acceptsChild; a direct caller of this method may not
    // have, so each sprite is checked again.
    if (_textureAtlas->getTotalQuads() == _textureAtlas->getCapacity() && !increaseAtlasCapacity()) {
        // No room: the sprite stays out of the batch rather than owning a quad it cannot have.
        sprite->setBatchNode(nullptr);
        return;
    }
    _descendants.push_back(sprite);
    // The same number serves as list position, atlas index and quad position, which is what later
    // swaps and removals depend on.
    const auto index = static_cast<ssize_t>(_descendants.size()) - 1;
    sprite->setAtlasIndex(static_cast<std::int32_t>(index));
    _textureAtlas->insertQuad(&sprite->getQuad(), index);

    // A parent is filed before its children whatever their z: on top of five sprites, one with two
    // leaf sprites takes 5, 6 and 7. The dirty flag set above has the next sort put children with
    // negative z in front.
    for (Node* child : sprite->getChildren()) {
        if (auto* childSprite = dynamic_cast<Sprite*>(child)) {
            appendChild(childSprite);
        }
    }
}

void SpriteBatchNode::removeSpriteFromAtlas(Sprite* sprite) {
    if (sprite == nullptr) {
        return;
    }
    const ssize_t atlasIndex = sprite->getAtlasIndex();
    auto found = _descendants.end();
    // The index normally leads straight to the entry. It is checked against the list because
    // addSpriteWithoutQuad takes the index from z, which need not be the position; the linear
    // search covers that case.
    if (atlasIndex >= 0 && atlasIndex < static_cast<ssize_t>(_descendants.size()) &&
        _descendants[static_cast<std::size_t>(atlasIndex)] == sprite) {
        found = _descendants.begin() + atlasIndex;
    } else {
        found = std::find(_descendants.begin(), _descendants.end(), sprite);
    }
    // Sprites filed without a quad have no batch node but are descendants all the same; a
    // sprite of another batch is neither, and its index means nothing here.
    if (sprite->getBatchNode() != this && found == _descendants.end()) {
        return;
    }

    if (atlasIndex >= 0 && atlasIndex < _textureAtlas->getTotalQuads()) {
        _textureAtlas->removeQuadAtIndex(atlasIndex);
    }
    sprite->setBatchNode(nullptr);
    if (found != _descendants.end()) {
        // Entries behind the gap move down by one to match their new positions: taking out entry 1
        // of four turns indices 2 and 3 into 1 and 2. This has to happen before erase, which
        // invalidates the iterator.
        for (auto later = found + 1; later != _descendants.end(); ++later) {
            (*later)->setAtlasIndex((*later)->getAtlasIndex() - 1);
        }
        _descendants.erase(found);
    }

    // Each nested call reads its sprite's index anew, so it sees the values already lowered above.
    for (Node* child : sprite->getChildren()) {
        if (auto* childSprite = dynamic_cast<Sprite*>(child)) {
            removeSpriteFromAtlas(childSprite);
        }
    }
}

void SpriteBatchNode::insertQuadFromSprite(Sprite* sprite, ssize_t index) {
    if (sprite == nullptr || index < 0) {
        return;
    }
    // Two conditions must hold before the insertion: the index lies within the capacity and at
    // least one quad is free. For index 50 an atlas of 29 grows to 40 and then to 54. If growth
    // fails, the sprite has not been touched yet.
    while (index >= _textureAtlas->getCapacity() ||
           _textureAtlas->getCapacity() == _textureAtlas->getTotalQuads()) {
        if (!increaseAtlasCapacity()) {
            return;
        }
    }
    sprite->setBatchNode(this);
    sprite->setAtlasIndex(static_cast<std::int32_t>(index));
    _textureAtlas->insertQuad(&sprite->getQuad(), index);
    // Marked dirty first, because an update rewrites the quads of dirty sprites; this way the
    // atlas gets the transformed quad at once instead of at the next draw.
    sprite->setDirty(true);
    sprite->updateTransform();
}

SpriteBatchNode* SpriteBatchNode::addSpriteWithoutQuad(Sprite* sprite, int localZOrder, int tag) {
    if (sprite == nullptr) {
        return this;
    }
    // Calls the base version on purpose: this class's addChild would append a quad as well.
    Node::addChild(sprite, localZOrder, tag);
    if (sprite->getParent() != this) {
        return this;  // refused by the node
    }
    sprite->setAtlasIndex(localZOrder);
    // Goes in before the first entry whose index is not smaller, which keeps an ordered list
    // ordered. Among equal indices the newcomer comes first.
    const auto position = std::find_if(_descendants.begin(), _descendants.end(),
                                       [localZOrder](Sprite* s) { return s->getAtlasIndex() >= localZOrder; });
    _descendants.insert(position, sprite);
    // A sort would replace the index taken from z with a running count, so the request that adding
    // a child may have raised is withdrawn.
    _reorderChildDirty = false;
    return this;
}

// Drawing

void SpriteBatchNode::visit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags) {
    // A hidden batch is not sorted either; its dirty flag stays set until it is next visited while
    // visible.
    if (!_visible) {
        return;
    }
    // Must come before draw, where the sprites write their quads to the positions that the sort
    // has assigned.
    sortAllChildren();
    const std::uint32_t flags = processParentFlags(parentTransform, parentFlags);

    Director* director = Director::getInstance();
    director->pushModelViewMatrix(_modelViewTransform);
    draw(renderer, _modelViewTransform, flags);
    director->popModelViewMatrix();
}

void SpriteBatchNode::draw(Renderer* renderer, const Mat4& transform, std::uint32_t /*flags*/) {
    if (_textureAtlas == nullptr || _textureAtlas->getTotalQuads() == 0) {
        return;
    }
    // Fetched two ahead: a big batch's sprites are long out of the cache by the next frame.
    // What an update touches is the start of the object (its table pointer) and the fields a
    // frame uses, kept together where the node's end and the sprite's own fields meet.
    constexpr std::size_t kLine = 64;
    // The window reaches from 320 bytes before the end of Node to 256 bytes past it, nine lines in
    // all. The unsigned subtraction needs a Node of at least 320 bytes; with a smaller one it
    // would wrap and the inner loop would not run.
    constexpr std::size_t kHotStart = sizeof(Node) - 5 * kLine;
    constexpr std::size_t kHotEnd = sizeof(Node) + 4 * kLine;
    const std::ptrdiff_t count = _children.size();
    for (std::ptrdiff_t i = 0; i < count; ++i) {
        if (i + 2 < count) {
            const char* later = reinterpret_cast<const char*>(_children.at(i + 2));
            __builtin_prefetch(later);
            for (std::size_t offset = kHotStart; offset < kHotEnd; offset += kLine) {
                // The 1 announces a write. Prefetches are hints: they affect speed and not the
                // result, and an address past the end of a small object does no harm.
                __builtin_prefetch(later + offset, 1);
            }
        }
        _children.at(i)->updateTransform();
    }
    // The renderer receives a pointer to the command and uses it after this call returns, so the
    // command is a member and not a local.
    _batchCommand.init(_globalZOrder, getGLProgram(), _blendFunc, _textureAtlas, transform);
    renderer->addCommand(&_batchCommand);
}

}  // namespace kumo
