#pragma once
// What the tile-map tests share: the editor-written maps of fixtures/ copied into a fresh
// resource root under "maps/", the gids Python read back from them, the colours of the
// tileset's tiles, and small maps put together from parts for the refusal cases.

#include "scene/SpriteTestSupport.h"
#include "support/Packing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kumo::test {

/// Rows of gids, top row first.
using GidRows = std::vector<std::vector<std::uint32_t>>;

/// The colour (0xRRGGBBAA) of tile id k of fixtures/tiles.png.
inline std::uint32_t tileColour(std::uint32_t k) {
    const std::uint32_t r = (16 * k) & 0xFF;
    const std::uint32_t g = 255 - 16 * k;
    const std::uint32_t b = (64 * k) & 0xFF;
    return (r << 24) | (g << 16) | (b << 8) | 0xFF;
}

/// A map text: `mapAttributes` go on the map element after its orientation; the tileset
/// and layer texts follow.
inline std::string mapText(const std::string& mapAttributes, const std::string& tilesets, const std::string& layers) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.10\" orientation=\"orthogonal\" " +
           mapAttributes + ">\n" + tilesets + "\n" + layers + "\n</map>\n";
}

/// The fixtures' tileset of 16 tiles of 8 x 8 pixels, numbered from 1.
inline std::string tilesetText(const std::string& image = "tiles.png", const std::string& attributes = "") {
    return "<tileset firstgid=\"1\" name=\"tiles\" tilewidth=\"8\" tileheight=\"8\"" + attributes +
           "><image source=\"" + image + "\" width=\"32\" height=\"32\"/></tileset>";
}

/// Little-endian 32-bit gids, as a map's data holds them.
inline Bytes packedGids(const std::vector<std::uint32_t>& gids) {
    Bytes bytes;
    for (std::uint32_t gid : gids) {
        for (int shift = 0; shift < 32; shift += 8) {
            bytes.push_back(static_cast<unsigned char>(gid >> shift));
        }
    }
    return bytes;
}

inline std::string layerText(const std::string& sizeAttributes, const std::string& dataAttributes,
                             const std::string& data) {
    return "<layer name=\"Ground\" " + sizeAttributes + "><data " + dataAttributes + ">" + data + "</data></layer>";
}

/// A resource root holding the fixture maps under "maps/".
class TileMapResources : public SceneResources {
protected:
    void SetUp() override {
        SceneResources::SetUp();
        const char* sources = std::getenv("KUMO_TEST_SOURCE_DIR");
        ASSERT_NE(sources, nullptr) << "KUMO_TEST_SOURCE_DIR names the tests folder";
        std::filesystem::copy(std::string(sources) + "/scene/tilemaps/fixtures", resource("maps"),
                              std::filesystem::copy_options::recursive);
    }

    /// The layers of fixtures/NAME.gids.
    std::vector<GidRows> expectedGids(const std::string& name) const {
        std::ifstream file(resource("maps/" + name + ".gids"));
        std::vector<GidRows> layers(1);
        std::string line;
        while (std::getline(file, line)) {
            if (line.empty()) {
                layers.emplace_back();
                continue;
            }
            std::istringstream numbers(line);
            std::vector<std::uint32_t> row;
            unsigned long gid = 0;
            while (numbers >> gid) {
                row.push_back(static_cast<std::uint32_t>(gid));
            }
            layers.back().push_back(row);
        }
        while (!layers.empty() && layers.back().empty()) {
            layers.pop_back();
        }
        return layers;
    }
};

}  // namespace kumo::test
