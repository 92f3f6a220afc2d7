#pragma once

#include "kumo/foundation/Ref.h"
#include "kumo/foundation/Size.h"
#include "kumo/foundation/Value.h"
#include "kumo/foundation/Vec2.h"

#include <cstdint>
#include <string>

namespace kumo {

/// One tile layer of a map file: its size in tiles and the global tile id of every cell,
/// row by row from the top row (0 for an empty cell, flag bits in the top three bits).
class TMXLayerInfo : public Ref {
public:
    TMXLayerInfo() = default;
    /// Frees the gids while it owns them.
    ~TMXLayerInfo() override;

    ValueMap& getProperties() { return _properties; }
    const ValueMap& getProperties() const { return _properties; }
    void setProperties(const ValueMap& properties) { _properties = properties; }
    const std::string& getName() const { return _name; }
    void setName(const std::string& name) { _name = name; }
    /// Tiles.
    const Size& getLayerSize() const { return _layerSize; }
    void setLayerSize(const Size& layerSize) { _layerSize = layerSize; }
    /// The number of cells, width × height.
    int getCellCount() const;

    /// width × height gids from the C allocator, or null until the data is read.
    std::uint32_t* getTiles() const { return _tiles; }
    /// Takes the gids (freeing those held while owned); the record owns the new ones.
    void setTiles(std::uint32_t* tiles);
    /// Whether the record frees the gids; a layer node that takes them clears it.
    bool isOwnTiles() const { return _ownTiles; }
    void setOwnTiles(bool ownTiles) { _ownTiles = ownTiles; }

    bool isVisible() const { return _visible; }
    void setVisible(bool visible) { _visible = visible; }
    std::uint8_t getOpacity() const { return _opacity; }
    void setOpacity(std::uint8_t opacity) { _opacity = opacity; }
    /// Pixels.
    const Vec2& getOffset() const { return _offset; }
    void setOffset(const Vec2& offset) { _offset = offset; }

private:
    ValueMap _properties;
    std::string _name;
    Size _layerSize;
    std::uint32_t* _tiles = nullptr;
    bool _visible = true;
    std::uint8_t _opacity = 255;
    bool _ownTiles = true;
    Vec2 _offset;
};

}  // namespace kumo
