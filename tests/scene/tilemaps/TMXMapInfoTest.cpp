/*
 * Parses map files from the test resources with TMXMapInfo::create and checks what the parse
 * leaves behind: map and tile sizes, tilesets, layers with their gids, object groups and
 * properties. A parametrised test flattens the layers into rows and compares them with the
 * expected gids its fixture supplies, while other tests pick out single values from a file. The
 * tileset rectangle test reads no file and fills in a tileset by hand instead.
 */
#include "kumo/scene/tilemaps/TMXMapInfo.h"

#include "scene/tilemaps/TileMapTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kumo::Rect;
using kumo::Size;
using kumo::TMXLayerInfo;
using kumo::TMXMapInfo;
using kumo::TMXObjectGroup;
using kumo::TMXTilesetInfo;
using kumo::ValueMap;
using kumo::ValueVector;

class TMXMapInfoTest : public kumo::test::TileMapResources {};

// The gids of every layer as the map info holds them, row by row.
std::vector<kumo::test::GidRows> gidsOf(TMXMapInfo* info) {
    std::vector<kumo::test::GidRows> layers;
    // Hidden layers are included: the info object keeps them, although the tiled map built from it
    // gives them no child.
    for (TMXLayerInfo* layer : info->getLayers()) {
        const auto width = static_cast<int>(layer->getLayerSize().width);
        const auto height = static_cast<int>(layer->getLayerSize().height);
        kumo::test::GidRows rows;
        // A layer without tiles yields no rows, so it shows up as a difference and not as a read
        // through a null pointer.
        for (int y = 0; y < height && layer->getTiles() != nullptr; ++y) {
            // Row y is the half-open range from y * width to (y + 1) * width. In a layer 10 wide,
            // row 2 is cells 20 to 29.
            rows.emplace_back(layer->getTiles() + y * width, layer->getTiles() + (y + 1) * width);
        }
        layers.push_back(rows);
    }
    return layers;
}

class EditorMapTest : public TMXMapInfoTest, public testing::WithParamInterface<const char*> {};

// Every cell of every layer, in every encoding, as Python read the same file.
TEST_P(EditorMapTest, ReadsEveryCellAsPythonDoes) {
    const std::string name = GetParam();
    TMXMapInfo* info = TMXMapInfo::create("maps/" + name + ".tmx");
    ASSERT_NE(info, nullptr);
    const std::vector<kumo::test::GidRows> expected = expectedGids(name);
    // Without this check, missing expectations and a map without layers would compare equal and
    // pass.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(gidsOf(info), expected);
}

// Each value is a file name without folder or extension, and it selects both the map and its
// expected gids.
INSTANTIATE_TEST_SUITE_P(Fixtures, EditorMapTest,
                         testing::Values("orthogonal_zlib", "isometric_gzip", "hexagonal_csv", "orthogonal_xml",
                                         "orthogonal_base64", "two_tilesets", "external_tileset",
                                         "turns_orthogonal", "turns_isometric", "turns_hexagonal"));

TEST_F(TMXMapInfoTest, ReadsTheMapTilesetsLayersAndProperties) {
    TMXMapInfo* info = TMXMapInfo::create("maps/orthogonal_zlib.tmx");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->getOrientation(), kumo::TMXOrientationOrthogonal);
    EXPECT_TRUE(info->getMapSize().equals(Size(10, 10)));
    EXPECT_TRUE(info->getTileSize().equals(Size(8, 8)));
    // The name is kept as the full resource path and not as it was passed in; the tileset's image
    // below is resolved in the same way.
    EXPECT_EQ(info->getTMXFileName(), resource("maps/orthogonal_zlib.tmx"));
    EXPECT_EQ(info->getProperties().at("title").asString(), "meadow");

    ASSERT_EQ(info->getTilesets().size(), 1);
    TMXTilesetInfo* tileset = info->getTilesets().at(0);
    EXPECT_EQ(tileset->getName(), "tiles");
    EXPECT_EQ(tileset->getFirstGid(), 1u);
    EXPECT_TRUE(tileset->getTileSize().equals(Size(8, 8)));
    EXPECT_EQ(tileset->getSourceImage(), resource("maps/tiles.png"));
    // The tile with id 5 is gid 6.
    EXPECT_EQ(info->getTileProperties().at(6).asValueMap().at("solid").asString(), "yes");

    ASSERT_EQ(info->getLayers().size(), 3);
    TMXLayerInfo* ground = info->getLayers().at(0);
    EXPECT_EQ(ground->getName(), "Ground");
    EXPECT_TRUE(ground->isVisible());
    EXPECT_EQ(ground->getOpacity(), 255);
    // A second property of the same name keeps the first value on a layer.
    EXPECT_EQ(ground->getProperties().at("kind").asString(), "ground");
    // The hidden layer is still parsed and keeps its place in the list, so the layer after it has
    // index 2.
    EXPECT_FALSE(info->getLayers().at(1)->isVisible());
    EXPECT_EQ(info->getLayers().at(2)->getOpacity(), 127);
    // The attributes are a set of bits, so the zlib bit is tested by itself and other bits may be
    // set beside it.
    EXPECT_NE(info->getLayerAttribs() & kumo::TMXDataZlib, 0);
}

