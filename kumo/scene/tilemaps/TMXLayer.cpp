/*
 * Draws one map layer as a single batch of quads, with no child node per tile. Initialisation
 * copies the layer's data and sizes the atlas; setupTiles must follow to read the properties,
 * check the gids and append a quad for each tile of this tileset. One shared sprite is reshaped
 * for every tile and serves only to write its quad. _atlasIndexArray runs parallel to the quads
 * and holds the cell that each one came from, so both have to change together. Geometry is
 * computed in pixels and divided by the content scale factor at the end.
 */
#include "kumo/scene/tilemaps/TMXLayer.h"

#include "kumo/foundation/Director.h"
#include "kumo/foundation/Log.h"
#include "kumo/graphics/GLProgram.h"
#include "kumo/graphics/GLProgramState.h"
#include "kumo/graphics/Texture2D.h"
#include "kumo/graphics/TextureAtlas.h"
#include "kumo/graphics/TextureCache.h"
#include "kumo/scene/sprites/Sprite.h"
#include "kumo/scene/tilemaps/TMXMapInfo.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace kumo {

namespace {

// Cell indexes ride in the array's pointer-size slots.
void* slotOf(int cell) { return reinterpret_cast<void*>(static_cast<std::intptr_t>(cell)); }
int cellOf(void* slot) { return static_cast<int>(reinterpret_cast<std::intptr_t>(slot)); }

}  // namespace

