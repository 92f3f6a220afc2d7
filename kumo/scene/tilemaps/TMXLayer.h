#pragma once

#include "kumo/foundation/Size.h"
#include "kumo/foundation/Value.h"
#include "kumo/foundation/Vec2.h"
#include "kumo/scene/nodes/CArray.h"
#include "kumo/scene/sprites/SpriteBatchNode.h"

#include <cstdint>
#include <string>

namespace kumo {

class Sprite;
class TMXLayerInfo;
class TMXMapInfo;
class TMXTilesetInfo;

/// One tile layer of a map, drawn as one batch over its tileset's image: every non-empty
/// cell is one quad of the batch's atlas, placed by the map's orientation and turned or
/// flipped by its gid's flag bits. Tiles are not child nodes: one sprite is set up per
/// tile and only its quad is kept. Main thread, GL context current.
class TMXLayer : public SpriteBatchNode {
public:
    /// The layer of the record, drawn from the tileset; null when it cannot be made.
    static TMXLayer* create(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);

    ~TMXLayer() override;

    /// "<TMXLayer | tag = %d, size = %d,%d>" with the tag and the map's tile size.
    std::string getDescription() const override;

    /// Takes the record's gids (the caller marks the record as no longer owning them).
    /// False when the tileset's image cannot be loaded or the batch cannot be made.
    bool initWithTilesetInfo(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);

    /// Puts every non-empty cell of the tileset into the atlas. False (with a log line)
    /// when a gid lies beyond the tileset's last tile or the layer holds more tiles than
    /// one batch can draw.
    bool setupTiles();

    /// The layer's position for an offset written in tiles, in pixels.
    Vec2 calculateLayerOffset(const Vec2& offset) const;
    /// Reads "km_vertexz" (a fixed vertex z, or "automatic" depth by row) and
    /// "km_alpha_func" (the alpha below which automatic-depth tiles are not drawn).
    void parseInternalProperties();

    /// The tile's quad at the end of the atlas; null for an empty cell or a gid of an
    /// earlier tileset.
    Sprite* appendTileForGID(std::uint32_t gid, const Vec2& pos);
    /// Places, turns and flips the sprite for the cell and the gid's flag bits.
    void setupTileSprite(Sprite* sprite, const Vec2& pos, std::uint32_t gid);
    /// The one sprite that makes every tile's quad, showing `rect` of the image.
    Sprite* reusedTileWithRect(const Rect& rect);

    /// A copy of the layer property, or the null value.
    Value getProperty(const std::string& propertyName) const;
    const ValueMap& getProperties() const { return _properties; }

    /// The cell's position in the layer, in points.
    Vec2 getPositionAt(const Vec2& pos) const;
    Vec2 getPositionForIsoAt(const Vec2& pos) const;
    Vec2 getPositionForHexAt(const Vec2& pos) const;
    /// The vertex z of the cell's tile.
    int getVertexZForPos(const Vec2& pos) const;

    /// Tile sprites are never children: nothing is added.
    using SpriteBatchNode::addChild;
    void addChild(Node* child, int localZOrder, int tag) override;
    /// Removing a tile sprite (one of this layer's batch, with an atlas index in it) empties
    /// its cell and takes its quad out; other nodes are ignored.
    void removeChild(Node* child, bool cleanup = true) override;

    const std::string& getLayerName() const { return _layerName; }
    /// Tiles.
    const Size& getLayerSize() const { return _layerSize; }
    /// Pixels.
    const Size& getMapTileSize() const { return _mapTileSize; }
    TMXTilesetInfo* getTileSet() const { return _tileSet; }
    int getLayerOrientation() const { return _layerOrientation; }
    /// The gid of every cell, row by row from the top.
    const std::uint32_t* getTiles() const { return _tiles; }
    /// The cell index (x + y × width) of each quad of the atlas, in atlas order.
    const kmCArray* getAtlasIndexArray() const { return _atlasIndexArray; }
    int getVertexZValue() const { return _vertexZvalue; }
    bool isUsingAutomaticVertexZ() const { return _useAutomaticVertexZ; }

protected:
    TMXLayer() = default;

    std::string _layerName;
    GLubyte _opacity = 255;
    int _vertexZvalue = 0;
    bool _useAutomaticVertexZ = false;
    Sprite* _reusedTile = nullptr;
    kmCArray* _atlasIndexArray = nullptr;
    float _contentScaleFactor = 1.0f;
    Size _layerSize;
    Size _mapTileSize;
    std::uint32_t* _tiles = nullptr;
    TMXTilesetInfo* _tileSet = nullptr;
    int _layerOrientation = 0;
    ValueMap _properties;
};

}  // namespace kumo
