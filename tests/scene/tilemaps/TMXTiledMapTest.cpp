/*
 * Loads tiled maps and checks them in stages: the layers that become children, the quads each
 * layer puts in its texture atlas, and the pixels that reach a render target. Maps come from the
 * fixture files or are written by a test just before it loads them. Cell checks go from a cell to
 * its quad through the layer's atlas index array, and compare it with positions worked out apart
 * from the engine. The drawing tests need a texture, a target, a projection and the renderer's
 * buffers, set up in that order, before they visit and render the map.
 */
#include "kumo/scene/tilemaps/TMXTiledMap.h"

#include "graphics/RenderTarget.h"
#include "kumo/graphics/GLProgram.h"
#include "kumo/graphics/Renderer.h"
#include "kumo/graphics/TextureAtlas.h"
#include "kumo/platform/Image.h"
#include "kumo/scene/sprites/Sprite.h"
#include "kumo/scene/tilemaps/TMXLayer.h"
#include "kumo/scene/tilemaps/TMXMapInfo.h"
#include "scene/tilemaps/TileMapTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using kumo::Mat4;
using kumo::Node;
using kumo::Size;
using kumo::TMXLayer;
using kumo::TMXTiledMap;
using kumo::V3F_C4B_T2F;
using kumo::V3F_C4B_T2F_Quad;
using kumo::Vec2;
using kumo::test::GidRows;

// The flag bits share the gid's word with the tile number, so a gid has to be masked with ~kFlags
// before it is used as a number.
constexpr std::uint32_t kFlags = kumo::TMXTileFlagsMask;

class TMXTiledMapTest : public kumo::test::TileMapResources {
protected:
    // A map of `width` x `height` cells of gid `gid` with `tile` x `tile` pixel tiles from a
    // 64 x 64 one-colour image, in the orientation.
    TMXTiledMap* uniformMap(const std::string& orientation, int width, int height, float tileWidth, float tileHeight,
                            const std::string& layerProperties = "") {
        // The tiles are cut from this one image, so a tile size above 64 would leave the tileset
        // without any tile and gid 1 out of range.
        EXPECT_TRUE(kumo::test::writeSolidPng(resource("uniform/big.png"), 64, 64));
        const std::vector<std::uint32_t> gids(static_cast<std::size_t>(width * height), 1);
        char mapAttributes[160];
        // snprintf cuts off at the buffer's size, so a longer attribute list would be truncated
        // and not overrun the array. %g writes 32 as "32", without trailing zeros.
        std::snprintf(mapAttributes, sizeof mapAttributes, "width=\"%d\" height=\"%d\" tilewidth=\"%g\" tileheight=\"%g\"",
                      width, height, static_cast<double>(tileWidth), static_cast<double>(tileHeight));
        char tileset[200];
        std::snprintf(tileset, sizeof tileset,
                      "<tileset firstgid=\"1\" name=\"big\" tilewidth=\"%g\" tileheight=\"%g\"><image "
                      "source=\"big.png\"/></tileset>",
                      static_cast<double>(tileWidth), static_cast<double>(tileHeight));
        // The layer is spelled out here because its properties go inside the layer element, in
        // front of the data.
        std::string text = kumo::test::mapText(
            mapAttributes, tileset,
            "<layer name=\"Ground\" width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) +
                "\">" + layerProperties + "<data encoding=\"base64\">" +
                kumo::test::base64(kumo::test::packedGids(gids)) + "</data></layer>");
        // Relies on the map text naming "orthogonal" first as its orientation. If the word were
        // not found, replace() would throw on the position it is given.
        const std::size_t orientationAt = text.find("orthogonal");
        text.replace(orientationAt, std::string("orthogonal").size(), orientation);
        // Each call overwrites the same file. A test may still build two maps in turn, because the
        // first one is loaded before the second is written.
        writeResource("uniform/map.tmx", text);
        return TMXTiledMap::create("uniform/map.tmx");
    }

