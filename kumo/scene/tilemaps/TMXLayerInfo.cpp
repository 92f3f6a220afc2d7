/*
 * Keeps a layer's gid array under one owner: setTiles frees the owned array it replaces, and the
 * destructor frees whatever is still owned.
 */
#include "kumo/scene/tilemaps/TMXLayerInfo.h"

#include <cstdlib>

namespace kumo {

TMXLayerInfo::~TMXLayerInfo() {
    if (_ownTiles) {
        std::free(_tiles);
    }
    _tiles = nullptr;
}

int TMXLayerInfo::getCellCount() const {
    return static_cast<int>(_layerSize.width) * static_cast<int>(_layerSize.height);
}

void TMXLayerInfo::setTiles(std::uint32_t* tiles) {
    if (_ownTiles && _tiles != tiles) {
        std::free(_tiles);
    }
    _tiles = tiles;
    _ownTiles = true;
}

}  // namespace kumo