TMXLayer* TMXLayer::create(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) {
    auto* layer = new (std::nothrow) TMXLayer();
    if (layer != nullptr && layer->initWithTilesetInfo(tilesetInfo, layerInfo, mapInfo)) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

// The tile block is released with std::free, so it has to come from malloc, and nothing else may
// free it.
TMXLayer::~TMXLayer() {
    if (_tileSet != nullptr) {
        _tileSet->release();
        _tileSet = nullptr;
    }
    if (_reusedTile != nullptr) {
        _reusedTile->release();
        _reusedTile = nullptr;
    }
    kmCArrayFree(_atlasIndexArray);
    _atlasIndexArray = nullptr;
    std::free(_tiles);
    _tiles = nullptr;
}

std::string TMXLayer::getDescription() const {
    char text[96];
    std::snprintf(text, sizeof text, "<TMXLayer | tag = %d, size = %d,%d>", _tag, static_cast<int>(_mapTileSize.width),
                  static_cast<int>(_mapTileSize.height));
    return text;
}

// A null tileset is accepted and leaves the layer without a texture, in which case setupTiles will
// refuse to run. Layer and map info are required.
bool TMXLayer::initWithTilesetInfo(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) {
    if (layerInfo == nullptr || mapInfo == nullptr) {
        return false;
    }
    Texture2D* texture = nullptr;
    if (tilesetInfo != nullptr) {
        texture = Director::getInstance()->getTextureCache()->addImage(tilesetInfo->getSourceImage());
        if (texture == nullptr) {
            log("TMXLayer: cannot load the image %s of the tileset %s", tilesetInfo->getSourceImage().c_str(),
                tilesetInfo->getName().c_str());
            return false;
        }
    }
    // For 100 by 100 cells the starting capacity works out at 10000 * 0.35 + 1 = 3501 quads,
    // before the cap.
    const Size& size = layerInfo->getLayerSize();
    const int cells = layerInfo->getCellCount();
    // About a third of the cells hold tiles; more grow the atlas, up to what it can draw.
    const auto capacity = std::min<ssize_t>(static_cast<ssize_t>(size.width * size.height * 0.35f + 1),
                                            TextureAtlas::MAX_CAPACITY);
    if (!SpriteBatchNode::initWithTexture(texture, capacity)) {
        return false;
    }

    _layerName = layerInfo->getName();
    _layerSize = size;
    _tiles = layerInfo->getTiles();
    _opacity = layerInfo->getOpacity();
    _properties = layerInfo->getProperties();
    _contentScaleFactor = Director::getInstance()->getContentScaleFactor();
    if (tilesetInfo != nullptr) {
        // The new tileset is retained before the old one is released, so passing the same one
        // again cannot destroy it in between.
        tilesetInfo->retain();
    }
    if (_tileSet != nullptr) {
        _tileSet->release();
    }
    _tileSet = tilesetInfo;
    _mapTileSize = mapInfo->getTileSize();
    _layerOrientation = mapInfo->getOrientation();

    // The offset arrives in tiles, becomes pixels here and points in the next line.
    const Vec2 offset = calculateLayerOffset(layerInfo->getOffset());
    setPosition(Vec2(offset.x / _contentScaleFactor, offset.y / _contentScaleFactor));

    kmCArrayFree(_atlasIndexArray);
    _atlasIndexArray = kmCArrayNew(std::min<std::ptrdiff_t>(cells, TextureAtlas::MAX_CAPACITY));
    if (_atlasIndexArray == nullptr) {
        return false;
    }
    setContentSize(Size(_layerSize.width * _mapTileSize.width / _contentScaleFactor,
                        _layerSize.height * _mapTileSize.height / _contentScaleFactor));
    // Defaults until parseInternalProperties reads the layer's own settings.
    _useAutomaticVertexZ = false;
    _vertexZvalue = 0;
    return true;
}

// Map rows count downward while y grows upward, hence the minus signs. With 64 by 32 tiles, an
// offset of (2, 1) gives (128, -32) for an orthogonal map and (32, -48) for an isometric one.
Vec2 TMXLayer::calculateLayerOffset(const Vec2& offset) const {
    switch (_layerOrientation) {
        case TMXOrientationOrthogonal:
            return Vec2(offset.x * _mapTileSize.width, -offset.y * _mapTileSize.height);
        case TMXOrientationIsometric:
            return Vec2(_mapTileSize.width / 2 * (offset.x - offset.y), _mapTileSize.height / 2 * (-offset.x - offset.y));
        default:
            return Vec2::ZERO;
    }
}

bool TMXLayer::setupTiles() {
    Texture2D* texture = getTexture();
    if (_tileSet == nullptr || texture == nullptr || _tiles == nullptr) {
        return false;
    }
    // The tileset gets the image size before appendTileForGID asks it for any rectangle.
    _tileSet->setImageSize(texture->getContentSizeInPixels());
    texture->setAliasTexParameters();
    // Has to come before the tiles, because setupTileSprite takes each tile's depth from these
    // settings.
    parseInternalProperties();

    const auto width = static_cast<int>(_layerSize.width);
    const auto height = static_cast<int>(_layerSize.height);
    const std::uint32_t firstGid = _tileSet->getFirstGid();
    const std::uint32_t tileCount = _tileSet->getTileCount();
    // Check the whole layer first: a refused layer puts nothing into the atlas.
    ssize_t drawn = 0;
    for (int cell = 0; cell < width * height; ++cell) {
        // The flip flags share the number with the gid and must be masked off before comparing.
        const std::uint32_t id = _tiles[cell] & ~TMXTileFlagsMask;
        // Zero is an empty cell, and a smaller gid belongs to another tileset; appendTileForGID
        // skips the same cells, so drawn matches the quads added.
        if (id == 0 || id < firstGid) {
            continue;
        }
        // With a first gid of 1 and 48 tiles, gid 48 is the last one accepted; 49 gives 48 and
        // fails.
        if (id - firstGid >= tileCount) {
            log("TMXLayer: the gid %u at (%d, %d) of the layer %s lies beyond the %u tiles of the tileset %s", id,
                cell % width, cell / width, _layerName.c_str(), tileCount, _tileSet->getName().c_str());
            return false;
        }
        ++drawn;
    }
    if (drawn > TextureAtlas::MAX_CAPACITY) {
        log("TMXLayer: the layer %s has %zd tiles; one batch draws at most %zd", _layerName.c_str(), drawn,
            TextureAtlas::MAX_CAPACITY);
        return false;
    }
    // Quads are appended row by row, so the atlas order is the cell order and later rows are drawn
    // over earlier ones.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t gid = _tiles[x + y * width];
            if (gid != 0) {
                appendTileForGID(gid, Vec2(static_cast<float>(x), static_cast<float>(y)));
            }
        }
    }
    return true;
}