    // The atlas quad of the cell, found through the layer's atlas index array.
    static const V3F_C4B_T2F_Quad* quadOfCell(TMXLayer* layer, int x, int y) {
        // Cells are numbered row by row: in a layer 3 wide, cell (2, 1) is 2 + 1 * 3 = 5.
        const int cell = x + y * static_cast<int>(layer->getLayerSize().width);
        // This array runs parallel to the atlas: entry i holds the cell number of quad i. A cell's
        // quad therefore has to be searched for, as empty cells take up no entry.
        const kumo::kmCArray* indexes = layer->getAtlasIndexArray();
        for (int i = 0; i < indexes->num; ++i) {
            // The array stores plain numbers in pointer slots. The cast goes through an integer of
            // pointer size first, since a pointer cannot be cast straight to a smaller int.
            if (static_cast<int>(reinterpret_cast<std::intptr_t>(indexes->arr[i])) == cell) {
                return &layer->getTextureAtlas()->getQuads()[i];
            }
        }
        // An empty cell has no quad. A pointer that is returned leads into the atlas's own array,
        // so it has to be fetched again after tiles are added or removed.
        return nullptr;
    }
};

// Where the cell's tile sits in its layer, worked out by hand for each orientation with
// the fixtures' tile sizes: 8 x 8 orthogonal and hexagonal, 16 x 8 isometric.
Vec2 expectedCellPosition(int orientation, int x, int y, int width, int height) {
    switch (orientation) {
        case kumo::TMXOrientationOrthogonal:
            // Rows count from the top while y grows upwards: in a map 10 high, row 0 sits at 8 * 9
            // = 72 and row 9 at 0.
            return Vec2(8.0f * x, 8.0f * (height - y - 1));
        case kumo::TMXOrientationIsometric:
            // A step in x moves half a tile right and down, a step in y half a tile left and down.
            // In a 10 x 10 map, cell (0, 0) is at (72, 72) and cell (1, 0) at (80, 68).
            return Vec2(8.0f * (width + x - y - 1), 4.0f * (2 * height - x - y - 2));
        default:
            // Columns advance by three quarters of a tile and odd ones sit half a tile lower. In a
            // map 10 high, cell (1, 0) is at (6, 68).
            return Vec2(6.0f * x, 8.0f * (height - y - 1) - (x % 2 == 1 ? 4.0f : 0.0f));
    }
}

class EditorTileMapTest : public TMXTiledMapTest, public testing::WithParamInterface<const char*> {};

