// Map files are outside input: every way of lying about sizes, gids, data or paths is
// refused as a whole, with a log line, and nothing is allocated beyond what the map may hold.

#include "kumo/scene/tilemaps/TMXTiledMap.h"

#include "scene/tilemaps/TileMapTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

using kumo::TMXTiledMap;
using kumo::test::base64;
using kumo::test::Bytes;
using kumo::test::deflated;
using kumo::test::layerText;
using kumo::test::mapText;
using kumo::test::packedGids;
using kumo::test::tilesetText;

// Four cells of four bytes each make 16 bytes of gids, the figure that the data cases are measured
// against.
const char* const kMap2x2 = "width=\"2\" height=\"2\" tilewidth=\"8\" tileheight=\"8\"";
const char* const kLayer2x2 = "width=\"2\" height=\"2\"";
// One gid for each cell, well inside the tileset, whose last gid is 16. A case that wants a bad
// gid therefore starts at 17.
const std::vector<std::uint32_t> kGids = {1, 2, 3, 4};

// An empty compression leaves the attribute out altogether instead of writing an empty one.
// Nothing is packed here: the caller passes data that is already deflated, which lets a case name
// a compression that does not match its bytes.
std::string base64Layer(const Bytes& data, const std::string& compression = "") {
    const std::string attributes =
        "encoding=\"base64\"" + (compression.empty() ? "" : " compression=\"" + compression + "\"");
    return layerText(kLayer2x2, attributes, base64(data));
}

// Appends zero bytes to a copy. Four extra bytes are one cell too many: 16 become 20.
Bytes withExtra(Bytes bytes, std::size_t extra) {
    bytes.insert(bytes.end(), extra, 0);
    return bytes;
}

// Cuts a copy from its end; less must not exceed the size, or the subtraction wraps around. The
// place of the call matters: shortening before deflated() gives a sound stream with too few gids,
// shortening after it gives a broken stream.
Bytes shortened(Bytes bytes, std::size_t less) {
    bytes.resize(bytes.size() - less);
    return bytes;
}

// Spoils one thing at a time: a case passes its own layer or its own tileset, and the other part
// stays good. The default image path climbs one folder because the map is written to bad/, beside
// maps/.
std::string plainMap(const std::string& layers, const std::string& tilesets = tilesetText("../maps/tiles.png")) {
    return mapText(kMap2x2, tilesets, layers);
}

// One row of the table. The name becomes part of the test's name, so it has to be unique and made
// of letters and digits.
struct RefusedMapCase {
    const char* name;
    std::string map;
    // A part of the expected log line, specific enough to tell that the map was refused for this
    // reason and not for another one.
    const char* logged;
    // Other files beside the map: name and text.
    std::vector<std::pair<std::string, std::string>> files = {};
};

// Serves the table and one plain test. GetParam() may be called from the parametrised test only.
class RefusedMapTest : public kumo::test::TileMapResources, public testing::WithParamInterface<RefusedMapCase> {};

TEST_P(RefusedMapTest, IsRefusedWithALogLine) {
    writeResource("bad/map.tmx", GetParam().map);
    // The companion files have to be in place before create() runs, since a tileset file is read
    // while the map loads.
    for (const auto& [name, text] : GetParam().files) {
        writeResource("bad/" + name, text);
    }
    // The log goes to standard output. Capturing ends before the checks, so that their own failure
    // messages are not swallowed.
    testing::internal::CaptureStdout();
    TMXTiledMap* map = TMXTiledMap::create("bad/map.tmx");
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(map, nullptr);
    // A null map alone could come from some other failure, so the reason in the log is checked
    // too; the whole output is printed when it is missing.
    EXPECT_NE(output.find(GetParam().logged), std::string::npos) << output;
}

// The good map these rows spoil loads.
TEST_F(RefusedMapTest, TheUnspoiledMapLoads) {
    // Uses the same helpers as the table, so a mistake in them shows here instead of making each
    // refusal pass for the wrong reason. In these cases 15 goes with "zlib" and 31 with "gzip".
    writeResource("bad/map.tmx", plainMap(base64Layer(deflated(packedGids(kGids), 15), "zlib")));
    EXPECT_NE(TMXTiledMap::create("bad/map.tmx"), nullptr);
}

