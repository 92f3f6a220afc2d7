/*
 * Builds a map record from TMX XML in one pass of parser callbacks. startElement sends each known
 * element to a handler that adds a layer, tileset or object group, or fills in the newest one,
 * while _parentElement tells properties and tile elements what they belong to. Cell data is stored
 * directly as tile elements arrive, or gathered by textHandler and decoded in endData. A tileset
 * kept in its own file is read by a nested parser reporting to the same object. Once refuse has
 * been called, later callbacks do nothing and the load fails.
 */
#include "kumo/scene/tilemaps/TMXMapInfo.h"

#include "kumo/foundation/Director.h"
#include "kumo/foundation/Log.h"
#include "kumo/platform/Base64.h"
#include "kumo/platform/FileUtils.h"
#include "kumo/platform/SAXParser.h"
#include "kumo/platform/ZipUtils.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace kumo {

namespace {

// The result refers into the map or to the shared null value, so it must not outlive the
// attributes it was looked up in.
const Value& attribute(const ValueMap& attributes, const char* name) {
    const auto found = attributes.find(name);
    return found == attributes.end() ? Value::Null : found->second;
}

// A missing attribute goes through the null value's conversion; startTileset and startData count
// on that text being empty.
std::string text(const ValueMap& attributes, const char* name) { return attribute(attributes, name).asString(); }
int integer(const ValueMap& attributes, const char* name) { return attribute(attributes, name).asInt(); }
float number(const ValueMap& attributes, const char* name) { return attribute(attributes, name).asFloat(); }

// A count of tiles along one side: a whole number from 0 up.
bool isTileCount(float value) { return value >= 0.0f && value <= static_cast<float>(TMXMaxLayerCells) && std::floor(value) == value; }

// A size in pixels: from 0 (or above it, when zero is no size) to the largest allowed.
bool isPixelSize(float value, bool mayBeZero) {
    // NaN fails these comparisons, so a size that is not a number is turned away as well.
    return (mayBeZero ? value >= 0.0f : value > 0.0f) && value <= TMXMaxTileSide;
}

// The directory part of a path, with its final '/'; "" when it has none.
std::string directoryOf(const std::string& path) {
    // "maps/a.tmx" gives "maps/", so a file name can be appended without adding a separator.
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// An unsigned 32-bit decimal number (a gid, with its flag bits); false when the text is
// not one.
bool parseGid(const char* begin, const char* end, std::uint32_t* gid) {
    while (begin < end && (*begin == ' ' || *begin == '\t' || *begin == '\n' || *begin == '\r')) {
        ++begin;
    }
    while (end > begin && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\n' || end[-1] == '\r')) {
        --end;
    }
    if (begin == end) {
        return false;
    }
    // The sum is 64 bits wide and checked after each digit, so it cannot wrap before the check:
    // 4294967295 is accepted, 4294967296 is not.
    std::uint64_t value = 0;
    for (const char* c = begin; c < end; ++c) {
        if (*c < '0' || *c > '9') {
            return false;
        }
        value = value * 10 + static_cast<std::uint64_t>(*c - '0');
        if (value > std::numeric_limits<std::uint32_t>::max()) {
            return false;
        }
    }
    *gid = static_cast<std::uint32_t>(value);
    // The caller's gid is written on success alone; after a false return it still holds its
    // earlier value.
    return true;
}

// atoi's reading of a coordinate, saturated at the int range.
long long coordinate(const std::string& textValue) { return Value(textValue).asInt(); }

// Callers add two int values as long long and narrow the sum here, so 2147483647 + 10 gives
// 2147483647 instead of overflowing.
int saturated(long long value) {
    return static_cast<int>(std::clamp<long long>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

// The record is returned autoreleased, so a caller that keeps it has to retain it. A failed load
// is deleted at once and gives null.
TMXMapInfo* TMXMapInfo::create(const std::string& tmxFile) {
    auto* info = new (std::nothrow) TMXMapInfo();
    if (info != nullptr && info->initWithTMXFile(tmxFile)) {
        info->autorelease();
        return info;
    }
    delete info;
    return nullptr;
}

TMXMapInfo::~TMXMapInfo() = default;

// Sets the parse state back to its start. An empty argument leaves the matching path member as it
// was, and a first gid of -1 means none has been carried over yet.
void TMXMapInfo::internalInit(const std::string& tmxFileName, const std::string& resourcePath) {
    if (!tmxFileName.empty()) {
        _TMXFileName = FileUtils::getInstance()->fullPathForFilename(tmxFileName);
    }
    if (!resourcePath.empty()) {
        _resources = resourcePath;
    }
    _objectGroups.reserve(4);
    _currentString.clear();
    _storingCharacters = false;
    _layerAttribs = TMXDataPlain;
    _parentElement = TMXParentNone;
    _currentFirstGID = -1;
}

bool TMXMapInfo::initWithTMXFile(const std::string& tmxFile) {
    internalInit(tmxFile, "");
    if (!parseXMLFile(_TMXFileName)) {
        log("TMXMapInfo: cannot read the map %s", tmxFile.c_str());
        return false;
    }
    // Well-formed XML without a map element, such as a tileset file opened by itself, parses
    // without error and is caught here.
    if (!_sawMap) {
        log("TMXMapInfo: %s holds no map", tmxFile.c_str());
        return false;
    }
    return true;
}

// Each call has its own parser, which lets startTileset read a second file while the outer parse
// is still inside a callback. Both parsers report to this object.
bool TMXMapInfo::parseXMLFile(const std::string& xmlFilename) {
    SAXParser parser;
    if (!parser.init("UTF-8")) {
        return false;
    }
    parser.setDelegator(this);
    const bool parsed = parser.parse(FileUtils::getInstance()->fullPathForFilename(xmlFilename));
    // A refusal does not stop the parser, which may still report success, so the flag has to be
    // tested too.
    return parsed && !_refused;
}

// Logs the reason, cut to 511 characters, and sets the flag tested by startElement, endElement,
// textHandler and parseXMLFile. It does not leave the calling handler, which must return by itself
// where going on would do harm.
void TMXMapInfo::refuse(const char* format, ...) {
    char reason[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(reason, sizeof reason, format, arguments);
    va_end(arguments);
    log("TMXMapInfo: refused %s: %s", _TMXFileName.c_str(), reason);
    _refused = true;
}

// Resolves a name written in the map. With the map at "maps/a.tmx", "t.png" is tried as
// "maps/t.png"; when the map path has no directory, the resource path is put in front if there is
// one. An empty result means the load has already been refused, so callers just return.
std::string TMXMapInfo::pathOfNamedFile(const std::string& name, const char* what) {
    FileUtils* files = FileUtils::getInstance();
    std::string path;
    // An absolute name leaves the path empty and is therefore refused below.
    if (!files->isAbsolutePath(name)) {
        const std::string directory = directoryOf(_TMXFileName);
        const std::string joined = !directory.empty()      ? directory + name
                                   : _resources.empty() ? name
                                                        : _resources + "/" + name;
        path = files->confinedResourcePath(joined, directory);
    }
    if (path.empty()) {
        refuse("the %s %s lies outside the map's folder and the resources", what, name.c_str());
    }
    return path;
}

// Elements

void TMXMapInfo::startElement(void* /*ctx*/, const char* name, const char** atts) {
    if (_refused) {
        return;
    }
    ValueMap attributes;
    // The parser hands over names and values in turn, ended by a null pointer, hence the step of
    // two.
    for (const char** att = atts; att != nullptr && att[0] != nullptr && att[1] != nullptr; att += 2) {
        // A repeated name keeps its first value.
        attributes.emplace(att[0], Value(att[1]));
    }
    // Elements not named here are skipped without a message, while their children are still
    // reported and handled.
    const std::string element = name;
    if (element == "map") {
        startMap(attributes);
    } else if (element == "tileset") {
        startTileset(attributes);
    } else if (element == "tile") {
        startTile(attributes);
    } else if (element == "layer") {
        startLayer(attributes);
    } else if (element == "objectgroup") {
        startObjectGroup(attributes);
    } else if (element == "image") {
        startImage(attributes);
    } else if (element == "data") {
        startData(attributes);
    } else if (element == "object") {
        startObject(attributes);
    } else if (element == "property") {
        startProperty(attributes);
    } else if (element == "polygon") {
        startPointList(attributes, "points");
    } else if (element == "polyline") {
        startPointList(attributes, "polylinePoints");
    }
}

// An orientation other than the three known words leaves _orientation unchanged. The tile size set
// here is used later by object groups and objects, so the map element has to come before them.
void TMXMapInfo::startMap(const ValueMap& attributes) {
    _sawMap = true;
    const std::string orientation = text(attributes, "orientation");
    if (orientation == "orthogonal") {
        _orientation = TMXOrientationOrthogonal;
    } else if (orientation == "isometric") {
        _orientation = TMXOrientationIsometric;
    } else if (orientation == "hexagonal") {
        _orientation = TMXOrientationHexagonal;
    }
    _mapSize = Size(number(attributes, "width"), number(attributes, "height"));
    _tileSize = Size(number(attributes, "tilewidth"), number(attributes, "tileheight"));
    if (!isTileCount(_mapSize.width) || !isTileCount(_mapSize.height)) {
        refuse("the map size %g x %g is not a count of tiles", _mapSize.width, _mapSize.height);
    } else if (!isPixelSize(_tileSize.width, true) || !isPixelSize(_tileSize.height, true)) {
        // Zero is accepted for the map's tile size, unlike a tileset's tile size, which must be
        // above zero.
        refuse("the tile size %g x %g is out of range", _tileSize.width, _tileSize.height);
    }
    _parentElement = TMXParentMap;
}

// Handles both forms of the element. One with a source only carries its first gid over to the
// nested parse, where the tileset element of that file comes back here without a source and makes
// the record.
void TMXMapInfo::startTileset(const ValueMap& attributes) {
    const std::string externalFile = text(attributes, "source");
    if (!externalFile.empty()) {
        // One level of nesting is allowed, so a tileset file that names itself cannot recurse
        // without end.
        if (_externalTilesetDepth > 0) {
            refuse("the tileset file %s names another tileset file", externalFile.c_str());
            return;
        }
        const std::string path = pathOfNamedFile(externalFile, "tileset file");
        if (path.empty()) {
            return;
        }
        // The first gid stands in the map, not in the tileset file. For firstgid 101 the value
        // waits here, and the cleared flag makes the nested call use 101 instead of its own
        // attribute.
        _currentFirstGID = std::max(0, integer(attributes, "firstgid"));
        _recordFirstGID = false;
        ++_externalTilesetDepth;
        const bool parsed = parseXMLFile(path);
        --_externalTilesetDepth;
        // When the nested parse was refused, the reason is already logged; this message is for a
        // file that could not be read or parsed.
        if (!parsed && !_refused) {
            refuse("cannot read the tileset file %s", externalFile.c_str());
        }
        return;
    }
    auto* tileset = new (std::nothrow) TMXTilesetInfo();
    if (tileset == nullptr) {
        refuse("no memory for a tileset");
        return;
    }
    tileset->setName(text(attributes, "name"));
    if (_recordFirstGID) {
        tileset->setFirstGid(static_cast<std::uint32_t>(std::max(0, integer(attributes, "firstgid"))));
    } else {
        tileset->setFirstGid(static_cast<std::uint32_t>(std::max(0, _currentFirstGID)));
        _currentFirstGID = 0;
    }
    tileset->setSpacing(integer(attributes, "spacing"));
    tileset->setMargin(integer(attributes, "margin"));
    tileset->setTileSize(Size(number(attributes, "tilewidth"), number(attributes, "tileheight")));
    const bool sizesUsable =
        isPixelSize(tileset->getTileSize().width, false) && isPixelSize(tileset->getTileSize().height, false) &&
        isPixelSize(static_cast<float>(tileset->getSpacing()), true) &&
        isPixelSize(static_cast<float>(tileset->getMargin()), true);
    _tilesets.pushBack(tileset);
    // Drops the reference from new; the list's own reference keeps the tileset alive for the
    // message below.
    tileset->release();
    if (!sizesUsable) {
        refuse("the tileset %s has a tile size, spacing or margin out of range", tileset->getName().c_str());
    }
}

// A tile element means two things. Inside a layer it is the next cell of plain data; elsewhere it
// opens the properties of one tile of the newest tileset.
void TMXMapInfo::startTile(const ValueMap& attributes) {
    if (_parentElement == TMXParentLayer) {
        // Plain tile data: one element per cell, in order; cells past the layer's end are
        // ignored.
        TMXLayerInfo* layer = _layers.empty() ? nullptr : _layers.back();
        // The array is null until startData allocates it for plain data, so a tile element ahead
        // of that is ignored.
        if (layer == nullptr || layer->getTiles() == nullptr || _xmlTileIndex >= layer->getCellCount()) {
            return;
        }
        std::uint32_t gid = 0;
        const std::string written = text(attributes, "gid");
        // A tile without a gid attribute is an empty cell and stores 0; text that is present but
        // no number refuses the map.
        if (!written.empty() && !parseGid(written.data(), written.data() + written.size(), &gid)) {
            refuse("the tile gid \"%s\" is not a number", written.c_str());
            return;
        }
        layer->getTiles()[_xmlTileIndex++] = gid;
        return;
    }
    if (_tilesets.empty()) {
        return;
    }
    // Tile ids count from 0 within their tileset: first gid 101 and id 4 give 105, the key under
    // which startProperty files the tile's properties.
    _parentGID = static_cast<int>(_tilesets.back()->getFirstGid() + static_cast<std::uint32_t>(integer(attributes, "id")));
    // Starts from an empty map, so a second element for the same gid discards the properties read
    // before.
    _tileProperties[_parentGID] = Value(ValueMap());
    _parentElement = TMXParentTile;
}

void TMXMapInfo::startLayer(const ValueMap& attributes) {
    auto* layer = new (std::nothrow) TMXLayerInfo();
    if (layer == nullptr) {
        refuse("no memory for a layer");
        return;
    }
    layer->setName(text(attributes, "name"));
    const Size size(number(attributes, "width"), number(attributes, "height"));
    layer->setLayerSize(size);
    const Value& visible = attribute(attributes, "visible");
    // A layer is visible unless the attribute says otherwise.
    layer->setVisible(visible.isNull() ? true : visible.asBool());
    const Value& opacity = attribute(attributes, "opacity");
    if (!opacity.isNull()) {
        // Clamping passes NaN through, and converting NaN to an integer is undefined, so it
        // becomes 255. An opacity of 0.5 gives 127.5, stored as 127.
        const float clamped = std::clamp(opacity.asFloat(), 0.0f, 1.0f);
        layer->setOpacity(static_cast<std::uint8_t>(std::isnan(clamped) ? 255.0f : clamped * 255.0f));
    }
    layer->setOffset(Vec2(number(attributes, "x"), number(attributes, "y")));
    _layers.pushBack(layer);
    layer->release();
    _parentElement = TMXParentLayer;
    // Each side may be within the limit while the product is not, so both are checked. A refusal
    // here keeps startData from allocating for the bad size and getCellCount from overflowing.
    if (!isTileCount(size.width) || !isTileCount(size.height) ||
        size.width * size.height > static_cast<float>(TMXMaxLayerCells)) {
        refuse("the layer %s is %g x %g tiles (at most %d cells, whole numbers)", layer->getName().c_str(),
               size.width, size.height, TMXMaxLayerCells);
    }
}

// Needs the map's tile size to be known already: an x of 2 with tiles 32 pixels wide gives an
// offset of 64 pixels.
void TMXMapInfo::startObjectGroup(const ValueMap& attributes) {
    auto* group = new (std::nothrow) TMXObjectGroup();
    if (group == nullptr) {
        refuse("no memory for an object group");
        return;
    }
    group->setGroupName(text(attributes, "name"));
    // The offset is written in tiles.
    group->setPositionOffset(
        Vec2(number(attributes, "x") * _tileSize.width, number(attributes, "y") * _tileSize.height));
    _objectGroups.pushBack(group);
    group->release();
    _parentElement = TMXParentObjectGroup;
}

// The image goes to the newest tileset, and a later image element replaces the path of an earlier
// one.
void TMXMapInfo::startImage(const ValueMap& attributes) {
    if (_tilesets.empty()) {
        return;
    }
    const std::string path = pathOfNamedFile(text(attributes, "source"), "image");
    if (!path.empty()) {
        _tilesets.back()->setSourceImage(path);
    }
}

// Prepares for the cell data by its encoding: plain data gets its array now, base64 and CSV start
// collecting text for endData. With another encoding nothing is collected, and endData logs it.
void TMXMapInfo::startData(const ValueMap& attributes) {
    TMXLayerInfo* layer = _layers.empty() ? nullptr : _layers.back();
    if (layer == nullptr) {
        return;
    }
    _dataEncoding = text(attributes, "encoding");
    _dataCompression = text(attributes, "compression");
    const std::string& compression = _dataCompression;
    if (_dataEncoding.empty()) {
        // These bits are only ever added during a parse, so they build up over the layers; endData
        // goes by the encoding and compression strings of the current element.
        _layerAttribs |= TMXDataPlain;
        // Zeroed memory makes cells without a tile element empty. At least one element is
        // requested, because a null result for a layer of no cells would look like a failed
        // allocation.
        auto* tiles = static_cast<std::uint32_t*>(
            std::calloc(static_cast<std::size_t>(std::max(layer->getCellCount(), 1)), sizeof(std::uint32_t)));
        if (tiles == nullptr) {
            refuse("no memory for the layer %s", layer->getName().c_str());
            return;
        }
        layer->setTiles(tiles);
        _xmlTileIndex = 0;
    } else if (_dataEncoding == "base64") {
        _layerAttribs |= TMXDataBase64;
        _storingCharacters = true;
        _currentString.clear();
        if (compression == "gzip") {
            _layerAttribs |= TMXDataGzip;
        } else if (compression == "zlib") {
            _layerAttribs |= TMXDataZlib;
        }
    } else if (_dataEncoding == "csv") {
        _storingCharacters = true;
        _currentString.clear();
    }
}

// Adds the object to the newest group, turning pixels measured down from the top into points
// measured up from the bottom.
void TMXMapInfo::startObject(const ValueMap& attributes) {
    if (_objectGroups.empty()) {
        return;
    }
    TMXObjectGroup* group = _objectGroups.back();
    ValueMap object;
    // These are the raw attributes, null where missing. Width and height are replaced below by
    // scaled numbers, while name, type and gid stay as written.
    for (const char* key : {"name", "type", "width", "height", "gid"}) {
        object[key] = attribute(attributes, key);
    }
    const float scale = Director::getInstance()->getContentScaleFactor();
    const auto x = static_cast<float>(integer(attributes, "x"));
    const auto y = static_cast<float>(integer(attributes, "y"));
    const auto height = static_cast<float>(integer(attributes, "height"));
    const Vec2& offset = group->getPositionOffset();
    // The bottom-left corner in a y-up system.
    const float bottom = _mapSize.height * _tileSize.height - y - offset.y - height;
    object["x"] = Value((x + offset.x) / scale);
    object["y"] = Value(bottom / scale);
    object["width"] = Value(static_cast<float>(integer(attributes, "width")) / scale);
    object["height"] = Value(height / scale);
    group->getObjects().push_back(Value(std::move(object)));
    _parentElement = TMXParentObject;
}

// Files the property under whatever _parentElement names. A repeated name keeps its first value on
// a map, layer or group, but its last value on an object or tile.
void TMXMapInfo::startProperty(const ValueMap& attributes) {
    const std::string name = text(attributes, "name");
    const Value value = attribute(attributes, "value");
    switch (_parentElement) {
        case TMXParentMap:
            _properties.emplace(name, value);
            break;
        case TMXParentLayer:
            if (!_layers.empty()) {
                _layers.back()->getProperties().emplace(name, value);
            }
            break;
        case TMXParentObjectGroup:
            if (!_objectGroups.empty()) {
                _objectGroups.back()->getProperties().emplace(name, value);
            }
            break;
        case TMXParentObject:
            if (!_objectGroups.empty() && !_objectGroups.back()->getObjects().empty()) {
                _objectGroups.back()->getObjects().back().asValueMap()[name] = value;
            }
            break;
        case TMXParentTile:
            _tileProperties[_parentGID].asValueMap()[name] = value;
            break;
        // After the enclosing element has ended there is no parent, and the property is dropped.
        default:
            break;
    }
}

// Stores the points under the key in the newest object. The group's offset is added, but not the
// object's position, and y is not flipped: with offset 64,0 the pair "10,5" becomes x 74, y 5.
void TMXMapInfo::startPointList(const ValueMap& attributes, const char* key) {
    const std::string points = text(attributes, "points");
    if (points.empty() || _objectGroups.empty() || _objectGroups.back()->getObjects().empty()) {
        return;
    }
    TMXObjectGroup* group = _objectGroups.back();
    const long long offsetX = saturated(static_cast<long long>(Value(group->getPositionOffset().x).asInt()));
    const long long offsetY = saturated(static_cast<long long>(Value(group->getPositionOffset().y).asInt()));
    ValueVector list;
    list.reserve(10);
    std::size_t start = 0;
    while (start < points.size()) {
        std::size_t end = points.find(' ', start);
        if (end == std::string::npos) {
            end = points.size();
        }
        const std::string pair = points.substr(start, end - start);
        // After the last pair this lies past the end of the text and ends the loop.
        start = end + 1;
        // Two spaces in a row give an empty piece, which is not a point.
        if (pair.empty()) {
            continue;
        }
        ValueMap point;
        const std::size_t comma = pair.find(',');
        point["x"] = Value(saturated(offsetX + coordinate(pair.substr(0, comma))));
        // A piece without a comma yields a point that has x and no y.
        if (comma != std::string::npos) {
            point["y"] = Value(saturated(offsetY + coordinate(pair.substr(comma + 1))));
        }
        list.push_back(Value(std::move(point)));
    }
    group->getObjects().back().asValueMap()[key] = Value(std::move(list));
}

void TMXMapInfo::endElement(void* /*ctx*/, const char* name) {
    if (_refused) {
        return;
    }
    const std::string element = name;
    if (element == "data") {
        endData();
    } else if (element == "map" || element == "layer" || element == "objectgroup" || element == "object") {
        // The parent is cleared, not restored to the enclosing element, so a group's own
        // properties count only when they come before its objects.
        _parentElement = TMXParentNone;
    } else if (element == "tileset") {
        // Ends the carry-over from an external tileset, so the next one reads its own firstgid
        // attribute again.
        _recordFirstGID = true;
    }
}

void TMXMapInfo::endData() {
    TMXLayerInfo* layer = _layers.empty() ? nullptr : _layers.back();
    const std::string encoding = _dataEncoding;
    // The encoding is taken and cleared, and collecting stops, so that text between later elements
    // is not added to the buffer.
    _dataEncoding.clear();
    _storingCharacters = false;
    if (layer == nullptr) {
        return;
    }
    // Each data element is read by its own encoding: a map may mix them.
    if (encoding == "base64") {
        if (decodeBase64Data(layer)) {
            _currentString.clear();
        }
    } else if (encoding == "csv") {
        if (decodeCsvData(layer)) {
            _currentString.clear();
        }
    } else if (encoding.empty()) {
        _xmlTileIndex = 0;
    } else {
        log("TMXMapInfo: the layer %s of %s has data in an encoding not read here (%s)", layer->getName().c_str(),
            _TMXFileName.c_str(), encoding.c_str());
    }
}

// Turns the collected text into the layer's gids: base64, then unpacking if compressed, then a
// length check and byte order. The buffer belongs to this method until setTiles takes it, so each
// earlier exit has to free it.
bool TMXMapInfo::decodeBase64Data(TMXLayerInfo* layer) {
    // Four bytes per cell: a layer of 10 x 10 tiles expects 400.
    const auto expected = static_cast<ssize_t>(layer->getCellCount()) * 4;
    unsigned char* decoded = nullptr;
    ssize_t length = base64Decode(reinterpret_cast<const unsigned char*>(_currentString.data()),
                                  static_cast<unsigned int>(_currentString.size()), &decoded);
    if (decoded == nullptr) {
        refuse("the data of the layer %s is not base64", layer->getName().c_str());
        return false;
    }
    // A layer without cells keeps its null array, whatever the data held.
    if (expected == 0) {
        std::free(decoded);
        return true;
    }
    if (_dataCompression == "gzip" || _dataCompression == "zlib") {
        // No more than the layer can hold is unpacked: longer data fails here.
        unsigned char* inflated = nullptr;
        length = ZipUtils::inflateMemoryWithHint(decoded, length, &inflated, expected, expected);
        // The packed bytes are done with whether or not unpacking worked. From here on the
        // variable holds the unpacked buffer, so the code below need not know which case it was.
        std::free(decoded);
        decoded = inflated;
        if (inflated == nullptr) {
            refuse("the %s data of the layer %s does not unpack to at most %zd bytes", _dataCompression.c_str(),
                   layer->getName().c_str(), expected);
            return false;
        }
    }
    // The length must match exactly, since other code takes the array to hold one gid per cell.
    if (length != expected) {
        std::free(decoded);
        refuse("the layer %s holds %zd bytes of tiles where its %d cells take %zd", layer->getName().c_str(), length,
               layer->getCellCount(), expected);
        return false;
    }
    // Gids are little-endian 32-bit numbers.
    auto* gids = reinterpret_cast<std::uint32_t*>(decoded);
    // Rewrites the buffer in place. Each gid is put together from its four bytes before they are
    // overwritten, so the result is the same on any host byte order: bytes 01 00 00 80 give
    // 0x80000001, gid 1 with the top flag bit set.
    for (ssize_t cell = 0; cell < expected / 4; ++cell) {
        const unsigned char* b = decoded + cell * 4;
        const std::uint32_t gid = std::uint32_t{b[0]} | (std::uint32_t{b[1]} << 8) | (std::uint32_t{b[2]} << 16) |
                                  (std::uint32_t{b[3]} << 24);
        std::memcpy(&gids[cell], &gid, sizeof gid);
    }
    layer->setTiles(gids);
    return true;
}

// Fills a fresh array from the comma-separated text and hands it to the layer only when the count
// is exactly right; on failure the array is freed and the layer left unchanged.
bool TMXMapInfo::decodeCsvData(TMXLayerInfo* layer) {
    const int cells = layer->getCellCount();
    auto* gids = static_cast<std::uint32_t*>(std::calloc(static_cast<std::size_t>(std::max(cells, 1)), sizeof(std::uint32_t)));
    if (gids == nullptr) {
        refuse("no memory for the layer %s", layer->getName().c_str());
        return false;
    }
    int count = 0;
    const char* cursor = _currentString.data();
    const char* const end = cursor + _currentString.size();
    // The cursor may equal the end, after a final comma or with empty text; the search then covers
    // no bytes, finds no comma, and the loop stops.
    while (cursor <= end) {
        const char* comma = static_cast<const char*>(std::memchr(cursor, ',', static_cast<std::size_t>(end - cursor)));
        const char* tokenEnd = comma != nullptr ? comma : end;
        const bool blank = std::all_of(cursor, tokenEnd, [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
        // Blank pieces are skipped and not read as 0, so line breaks and a trailing comma do no
        // harm: "1,2," followed by a newline holds two gids.
        if (!blank) {
            std::uint32_t gid = 0;
            // The count is tested first, so a surplus value is never written past the array.
            if (count >= cells || !parseGid(cursor, tokenEnd, &gid)) {
                std::free(gids);
                // Both messages take a name and then an int, so one argument list serves either.
                refuse(count >= cells ? "the CSV data of the layer %s holds more than its %d cells"
                                      : "the CSV data of the layer %s has a value that is no gid (cell %d)",
                       layer->getName().c_str(), count >= cells ? cells : count);
                return false;
            }
            gids[count++] = gid;
        }
        if (comma == nullptr) {
            break;
        }
        cursor = comma + 1;
    }
    if (count != cells) {
        std::free(gids);
        refuse("the CSV data of the layer %s holds %d of its %d cells", layer->getName().c_str(), count, cells);
        return false;
    }
    layer->setTiles(gids);
    return true;
}

// A parser may deliver one run of text in several pieces, so each is appended, by length because
// the piece need not end in a null character.
void TMXMapInfo::textHandler(void* /*ctx*/, const char* s, int len) {
    if (_storingCharacters && !_refused && len > 0) {
        _currentString.append(s, static_cast<std::size_t>(len));
    }
}

}  // namespace kumo