// Every non-empty cell of Python's reading is one quad of the layer's atlas, at the cell's
// place and showing the tile of its gid; empty cells have none.
TEST_P(EditorTileMapTest, EveryCellBecomesItsTilesQuad) {
    const std::string name = GetParam();
    TMXTiledMap* map = TMXTiledMap::create("maps/" + name + ".tmx");
    ASSERT_NE(map, nullptr);
    std::vector<GidRows> expected = expectedGids(name);
    // The expected gids cover each layer of the file, but a hidden layer gets no child. Dropping
    // it here keeps the indexes in step with the children's tags.
    if (name == "orthogonal_zlib") {
        expected.erase(expected.begin() + 1);  // the invisible layer
    }
    ASSERT_EQ(map->getChildrenCount(), static_cast<std::ptrdiff_t>(expected.size()));
    for (std::size_t index = 0; index < expected.size(); ++index) {
        auto* layer = dynamic_cast<TMXLayer*>(map->getChildByTag(static_cast<int>(index)));
        ASSERT_NE(layer, nullptr);
        const GidRows& rows = expected[index];
        const auto height = static_cast<int>(rows.size());
        const auto width = static_cast<int>(rows[0].size());
        // Not 1 for each map: the layer's tileset may start at a higher gid, and the tile number
        // below is counted from there.
        const std::uint32_t firstGid = layer->getTileSet()->getFirstGid();
        int tiles = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const std::uint32_t gid = rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
                // The layer keeps the gid with its flag bits, so it is compared unmasked.
                ASSERT_EQ(layer->getTiles()[x + y * width], gid) << name << " cell " << x << "," << y;
                const V3F_C4B_T2F_Quad* quad = quadOfCell(layer, x, y);
                if (gid == 0) {
                    EXPECT_EQ(quad, nullptr);
                    continue;
                }
                ++tiles;
                ASSERT_NE(quad, nullptr) << name << " cell " << x << "," << y;
                // The quad covers the cell's tile square, however the tile is turned.
                const Vec2 at = expectedCellPosition(layer->getLayerOrientation(), x, y, width, height);
                float left = quad->bl.vertices.x;
                float bottom = quad->bl.vertices.y;
                float uMin = quad->bl.texCoords.u;
                float vMin = quad->bl.texCoords.v;
                // Turning a tile may change which texture corner sits at which vertex. Taking the
                // smallest value over the four corners gives the square's lower left and the
                // texture's least u and v whatever the turn.
                for (const V3F_C4B_T2F* corner : {&quad->tl, &quad->tr, &quad->br}) {
                    left = std::min(left, corner->vertices.x);
                    bottom = std::min(bottom, corner->vertices.y);
                    uMin = std::min(uMin, corner->texCoords.u);
                    vMin = std::min(vMin, corner->texCoords.v);
                }
                EXPECT_NEAR(left, at.x, 1e-3) << name << " cell " << x << "," << y;
                EXPECT_NEAR(bottom, at.y, 1e-3) << name << " cell " << x << "," << y;
                // Tile k of the 4 x 4 tiles of the 32 x 32 image.
                const std::uint32_t k = (gid & ~kFlags) - firstGid;
                // Tile 6, for example, is in column 2 and row 1 of the image, so its square starts
                // at u 0.5 and v 0.25.
                EXPECT_NEAR(uMin, 0.25f * static_cast<float>(k % 4), 1e-5) << name << " gid " << gid;
                EXPECT_NEAR(vMin, 0.25f * static_cast<float>(k / 4), 1e-5) << name << " gid " << gid;
            }
        }
        // The loop looks at cells only; this count also catches a quad that no cell accounts for.
        EXPECT_EQ(layer->getTextureAtlas()->getTotalQuads(), tiles);
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, EditorTileMapTest,
                         testing::Values("orthogonal_zlib", "isometric_gzip", "hexagonal_csv", "orthogonal_xml",
                                         "orthogonal_base64", "two_tilesets", "external_tileset",
                                         "turns_orthogonal", "turns_isometric", "turns_hexagonal"));

// The file has three layers, but the hidden one in the middle uses up no number: Ground is 0 and
// Detail is 1, as tag and as z order.
TEST_F(TMXTiledMapTest, VisibleLayersAreChildrenNumberedInFileOrder) {
    TMXTiledMap* map = TMXTiledMap::create("maps/orthogonal_zlib.tmx");
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->getChildrenCount(), 2);
    auto* ground = dynamic_cast<TMXLayer*>(map->getChildByTag(0));
    auto* detail = dynamic_cast<TMXLayer*>(map->getChildByTag(1));
    ASSERT_NE(ground, nullptr);
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(ground->getLayerName(), "Ground");
    EXPECT_EQ(ground->getLocalZOrder(), 0);
    EXPECT_EQ(detail->getLayerName(), "Detail");
    EXPECT_EQ(detail->getLocalZOrder(), 1);
    // The layer's opacity ends up in the vertex colours of its quads.
    EXPECT_EQ(detail->getTextureAtlas()->getQuads()[0].tl.colors.a, 127);
    EXPECT_EQ(ground->getProperty("kind").asString(), "ground");
    EXPECT_TRUE(ground->getProperty("missing").isNull());
    EXPECT_TRUE(map->getContentSize().equals(Size(80, 80)));
    EXPECT_EQ(map->getProperties().at("title").asString(), "meadow");
    EXPECT_EQ(map->getObjectGroups().size(), 1);
    EXPECT_EQ(map->getDescription(), "<TMXTiledMap | Tag = -1, Layers = 2");
    EXPECT_EQ(ground->getDescription(), "<TMXLayer | tag = 0, size = 8,8>");

    // Tiles are not child nodes.
    ground->addChild(kumo::Sprite::create(), 0, 0);
    EXPECT_EQ(ground->getChildrenCount(), 0);
}