TEST_F(TMXMapInfoTest, ObjectsSitInAYUpSystemWithTheirPointLists) {
    TMXMapInfo* info = TMXMapInfo::create("maps/orthogonal_zlib.tmx");
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->getObjectGroups().size(), 1);
    TMXObjectGroup* group = info->getObjectGroups().at(0);
    EXPECT_EQ(group->getGroupName(), "Things");
    EXPECT_EQ(group->getProperties().at("layer").asString(), "things");
    const ValueVector& objects = group->getObjects();
    ASSERT_EQ(objects.size(), 3u);

    const ValueMap& spawn = objects[0].asValueMap();
    EXPECT_EQ(spawn.at("name").asString(), "spawn");
    EXPECT_EQ(spawn.at("type").asString(), "start");
    // 80 high, from y 20 down by 8: the bottom edge is 52 above the map's foot.
    EXPECT_FLOAT_EQ(spawn.at("x").asFloat(), 10);
    EXPECT_FLOAT_EQ(spawn.at("y").asFloat(), 52);
    EXPECT_FLOAT_EQ(spawn.at("width").asFloat(), 16);
    EXPECT_FLOAT_EQ(spawn.at("height").asFloat(), 8);
    // A second property of the same name replaces the first on an object.
    EXPECT_EQ(spawn.at("hp").asString(), "4");

    // Polygons keep their points under "points" and polylines under "polylinePoints", so a reader
    // has to look for both keys.
    const ValueVector& polygon = objects[1].asValueMap().at("points").asValueVector();
    ASSERT_EQ(polygon.size(), 3u);
    EXPECT_EQ(polygon[1].asValueMap().at("x").asInt(), 32);
    EXPECT_EQ(polygon[2].asValueMap().at("y").asInt(), 32);

    const ValueVector& polyline = objects[2].asValueMap().at("polylinePoints").asValueVector();
    ASSERT_EQ(polyline.size(), 3u);
    // A pair without a comma gives a point with only x.
    EXPECT_EQ(polyline[1].asValueMap().at("x").asInt(), 5);
    // The key is absent and not zero, so code that reads such a point has to check for "y" before
    // taking it.
    EXPECT_EQ(polyline[1].asValueMap().count("y"), 0u);
    EXPECT_EQ(polyline[2].asValueMap().at("y").asInt(), 8);
}

// The map's element gives the first gid, 5, while the name and the image come from the tileset
// file it points to.
TEST_F(TMXMapInfoTest, AnExternalTilesetTakesTheFirstGidOfTheElementNamingIt) {
    TMXMapInfo* info = TMXMapInfo::create("maps/external_tileset.tmx");
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->getTilesets().size(), 1);
    EXPECT_EQ(info->getTilesets().at(0)->getName(), "external");
    EXPECT_EQ(info->getTilesets().at(0)->getFirstGid(), 5u);
    EXPECT_EQ(info->getTilesets().at(0)->getSourceImage(), resource("maps/tiles.png"));
}

TEST(TMXTilesetInfoTest, FindsATilesRectangleWithMarginAndSpacing) {
    TMXTilesetInfo tileset;
    tileset.setFirstGid(1);
    tileset.setTileSize(Size(30, 30));
    tileset.setMargin(2);
    tileset.setSpacing(2);
    tileset.setImageSize(Size(130, 130));
    // Four tiles of 30, three gaps of 2 and a margin of 2 on both sides make 120 + 6 + 4 = 130,
    // exactly the image's width. The height works out the same, hence 4 x 4 = 16 tiles.
    EXPECT_EQ(tileset.getTilesPerRow(), 4);
    EXPECT_EQ(tileset.getTileCount(), 16u);
    // Id 5 (gid 6) is the second of the second row; the flag bits do not count.
    EXPECT_TRUE(tileset.getRectForGID(6).equals(Rect(34, 34, 30, 30)));
    // The rectangle starts at 2 + 1 * (30 + 2) = 34 both ways, with or without a flag bit in the
    // gid.
    EXPECT_TRUE(tileset.getRectForGID(6 | kumo::TMXTileFlipHorizontal).equals(Rect(34, 34, 30, 30)));

    // An image narrower than one tile holds none.
    tileset.setImageSize(Size(20, 130));
    EXPECT_EQ(tileset.getTileCount(), 0u);
    // With no tiles there is nothing to point at, so a gid gets an empty rectangle and no division
    // by a row length of zero happens.
    EXPECT_TRUE(tileset.getRectForGID(6).equals(Rect::ZERO));
}

}  // namespace