// The property is either the word "automatic", for a depth worked out per tile, or a number that
// applies to the whole layer.
void TMXLayer::parseInternalProperties() {
    const Value vertexZ = getProperty("km_vertexz");
    if (vertexZ.isNull()) {
        return;
    }
    if (vertexZ.asString() == "automatic") {
        _useAutomaticVertexZ = true;
        const float alpha = getProperty("km_alpha_func").asFloat();
        setGLProgramState(
            GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST));
        // The batch draws with the program itself, so the value goes to the program.
        GLProgram* program = getGLProgram();
        if (program != nullptr) {
            // OpenGL sets a uniform on the program in use, so the program is made current first.
            program->use();
            program->setUniformLocationWith1f(program->getUniformLocation(GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE),
                                              alpha);
        }
    } else {
        _vertexZvalue = vertexZ.asInt();
    }
}

// The returned sprite is the shared one: the next call gives it another tile's rectangle and
// position.
Sprite* TMXLayer::appendTileForGID(std::uint32_t gid, const Vec2& pos) {
    if (gid == 0 || _tileSet == nullptr) {
        return nullptr;
    }
    // Signed 64-bit arithmetic lets the difference go below zero: gid 3 with a first gid of 10
    // gives -7, where unsigned values would wrap to a huge number.
    const auto id = static_cast<std::int64_t>(gid & ~TMXTileFlagsMask) - static_cast<std::int64_t>(_tileSet->getFirstGid());
    if (id < 0) {
        // A tile of another tileset: this layer draws one.
        return nullptr;
    }
    Rect rect = _tileSet->getRectForGID(gid);
    rect = Rect(rect.origin.x / _contentScaleFactor, rect.origin.y / _contentScaleFactor,
                rect.size.width / _contentScaleFactor, rect.size.height / _contentScaleFactor);
    Sprite* tile = reusedTileWithRect(rect);
    setupTileSprite(tile, pos, gid);

    const std::int32_t index = _atlasIndexArray->num;
    insertQuadFromSprite(tile, index);
    // Stored at the same index as the quad. Column 3 of row 2 in a layer 10 wide is cell 23, which
    // removeChild later uses to clear the tile.
    kmCArrayInsertValueAtIndex(_atlasIndexArray,
                               slotOf(static_cast<int>(pos.x + pos.y * _layerSize.width)), index);
    return tile;
}

Sprite* TMXLayer::reusedTileWithRect(const Rect& rect) {
    if (_reusedTile == nullptr) {
        _reusedTile = Sprite::createWithTexture(_textureAtlas->getTexture(), rect, false);
        _reusedTile->setBatchNode(this);
        // The sprite from createWithTexture is autoreleased; this reference keeps it until the
        // destructor.
        _reusedTile->retain();
    } else {
        // The sprite is off the batch while its rectangle changes and goes back on before its quad
        // is inserted.
        _reusedTile->setBatchNode(nullptr);
        _reusedTile->setTextureRect(rect, false, rect.size);
        _reusedTile->setBatchNode(this);
    }
    return _reusedTile;
}

// Sets anchor, flips and rotation anew each time, since the shared sprite still carries those of
// the previous tile.
void TMXLayer::setupTileSprite(Sprite* sprite, const Vec2& pos, std::uint32_t gid) {
    const Vec2 position = getPositionAt(pos);
    sprite->setPosition(position);
    sprite->setVertexZ(static_cast<float>(getVertexZForPos(pos)));
    sprite->setAnchorPoint(Vec2::ZERO);
    sprite->setOpacity(_opacity);
    sprite->setFlippedX(false);
    sprite->setFlippedY(false);
    sprite->setRotation(0.0f);

    if ((gid & TMXTileFlipDiagonal) != 0) {
        // Turned about its centre, so it is placed by its centre.
        sprite->setAnchorPoint(Vec2(0.5f, 0.5f));
        const Size& size = sprite->getContentSize();
        // A quarter turn swaps the sides, so half the height goes to x and half the width to y: a
        // 32 by 16 tile has its centre at (8, 16) from the corner.
        sprite->setPosition(Vec2(position.x + size.height / 2, position.y + size.width / 2));
        const bool horizontal = (gid & TMXTileFlipHorizontal) != 0;
        const bool vertical = (gid & TMXTileFlipVertical) != 0;
        sprite->setRotation(horizontal ? 90.0f : 270.0f);
        // Diagonal with horizontal alone turns 90 degrees unmirrored, and with vertical alone 270
        // unmirrored. With both flags it is 90 mirrored, with neither 270 mirrored.
        sprite->setFlippedX(horizontal == vertical);
    } else {
        sprite->setFlippedX((gid & TMXTileFlipHorizontal) != 0);
        sprite->setFlippedY((gid & TMXTileFlipVertical) != 0);
    }
}