// A layer draws from one tileset, chosen by the gids it uses and not simply the first one in the
// map.
TEST_F(TMXTiledMapTest, ALayerOfTheSecondTilesetOnlyDrawsFromIt) {
    TMXTiledMap* map = TMXTiledMap::create("maps/two_tilesets.tmx");
    ASSERT_NE(map, nullptr);
    auto* layer = dynamic_cast<TMXLayer*>(map->getChildByTag(0));
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getTileSet()->getName(), "second");
}

struct OrientationCase {
    const char* orientation;
    float tileWidth, tileHeight;
    // The numbers in the names are column and row: cell9_0 is the place of column 9 in row 0.
    Vec2 cell0, cell9_0, cell1_0, cell2_0;
};

class CellPositionTest : public TMXTiledMapTest, public testing::WithParamInterface<OrientationCase> {};

// Asks the layer for positions directly, without going through quads. Columns 1 and 2 are both
// asked because a hexagonal map shifts only the odd one.
TEST_P(CellPositionTest, PlacesCellsByOrientation) {
    const OrientationCase& c = GetParam();
    TMXTiledMap* map = uniformMap(c.orientation, 10, 10, c.tileWidth, c.tileHeight);
    ASSERT_NE(map, nullptr);
    auto* layer = dynamic_cast<TMXLayer*>(map->getChildByTag(0));
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(layer->getPositionAt(Vec2(0, 0)).equals(c.cell0));
    EXPECT_TRUE(layer->getPositionAt(Vec2(9, 0)).equals(c.cell9_0));
    EXPECT_TRUE(layer->getPositionAt(Vec2(1, 0)).equals(c.cell1_0));
    EXPECT_TRUE(layer->getPositionAt(Vec2(2, 0)).equals(c.cell2_0));
    // The size is the number of cells times the tile size in each orientation, even where
    // isometric or hexagonal tiles cover a different area.
    EXPECT_TRUE(layer->getContentSize().equals(Size(10 * c.tileWidth, 10 * c.tileHeight)));
}

// Worked out for 10 x 10 cells. Orthogonal row 0 is at 32 * 9 = 288. Isometric cell (9, 0) is at
// 32 * (10 + 9 - 1) = 576 and 16 * (20 - 9 - 2) = 144. Hexagonal column 9 is at 9 * 24 = 216 and,
// being odd, at 288 - 16 = 272.
INSTANTIATE_TEST_SUITE_P(
    Cases, CellPositionTest,
    testing::Values(OrientationCase{"orthogonal", 32, 32, Vec2(0, 288), Vec2(288, 288), Vec2(32, 288), Vec2(64, 288)},
                    OrientationCase{"isometric", 64, 32, Vec2(288, 288), Vec2(576, 144), Vec2(320, 272),
                                    Vec2(352, 256)},
                    OrientationCase{"hexagonal", 32, 32, Vec2(0, 288), Vec2(216, 272), Vec2(24, 272),
                                    Vec2(48, 288)}),
    [](const testing::TestParamInfo<OrientationCase>& info) { return info.param.orientation; });

// Checks the last cell twice, as the layer's answer and as the vertices in the atlas, so that the
// two cannot drift apart.
TEST_F(TMXTiledMapTest, OrthogonalCornersAtScaleOne) {
    TMXTiledMap* map = uniformMap("orthogonal", 10, 10, 32, 32);
    ASSERT_NE(map, nullptr);
    auto* layer = dynamic_cast<TMXLayer*>(map->getChildByTag(0));
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(layer->getPositionAt(Vec2(9, 9)).equals(Vec2(288, 0)));
    EXPECT_FLOAT_EQ(quadOfCell(layer, 9, 9)->bl.vertices.x, 288);
    EXPECT_FLOAT_EQ(quadOfCell(layer, 9, 9)->bl.vertices.y, 0);
}

