#pragma once

#include "kumo/foundation/Ref.h"
#include "kumo/foundation/Size.h"
#include "kumo/foundation/Value.h"
#include "kumo/foundation/Vector.h"
#include "kumo/platform/SAXDelegator.h"
#include "kumo/scene/tilemaps/TMXLayerInfo.h"
#include "kumo/scene/tilemaps/TMXObjectGroup.h"
#include "kumo/scene/tilemaps/TMXTilesetInfo.h"

#include <cstdint>
#include <string>

namespace kumo {

// Map orientations.
constexpr int TMXOrientationOrthogonal = 0;
constexpr int TMXOrientationHexagonal = 1;
constexpr int TMXOrientationIsometric = 2;

// How a layer's tile data is written (OR-ed together).
constexpr int TMXDataPlain = 1 << 0;
constexpr int TMXDataBase64 = 1 << 1;
constexpr int TMXDataGzip = 1 << 2;
constexpr int TMXDataZlib = 1 << 3;

// The element a "property" belongs to.
constexpr int TMXParentNone = 0;
constexpr int TMXParentMap = 1;
constexpr int TMXParentLayer = 2;
constexpr int TMXParentObjectGroup = 3;
constexpr int TMXParentObject = 4;
constexpr int TMXParentTile = 5;

// The flag bits of a gid; the other 29 bits are the tile id (0: an empty cell).
constexpr std::uint32_t TMXTileFlipHorizontal = 0x80000000u;
constexpr std::uint32_t TMXTileFlipVertical = 0x40000000u;
constexpr std::uint32_t TMXTileFlipDiagonal = 0x20000000u;
constexpr std::uint32_t TMXTileFlagsMask = 0xE0000000u;

// Limits on what a map file may ask for; beyond them the file is refused, not allocated.
/// Cells of one layer (4 bytes of gid each).
constexpr int TMXMaxLayerCells = 1 << 20;
/// Pixels of a tile side, of spacing and of margin.
constexpr float TMXMaxTileSide = 65536.0f;

/// A tile-map file read into plain records: the map's orientation and sizes, its
/// tilesets, tile layers and object groups, and the properties of the map, the layers,
/// the groups, the objects and the tiles. It reads the file's XML as element events.
///
/// Files are outside input: sizes, gids and the layer data are checked against what the
/// map declares, and images may be named only beside the map or in the resources. A file
/// that breaks these rules is refused as a whole, with a log line.
class TMXMapInfo : public Ref, public SAXDelegator {
public:
    /// The map read from the file, or null when it cannot be read or is refused.
    static TMXMapInfo* create(const std::string& tmxFile);

    TMXMapInfo() = default;
    ~TMXMapInfo() override;

    bool initWithTMXFile(const std::string& tmxFile);
    /// Parses the file into this object; false when it cannot be read, is not XML or
    /// was refused.
    bool parseXMLFile(const std::string& xmlFilename);

    void startElement(void* ctx, const char* name, const char** atts) override;
    void endElement(void* ctx, const char* name) override;
    void textHandler(void* ctx, const char* s, int len) override;

    int getOrientation() const { return _orientation; }
    /// Tiles.
    const Size& getMapSize() const { return _mapSize; }
    /// Pixels.
    const Size& getTileSize() const { return _tileSize; }
    Vector<TMXLayerInfo*>& getLayers() { return _layers; }
    Vector<TMXTilesetInfo*>& getTilesets() { return _tilesets; }
    Vector<TMXObjectGroup*>& getObjectGroups() { return _objectGroups; }
    int getParentElement() const { return _parentElement; }
    int getParentGID() const { return _parentGID; }
    int getLayerAttribs() const { return _layerAttribs; }
    bool isStoringCharacters() const { return _storingCharacters; }
    ValueMap& getProperties() { return _properties; }
    ValueMapIntKey& getTileProperties() { return _tileProperties; }
    /// The full path of the map file.
    const std::string& getTMXFileName() const { return _TMXFileName; }
    const std::string& getResources() const { return _resources; }
    const std::string& getCurrentString() const { return _currentString; }

protected:
    void internalInit(const std::string& tmxFileName, const std::string& resourcePath);

private:
    // Element handlers, each with the element's attributes.
    void startMap(const ValueMap& attributes);
    void startTileset(const ValueMap& attributes);
    void startTile(const ValueMap& attributes);
    void startLayer(const ValueMap& attributes);
    void startObjectGroup(const ValueMap& attributes);
    void startImage(const ValueMap& attributes);
    void startData(const ValueMap& attributes);
    void startObject(const ValueMap& attributes);
    void startProperty(const ValueMap& attributes);
    void startPointList(const ValueMap& attributes, const char* key);
    void endData();

    /// Turns the collected base64 text into the last layer's gids.
    bool decodeBase64Data(TMXLayerInfo* layer);
    /// Turns the collected comma-separated text into the last layer's gids.
    bool decodeCsvData(TMXLayerInfo* layer);

    /// The full path of a file the map names, or "" (with the file refused) when the name
    /// is absolute or leads outside the map's folder and the resources.
    std::string pathOfNamedFile(const std::string& name, const char* what);
    /// Marks the file refused, with the reason in the log.
    void refuse(const char* format, ...) __attribute__((format(printf, 2, 3)));

    int _orientation = TMXOrientationOrthogonal;
    Size _mapSize;
    Size _tileSize;
    Vector<TMXLayerInfo*> _layers;
    Vector<TMXTilesetInfo*> _tilesets;
    Vector<TMXObjectGroup*> _objectGroups;
    int _parentElement = TMXParentNone;
    int _parentGID = 0;
    int _layerAttribs = TMXDataPlain;
    bool _storingCharacters = false;
    ValueMap _properties;
    int _xmlTileIndex = 0;
    std::string _TMXFileName;
    std::string _resources;
    std::string _currentString;
    ValueMapIntKey _tileProperties;
    int _currentFirstGID = -1;
    bool _recordFirstGID = true;

    // The encoding ("" plain, "base64" or "csv") and compression of the "data" element
    // being read.
    std::string _dataEncoding;
    std::string _dataCompression;
    // External tileset files being read; one may not name another.
    int _externalTilesetDepth = 0;
    bool _sawMap = false;
    bool _refused = false;
};

}  // namespace kumo