// A missing property gives a null Value, which parseInternalProperties tests for.
Value TMXLayer::getProperty(const std::string& propertyName) const {
    const auto found = _properties.find(propertyName);
    return found == _properties.end() ? Value() : found->second;
}

// Positions

Vec2 TMXLayer::getPositionAt(const Vec2& pos) const {
    Vec2 position;
    switch (_layerOrientation) {
        case TMXOrientationOrthogonal:
            // Row 0 is the top row: with 10 rows of 32 pixels it sits at y 288, and row 9 at 0.
            position = Vec2(_mapTileSize.width * pos.x, _mapTileSize.height * (_layerSize.height - pos.y - 1));
            break;
        case TMXOrientationIsometric:
            position = getPositionForIsoAt(pos);
            break;
        case TMXOrientationHexagonal:
            position = getPositionForHexAt(pos);
            break;
        default:
            break;
    }
    return Vec2(position.x / _contentScaleFactor, position.y / _contentScaleFactor);
}

// In a 10 by 10 layer of 64 by 32 tiles, cell (0, 0) lands at (288, 288) and cell (9, 9) straight
// below it at (288, 0).
Vec2 TMXLayer::getPositionForIsoAt(const Vec2& pos) const {
    return Vec2(_mapTileSize.width / 2 * (_layerSize.width + pos.x - pos.y - 1),
                _mapTileSize.height / 2 * ((_layerSize.height * 2 - pos.x - pos.y) - 2));
}

Vec2 TMXLayer::getPositionForHexAt(const Vec2& pos) const {
    // Odd columns sit half a tile lower. Columns are three quarters of a tile apart, so tiles 40
    // wide start at 0, 30 and 60.
    const float offsetY = (static_cast<int>(pos.x) % 2 == 1) ? _mapTileSize.height / 2 : 0.0f;
    return Vec2(pos.x * _mapTileSize.width * 3 / 4, (_layerSize.height - pos.y - 1) * _mapTileSize.height - offsetY);
}

// Automatic depths are negative and rise toward the front. In a 10 by 10 layer, isometric cells
// run from -20 at (0, 0) to -2 at (9, 9), and orthogonal rows from -10 to -1.
int TMXLayer::getVertexZForPos(const Vec2& pos) const {
    if (!_useAutomaticVertexZ) {
        return _vertexZvalue;
    }
    switch (_layerOrientation) {
        case TMXOrientationIsometric: {
            const auto maxValue = static_cast<int>(_layerSize.width + _layerSize.height);
            return static_cast<int>(-(static_cast<float>(maxValue) - (pos.x + pos.y)));
        }
        case TMXOrientationOrthogonal:
            return static_cast<int>(-(_layerSize.height - pos.y));
        default:
            return 0;
    }
}

// Tree

void TMXLayer::addChild(Node* /*child*/, int /*localZOrder*/, int /*tag*/) {
    log("TMXLayer: tiles are not child nodes; nothing was added");
}

void TMXLayer::removeChild(Node* child, bool cleanup) {
    // A tile sprite is never a child: it belongs to the layer through its batch node and
    // the quad at its atlas index.
    auto* sprite = dynamic_cast<Sprite*>(child);
    if (sprite == nullptr || sprite->getBatchNode() != this || _atlasIndexArray == nullptr) {
        return;
    }
    // Read before anything is removed, because the index is needed to find both the cell and the
    // array entry.
    const std::int32_t atlasIndex = sprite->getAtlasIndex();
    if (atlasIndex < 0 || atlasIndex >= _atlasIndexArray->num) {
        return;
    }
    const int cell = cellOf(_atlasIndexArray->arr[atlasIndex]);
    if (_tiles != nullptr && cell >= 0 && cell < static_cast<int>(_layerSize.width * _layerSize.height)) {
        // Clears the gid as well, so the map data agrees with what is drawn.
        _tiles[cell] = 0;
    }
    // Taken out along with the quad, so that entry n still describes quad n.
    kmCArrayRemoveValueAtIndex(_atlasIndexArray, atlasIndex);
    // Takes the quad out and detaches the sprite.
    removeSpriteFromAtlas(sprite);
    SpriteBatchNode::removeChild(sprite, cleanup);
}

}  // namespace kumo