// Tile sprites are never the layer's children: they belong to it through its batch and
// their atlas index, and removing one takes its cell and its quad away.
TEST_F(TMXTiledMapTest, RemovingATileSpriteEmptiesItsCellAndTakesItsQuadOut) {
    TMXTiledMap* map = uniformMap("orthogonal", 3, 2, 8, 8);
    ASSERT_NE(map, nullptr);
    auto* layer = dynamic_cast<TMXLayer*>(map->getChildByTag(0));
    ASSERT_NE(layer, nullptr);
    // The six cells are filled already, so this tile becomes a seventh quad, on top of the one its
    // cell has.
    kumo::Sprite* tile = layer->appendTileForGID(1, Vec2(2, 1));
    ASSERT_NE(tile, nullptr);
    ASSERT_EQ(layer->getTextureAtlas()->getTotalQuads(), 7);
    // A plain sprite is no tile of the layer.
    auto* stranger = kumo::Sprite::createWithTexture(layer->getTexture());
    // Index 0 is a real slot of the layer's atlas. A layer that went by the index alone would take
    // out the quad of cell (0, 0) here.
    stranger->setAtlasIndex(0);
    layer->removeChild(stranger, true);
    EXPECT_EQ(layer->getTextureAtlas()->getTotalQuads(), 7);
    EXPECT_EQ(layer->getTiles()[0], 1u);

    layer->removeChild(tile, true);

    EXPECT_EQ(layer->getTiles()[5], 0u);  // cell (2, 1)
    EXPECT_EQ(layer->getAtlasIndexArray()->num, 6);
    EXPECT_EQ(layer->getTextureAtlas()->getTotalQuads(), 6);
    EXPECT_EQ(tile->getBatchNode(), nullptr);
    // Once out, it is no longer the layer's: a second removal changes nothing.
    layer->removeChild(tile, true);
    EXPECT_EQ(layer->getTextureAtlas()->getTotalQuads(), 6);
    EXPECT_EQ(layer->getTiles()[0], 1u);
}

// With "automatic" the depth follows the row, and with a number it is the same for the whole
// layer.
TEST_F(TMXTiledMapTest, VertexZComesFromTheLayersProperty) {
    TMXTiledMap* automatic = uniformMap("orthogonal", 10, 10, 32, 32,
                                        "<properties><property name=\"km_vertexz\" value=\"automatic\"/>"
                                        "<property name=\"km_alpha_func\" value=\"0.5\"/></properties>");
    ASSERT_NE(automatic, nullptr);
    auto* layer = dynamic_cast<TMXLayer*>(automatic->getChildByTag(0));
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(layer->isUsingAutomaticVertexZ());
    // The depth is the row minus the map's height: 0 - 10 = -10 for the top row and 9 - 10 = -1
    // for the bottom one, so lower rows have the greater z.
    EXPECT_FLOAT_EQ(quadOfCell(layer, 3, 0)->bl.vertices.z, -10);
    EXPECT_FLOAT_EQ(quadOfCell(layer, 3, 9)->bl.vertices.z, -1);
    // OpenGL gives -1 for a uniform a program does not have, so a location of 0 or more shows that
    // the layer's program has the alpha test value.
    EXPECT_EQ(layer->getGLProgram()->getUniformLocation(kumo::GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE) >= 0, true);

    TMXTiledMap* fixed = uniformMap("orthogonal", 10, 10, 32, 32,
                                    "<properties><property name=\"km_vertexz\" value=\"5\"/></properties>");
    ASSERT_NE(fixed, nullptr);
    layer = dynamic_cast<TMXLayer*>(fixed->getChildByTag(0));
    EXPECT_EQ(layer->getVertexZValue(), 5);
    EXPECT_FLOAT_EQ(quadOfCell(layer, 0, 0)->bl.vertices.z, 5);
    // Another cell and another corner than the line above, to show that the fixed depth reaches
    // more than the first vertex.
    EXPECT_FLOAT_EQ(quadOfCell(layer, 9, 9)->tr.vertices.z, 5);
}