// Taking 4, 1 or 8 bytes from the 16 leaves 12, 15 or 8, which the message names. Data that
// unpacks to too much is stopped at the 16-byte limit, so those cases expect a different message;
// the gzip one would grow by 64 << 20 bytes. The flagged gid still fails because 40 remains once
// its top bit is taken off. 4294967296 is one more than 32 bits hold. From bad/, "../maps" stays
// within the resources, while "../../" leaves them.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedMapTest,
    testing::Values(
        RefusedMapCase{"NegativeMapSize",
                       mapText("width=\"-2\" height=\"2\" tilewidth=\"8\" tileheight=\"8\"",
                               tilesetText("../maps/tiles.png"), base64Layer(packedGids(kGids))),
                       "is not a count of tiles"},
        RefusedMapCase{"FractionalMapSize",
                       mapText("width=\"2.5\" height=\"2\" tilewidth=\"8\" tileheight=\"8\"",
                               tilesetText("../maps/tiles.png"), base64Layer(packedGids(kGids))),
                       "is not a count of tiles"},
        RefusedMapCase{"HugeTiles",
                       mapText("width=\"2\" height=\"2\" tilewidth=\"1e9\" tileheight=\"8\"",
                               tilesetText("../maps/tiles.png"), base64Layer(packedGids(kGids))),
                       "tile size"},
        RefusedMapCase{"HugeLayer",
                       plainMap(layerText("width=\"100000\" height=\"100000\"", "", "")),
                       "at most 1048576 cells"},
        RefusedMapCase{"NegativeLayer", plainMap(layerText("width=\"-4\" height=\"2\"", "", "")), "at most"},
        RefusedMapCase{"TilesetWithoutTileSize",
                       plainMap(base64Layer(packedGids(kGids)),
                                "<tileset firstgid=\"1\" name=\"flat\" tilewidth=\"0\" tileheight=\"8\">"
                                "<image source=\"../maps/tiles.png\"/></tileset>"),
                       "out of range"},
        RefusedMapCase{"GidBeyondTheTileset", plainMap(base64Layer(packedGids({1, 2, 17, 4}))), "lies beyond"},
        RefusedMapCase{"FlaggedGidBeyondTheTileset",
                       plainMap(base64Layer(packedGids({1, 0x80000000u | 40u, 3, 4}))),
                       "lies beyond"},
        RefusedMapCase{"Base64DataShort", plainMap(base64Layer(shortened(packedGids(kGids), 4))), "holds 12 bytes"},
        RefusedMapCase{"Base64DataLong", plainMap(base64Layer(withExtra(packedGids(kGids), 4))), "holds 20 bytes"},
        RefusedMapCase{"Base64DataRagged", plainMap(base64Layer(shortened(packedGids(kGids), 1))), "holds 15 bytes"},
        RefusedMapCase{"NotBase64", plainMap(layerText(kLayer2x2, "encoding=\"base64\"", "A=")), "is not base64"},
        RefusedMapCase{"ZlibDataShort",
                       plainMap(base64Layer(deflated(shortened(packedGids(kGids), 4), 15), "zlib")),
                       "holds 12 bytes"},
        RefusedMapCase{"ZlibDataLong",
                       plainMap(base64Layer(deflated(withExtra(packedGids(kGids), 4), 15), "zlib")),
                       "does not unpack to at most 16 bytes"},
        RefusedMapCase{"GzipBomb",
                       plainMap(base64Layer(deflated(withExtra(packedGids(kGids), 64 << 20), 31), "gzip")),
                       "does not unpack"},
        RefusedMapCase{"GzipDataShort",
                       plainMap(base64Layer(deflated(shortened(packedGids(kGids), 8), 31), "gzip")),
                       "holds 8 bytes"},
        RefusedMapCase{"GzipTruncated",
                       plainMap(base64Layer(shortened(deflated(packedGids(kGids), 31), 6), "gzip")),
                       "does not unpack"},
        RefusedMapCase{"CompressedButNotSaid",
                       plainMap(base64Layer(deflated(packedGids(kGids), 15))),
                       "bytes of tiles"},
        RefusedMapCase{"CsvShort", plainMap(layerText(kLayer2x2, "encoding=\"csv\"", "1,2,\n3")), "holds 3 of its 4"},
        RefusedMapCase{"CsvLong", plainMap(layerText(kLayer2x2, "encoding=\"csv\"", "1,2,\n3,4,\n5")),
                       "more than its 4 cells"},
        RefusedMapCase{"CsvNotNumbers", plainMap(layerText(kLayer2x2, "encoding=\"csv\"", "1,2,x,4")), "no gid"},
        RefusedMapCase{"CsvGidTooBig", plainMap(layerText(kLayer2x2, "encoding=\"csv\"", "1,2,4294967296,4")),
                       "no gid"},
        RefusedMapCase{"XmlGidNotANumber",
                       plainMap(layerText(kLayer2x2, "", "<tile gid=\"1\"/><tile gid=\"-2\"/>")),
                       "is not a number"},
        RefusedMapCase{"AbsoluteImagePath",
                       plainMap(base64Layer(packedGids(kGids)), tilesetText("/usr/share/pixmaps/tiles.png")),
                       "lies outside the map's folder and the resources"},
        RefusedMapCase{"ImageClimbsOut",
                       plainMap(base64Layer(packedGids(kGids)), tilesetText("../../../../etc/tiles.png")),
                       "lies outside"},
        RefusedMapCase{"TilesetFileClimbsOut",
                       plainMap(base64Layer(packedGids(kGids)), "<tileset firstgid=\"1\" source=\"../../x.tsx\"/>"),
                       "lies outside"},
        RefusedMapCase{"TilesetFileNamesAnother",
                       plainMap(base64Layer(packedGids(kGids)), "<tileset firstgid=\"1\" source=\"a.tsx\"/>"),
                       "names another tileset file",
                       {{"a.tsx", "<tileset name=\"a\" source=\"a.tsx\"/>"}}},
        RefusedMapCase{"MissingTilesetFile",
                       plainMap(base64Layer(packedGids(kGids)), "<tileset firstgid=\"1\" source=\"none.tsx\"/>"),
                       "cannot read the tileset file"},
        RefusedMapCase{"MissingImage",
                       plainMap(base64Layer(packedGids(kGids)), tilesetText("missing.png")),
                       "cannot load the image"},
        RefusedMapCase{"NoMap", "<?xml version=\"1.0\"?><world name=\"t\"/>", "holds no map"},
        RefusedMapCase{"BrokenXml", "<map width=\"2\"><layer>", "not well-formed"}),
    [](const testing::TestParamInfo<RefusedMapCase>& info) { return info.param.name; });

}  // namespace
