/*
 * Builds a drawable node tree from a map file. TMXMapInfo first reads the file into plain records;
 * buildWithMapInfo then copies the sizes, groups and properties and walks the layer records in
 * file order. tilesetForLayer decides whether a visible layer has anything to draw and which
 * tileset serves it, and parseLayer turns the record into a child node. A layer that fails to
 * build fails the whole map.
 */
#include "kumo/scene/tilemaps/TMXTiledMap.h"

#include "kumo/foundation/Log.h"
#include "kumo/scene/tilemaps/TMXLayer.h"
#include "kumo/scene/tilemaps/TMXMapInfo.h"

#include <algorithm>
#include <cstdio>
#include <new>

namespace kumo {

TMXTiledMap* TMXTiledMap::create(const std::string& tmxFile) {
    auto* map = new (std::nothrow) TMXTiledMap();
    if (map != nullptr && map->initWithTMXFile(tmxFile)) {
        map->autorelease();
        return map;
    }
    // Reached with null after a failed allocation as well, which delete accepts.
    delete map;
    return nullptr;
}

TMXTiledMap::~TMXTiledMap() = default;

std::string TMXTiledMap::getDescription() const {
    char text[96];
    std::snprintf(text, sizeof text, "<TMXTiledMap | Tag = %d, Layers = %d", _tag,
                  static_cast<int>(_children.size()));
    return text;
}

bool TMXTiledMap::initWithTMXFile(const std::string& tmxFile) {
    // buildWithMapInfo only ever enlarges the content size, so it has to start from zero here.
    setContentSize(Size::ZERO);
    TMXMapInfo* mapInfo = TMXMapInfo::create(tmxFile);
    if (mapInfo == nullptr) {
        return false;
    }
    if (!buildWithMapInfo(mapInfo)) {
        log("TMXTiledMap: cannot build the map %s", tmxFile.c_str());
        return false;
    }
    return true;
}

bool TMXTiledMap::buildWithMapInfo(TMXMapInfo* mapInfo) {
    _mapSize = mapInfo->getMapSize();
    _tileSize = mapInfo->getTileSize();
    _mapOrientation = mapInfo->getOrientation();
    _objectGroups = mapInfo->getObjectGroups();
    _properties = mapInfo->getProperties();
    _tileProperties = mapInfo->getTileProperties();

    int index = 0;
    for (TMXLayerInfo* layerInfo : mapInfo->getLayers()) {
        // A layer with no tile of any tileset has nothing to draw and takes no index.
        if (!layerInfo->isVisible() || tilesetForLayer(layerInfo, mapInfo) == nullptr) {
            continue;
        }
        TMXLayer* layer = parseLayer(layerInfo, mapInfo);
        if (layer == nullptr) {
            return false;
        }
        addChild(layer, index, index);
        const Size& layerSize = layer->getContentSize();
        // Each axis grows on its own: layers of 320x100 and 200x240 give a map of 320x240.
        setContentSize(Size(std::max(_contentSize.width, layerSize.width),
                            std::max(_contentSize.height, layerSize.height)));
        // Skipped layers do not reach this line, so with the second of three layers hidden the
        // other two get 0 and 1.
        ++index;
    }
    return true;
}

// The record gives up its gids only once create has succeeded; after a failed create it still owns
// them.
TMXLayer* TMXTiledMap::parseLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) {
    TMXTilesetInfo* tileset = tilesetForLayer(layerInfo, mapInfo);
    TMXLayer* layer = TMXLayer::create(tileset, layerInfo, mapInfo);
    if (layer == nullptr) {
        return nullptr;
    }
    // The layer owns the gids now.
    layerInfo->setOwnTiles(false);
    if (!layer->setupTiles()) {
        return nullptr;
    }
    return layer;
}

// Tilesets are tried from the last to the first, and one cell with an id at or above firstGid is
// enough. With firstGids 1 and 101, cells 5 and 120 pick the second tileset, while cells 5 and 7
// fall through to the first.
TMXTilesetInfo* TMXTiledMap::tilesetForLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) {
    const std::uint32_t* tiles = layerInfo->getTiles();
    const Vector<TMXTilesetInfo*>& tilesets = mapInfo->getTilesets();
    if (tiles == nullptr || tilesets.empty()) {
        return nullptr;
    }
    const int cells = layerInfo->getCellCount();
    for (auto tileset = tilesets.rbegin(); tileset != tilesets.rend(); ++tileset) {
        const std::uint32_t firstGid = (*tileset)->getFirstGid();
        for (int cell = 0; cell < cells; ++cell) {
            // The flip bits are the highest ones: unmasked, 0x80000005 would compare as a huge id
            // instead of 5.
            const std::uint32_t id = tiles[cell] & ~TMXTileFlagsMask;
            if (id != 0 && id >= firstGid) {
                return *tileset;
            }
        }
    }
    return nullptr;
}

}  // namespace kumo