// The flag bits as the map editor means them: the tile is mirrored on its diagonal first,
// then horizontally, then vertically. For each combination every corner of the cell must
// show the texel that those mirrorings bring there.
TEST_F(TMXTiledMapTest, FlagBitsTurnAndFlipTilesAsTheEditorDoes) {
    // The three flag bits in their eight combinations. The position in this list is also the
    // column of the cell that carries them.
    const std::vector<std::uint32_t> flags = {0,
                                              kumo::TMXTileFlipHorizontal,
                                              kumo::TMXTileFlipVertical,
                                              kumo::TMXTileFlipHorizontal | kumo::TMXTileFlipVertical,
                                              kumo::TMXTileFlipDiagonal,
                                              kumo::TMXTileFlipDiagonal | kumo::TMXTileFlipHorizontal,
                                              kumo::TMXTileFlipDiagonal | kumo::TMXTileFlipVertical,
                                              kFlags};
    std::vector<std::uint32_t> gids;
    for (std::uint32_t flag : flags) {
        // The tile is the same in each cell, so the differences between cells come from the flags
        // alone.
        gids.push_back(1 | flag);
    }
    writeResource("flips/map.tmx",
                  kumo::test::mapText("width=\"8\" height=\"1\" tilewidth=\"8\" tileheight=\"8\"",
                                      kumo::test::tilesetText("../maps/tiles.png"),
                                      kumo::test::layerText("width=\"8\" height=\"1\"", "encoding=\"base64\"",
                                                            kumo::test::base64(kumo::test::packedGids(gids)))));
    TMXTiledMap* map = TMXTiledMap::create("flips/map.tmx");
    ASSERT_NE(map, nullptr);
    auto* layer = dynamic_cast<TMXLayer*>(map->getChildByTag(0));
    ASSERT_NE(layer, nullptr);
    for (int x = 0; x < 8; ++x) {
        const std::uint32_t flag = flags[static_cast<std::size_t>(x)];
        const V3F_C4B_T2F_Quad* quad = quadOfCell(layer, x, 0);
        ASSERT_NE(quad, nullptr);
        for (const V3F_C4B_T2F* corner : {&quad->tl, &quad->bl, &quad->tr, &quad->br}) {
            // The corner in the cell, as fractions with y running down like image rows.
            float px = std::round((corner->vertices.x - 8.0f * x) / 8.0f);
            // Vertices have y running up and image rows run down, hence the subtraction. Rounding
            // leaves exactly 0 or 1 for each corner.
            float py = 1.0f - std::round(corner->vertices.y / 8.0f);
            // To find the texel a corner shows, the mirrorings are undone from last to first:
            // vertical, horizontal, then diagonal. With the diagonal and horizontal flags, the top
            // left corner (0, 0) becomes (1, 0) and then, swapped, (0, 1): it shows the tile's
            // bottom left texel, at u 0 and v 0.25. Another order would give wrong answers for the
            // combined flags.
            if ((flag & kumo::TMXTileFlipVertical) != 0) {
                py = 1 - py;
            }
            if ((flag & kumo::TMXTileFlipHorizontal) != 0) {
                px = 1 - px;
            }
            if ((flag & kumo::TMXTileFlipDiagonal) != 0) {
                std::swap(px, py);
            }
            // Tile 0 spans a quarter of the image each way.
            EXPECT_NEAR(corner->texCoords.u, 0.25f * px, 1e-5) << "flags " << std::hex << flag;
            EXPECT_NEAR(corner->texCoords.v, 0.25f * py, 1e-5) << "flags " << std::hex << flag;
        }
    }
}

// The path leaves deep/ but comes down again inside the resources, which is allowed. The ".." and
// "." are resolved, so the source image ends up under the same path as for a map in maps/ itself.
TEST_F(TMXTiledMapTest, AnImageNamedOutsideTheMapsFolderButInTheResourcesLoads) {
    writeResource("deep/map.tmx",
                  kumo::test::mapText("width=\"1\" height=\"1\" tilewidth=\"8\" tileheight=\"8\"",
                                      kumo::test::tilesetText("../maps/./tiles.png"),
                                      kumo::test::layerText("width=\"1\" height=\"1\"", "encoding=\"csv\"", "3")));
    TMXTiledMap* map = TMXTiledMap::create("deep/map.tmx");
    ASSERT_NE(map, nullptr);
    auto* layer = dynamic_cast<TMXLayer*>(map->getChildByTag(0));
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getTileSet()->getSourceImage(), resource("maps/tiles.png"));
}

