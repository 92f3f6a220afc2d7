#pragma once

#include "kumo/foundation/Size.h"
#include "kumo/foundation/Value.h"
#include "kumo/foundation/Vector.h"
#include "kumo/scene/nodes/Node.h"

#include <string>

namespace kumo {

class TMXLayer;
class TMXLayerInfo;
class TMXMapInfo;
class TMXObjectGroup;
class TMXTilesetInfo;

/// A tile map read from a map file (orthogonal, isometric or hexagonal): one TMXLayer child
/// per visible layer, with the map's sizes, object groups and properties. Main thread, GL
/// context current.
class TMXTiledMap : public Node {
public:
    /// The map of the file; null when the file cannot be read, is refused, or one of its
    /// layers cannot be made.
    static TMXTiledMap* create(const std::string& tmxFile);

    ~TMXTiledMap() override;

    /// "<TMXTiledMap | Tag = %d, Layers = %d" with the tag and the number of children.
    std::string getDescription() const override;

    bool initWithTMXFile(const std::string& tmxFile);
    /// Copies the map's data and makes its layers: visible layers with tiles of some
    /// tileset get the local z order and the tag 0, 1, 2... in file order. False when a
    /// layer that should be drawn cannot be made.
    bool buildWithMapInfo(TMXMapInfo* mapInfo);
    /// The layer node of the record, its tiles in place; null when it cannot be made.
    TMXLayer* parseLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);
    /// The last tileset (in file order) that one of the layer's cells uses; null when none.
    TMXTilesetInfo* tilesetForLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);

    /// Tiles.
    const Size& getMapSize() const { return _mapSize; }
    /// Pixels.
    const Size& getTileSize() const { return _tileSize; }
    int getMapOrientation() const { return _mapOrientation; }
    const Vector<TMXObjectGroup*>& getObjectGroups() const { return _objectGroups; }
    const ValueMap& getProperties() const { return _properties; }
    const ValueMapIntKey& getTileProperties() const { return _tileProperties; }

protected:
    TMXTiledMap() = default;

    Size _mapSize;
    Size _tileSize;
    int _mapOrientation = 0;
    Vector<TMXObjectGroup*> _objectGroups;
    ValueMap _properties;
    ValueMapIntKey _tileProperties;
};

}  // namespace kumo