// Drawn for real: every cell's centre shows its tile's colour.
class TileMapDrawTest : public TMXTiledMapTest, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        TMXTiledMapTest::SetUp();
        // Loaded while the GPU's limits are known; the plain-buffer path forgets them.
        ASSERT_NE(textures()->addImage("maps/tiles.png"), nullptr);
        // The parameter selects how vertices are bound: through vertex array objects or through
        // plain buffers.
        kumo::test::useVertexArrayObjects(GetParam());
        target = std::make_unique<kumo::test::RenderTarget>(kTarget, kTarget);
        kumo::test::projectPointsToPixels(kTarget, kTarget);
        // Comes after the choice of buffer path, so that the renderer sets up its buffers for the
        // path being tested.
        kumo::Director::getInstance()->getRenderer()->initGLView();
    }

    void TearDown() override {
        // Lets go of the map and its layers first, while the context and the target are still
        // there, so that the error check on the next line also covers their clean-up.
        kumo::PoolManager::getInstance()->getCurrentPool()->clear();
        EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
        target.reset();
        kumo::test::releaseSharedProgramStates();
        TMXTiledMapTest::TearDown();
    }

    // Room for six 8-pixel tiles each way.
    static constexpr int kTarget = 48;
    std::unique_ptr<kumo::test::RenderTarget> target;
};

TEST_P(TileMapDrawTest, EachCellShowsItsTile) {
    TMXTiledMap* map = TMXTiledMap::create("maps/orthogonal_base64.tmx");
    ASSERT_NE(map, nullptr);
    // Visiting only queues the drawing commands; render() carries them out, and pixels are read
    // after that.
    map->visit(kumo::Director::getInstance()->getRenderer(), Mat4::IDENTITY, Node::FLAGS_TRANSFORM_DIRTY);
    kumo::Director::getInstance()->getRenderer()->render();

    const GidRows rows = expectedGids("orthogonal_base64")[0];
    const auto height = static_cast<int>(rows.size());
    // One pixel is read at the centre of each cell, 4 pixels in from its edges. In a map of six
    // rows, cell (0, 0) is read at (4, 44).
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < static_cast<int>(rows[0].size()); ++x) {
            // The turn is masked out, since a tile of one colour looks the same whichever way it
            // lies.
            const std::uint32_t gid = rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] & ~kFlags;
            // An empty cell has to leave the target's clear colour untouched. Gid 1 is tile 0.
            const std::uint32_t expected = gid == 0 ? kumo::test::kClear : kumo::test::tileColour(gid - 1);
            // Rows run down in the map, up on the screen.
            EXPECT_EQ(target->pixel(8 * x + 4, 8 * (height - 1 - y) + 4), expected) << "cell " << x << "," << y;
        }
    }
}

// Runs the drawing test once for each buffer path and names the runs after it.
INSTANTIATE_TEST_SUITE_P(Paths, TileMapDrawTest, testing::Bool(), [](const testing::TestParamInfo<bool>& info) {
    return info.param ? "VertexArrayObjects" : "PlainBuffers";
});

// A map of marked tiles in all eight turns, drawn by the engine and by the map editor's own
// renderer (fixtures/NAME.tiled.png, top row first): the pictures agree pixel for pixel.
struct EditorPicture {
    // The common name, without folder or extension, of the map file and of the editor's picture.
    const char* map;
    // How far the editor's picture reaches below the layer's origin: a hexagonal map's odd
    // columns sit half a tile lower than its first row.
    int below;
    // Hexagonal columns overlap by two pixels, where the editor and the engine draw their
    // tiles in different orders: those pixels are not compared.
    bool overlappingColumns;
};

// Creates no target in SetUp, because its size comes from the editor's picture, which the test
// itself loads.
class EditorPictureTest : public TMXTiledMapTest, public testing::WithParamInterface<EditorPicture> {
protected:
    void SetUp() override {
        TMXTiledMapTest::SetUp();
        ASSERT_NE(textures()->addImage("maps/marked.png"), nullptr);
        kumo::test::useVertexArrayObjects(true);
    }

    void TearDown() override {
        // The same order as in the fixture above: objects first, then the error check, then the
        // shared program states.
        kumo::PoolManager::getInstance()->getCurrentPool()->clear();
        EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
        kumo::test::releaseSharedProgramStates();
        TMXTiledMapTest::TearDown();
    }
};

TEST_P(EditorPictureTest, TheEngineDrawsWhatTheEditorDraws) {
    const EditorPicture& picture = GetParam();
    kumo::Image editorPicture;
    kumo::Image* editor = &editorPicture;
    ASSERT_TRUE(editor->initWithImageFile(resource("maps/" + std::string(picture.map) + ".tiled.png")));
    // The comparison below reads four bytes for each pixel, so a picture in another format would
    // be read wrongly and past its end.
    ASSERT_EQ(editor->getRenderFormat(), kumo::Texture2D::PixelFormat::RGBA8888);
    const int width = editor->getWidth();
    const int height = editor->getHeight();

    // The target gets the picture's exact size, so that pixels can be compared one to one without
    // scaling.
    auto target = std::make_unique<kumo::test::RenderTarget>(width, height);
    kumo::test::projectPointsToPixels(width, height);
    kumo::Director::getInstance()->getRenderer()->initGLView();
    TMXTiledMap* map = TMXTiledMap::create("maps/" + std::string(picture.map) + ".tmx");
    ASSERT_NE(map, nullptr);
    // Lifts the map so that its lowest pixels land on row 0. On a hexagonal map the odd columns
    // reach down to y -4, and without the lift of 4 they would be cut off.
    map->setPosition(Vec2(0, static_cast<float>(picture.below)));
    map->visit(kumo::Director::getInstance()->getRenderer(), Mat4::IDENTITY, Node::FLAGS_TRANSFORM_DIRTY);
    kumo::Director::getInstance()->getRenderer()->render();

    int compared = 0;
    int differing = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Columns are 8 wide and start 6 apart, so pixels 6 and 7 belong to columns 0 and 1,
            // pixels 12 and 13 to columns 1 and 2, and so on. Pixels 0 and 1 lie in the first
            // column alone and are compared.
            if (picture.overlappingColumns && x >= 6 && x % 6 < 2) {
                continue;
            }
            // The picture's rows are stored from the top, four bytes to a pixel. The offset is
            // computed as size_t so that the product is not limited to the range of int.
            const unsigned char* rgba = editor->getData() + (static_cast<std::size_t>(y) * width + x) * 4;
            const std::uint32_t expected = (std::uint32_t{rgba[0]} << 24) | (std::uint32_t{rgba[1]} << 16) |
                                           (std::uint32_t{rgba[2]} << 8) | std::uint32_t{rgba[3]};
            // The target counts rows from the bottom, so the row is turned over.
            const std::uint32_t drawn = target->pixel(x, height - 1 - y);
            ++compared;
            // The counter goes up on each mismatch, but only the first five are reported one by
            // one, so that a badly wrong picture does not flood the log. The total is checked
            // after the loop.
            if (drawn != expected && ++differing <= 5) {
                ADD_FAILURE() << std::hex << "pixel " << std::dec << x << "," << y << " from the top: drawn 0x"
                              << std::hex << drawn << ", the editor drew 0x" << expected;
            }
        }
    }
    EXPECT_EQ(differing, 0) << "of " << compared << " pixels";
}

INSTANTIATE_TEST_SUITE_P(Orientations, EditorPictureTest,
                         testing::Values(EditorPicture{"turns_orthogonal", 0, false},
                                         EditorPicture{"turns_isometric", 0, false},
                                         EditorPicture{"turns_hexagonal", 4, true}),
                         [](const testing::TestParamInfo<EditorPicture>& info) {
                             // Drops the six characters "turns_", so that the run for
                             // "turns_isometric" is called "isometric". A map added to this list
                             // needs a prefix of the same length.
                             return std::string(info.param.map).substr(6);
                         });

}  // namespace
