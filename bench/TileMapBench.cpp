/*
 * Times two costs of a tile map: creating it from a file, and drawing it frame by frame while it
 * scrolls. Both benchmarks first call mapTarget, which binds the shared GL target, and then
 * mapFile, which writes the map and puts its tileset in the director's texture cache. The order
 * matters, since making a texture needs a current GL context. The map and its texture are prepared
 * outside the timed loops.
 */
#include "bench/support/BenchGL.h"
#include "kumo/foundation/AutoreleasePool.h"
#include "kumo/foundation/PoolManager.h"
#include "kumo/graphics/TextureCache.h"
#include "kumo/platform/Image.h"
#include "kumo/scene/tilemaps/TMXTiledMap.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// A 100 x 100 orthogonal map of 16-pixel tiles (base64 and zlib data, as a map editor saves
// it; one cell in nine empty) over a 256 x 256 tileset: loaded (parsed, decoded, 8,900 tile
// quads built into the layer's atlas) and drawn into an offscreen target on the headless GL.

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 1136;
// The map text in mapFile spells out 100 for its width and height, so both must change together.
constexpr int kSide = 100;

// Packs three bytes into four characters and pads a short last group with '=': the single byte
// 0x01 gives the indices 0 and 16, so "AQ==".
std::string base64(const std::vector<unsigned char>& bytes) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::uint32_t triple = (std::uint32_t{bytes[i]} << 16) |
                                     (i + 1 < bytes.size() ? std::uint32_t{bytes[i + 1]} << 8 : 0) |
                                     (i + 2 < bytes.size() ? std::uint32_t{bytes[i + 2]} : 0);
        out += alphabet[(triple >> 18) & 63];
        out += alphabet[(triple >> 12) & 63];
        out += i + 1 < bytes.size() ? alphabet[(triple >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? alphabet[triple & 63] : '=';
    }
    return out;
}

// The map file, and the tileset image cached under the path the map names.
std::string mapFile() {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "kumo-bench-tilemap";
    std::filesystem::create_directories(folder);
    // No tiles.png is written to the folder; the tileset's pixels exist only as the texture cached
    // under this path.
    const std::string image = (folder / "tiles.png").string();
    std::vector<unsigned char> pixels(256 * 256 * 4, 0xFF);
    auto* decoded = new kumo::Image();
    if (decoded->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 256, 256, 8, true)) {
        kumo::Director::getInstance()->getTextureCache()->addImage(decoded, image);
    }
    decoded->release();

    std::vector<unsigned char> gids;
    for (int cell = 0; cell < kSide * kSide; ++cell) {
        // Tile ids start at 1 (firstgid) and 0 is an empty cell: cell 8 gives 0, cell 300 gives 1
        // + 44 = 45. The highest, 256, is the last of the tileset's 16 x 16 tiles.
        const std::uint32_t gid = cell % 9 == 8 ? 0 : 1 + static_cast<std::uint32_t>(cell % 256);
        // The format stores each id as four bytes, lowest first, whatever the host's byte order:
        // 256 becomes 0, 1, 0, 0.
        for (int shift = 0; shift < 32; shift += 8) {
            gids.push_back(static_cast<unsigned char>(gid >> shift));
        }
    }
    // compressBound gives the worst-case size; compress2 then sets packedLength to the bytes used,
    // and the rest is cut off before encoding.
    std::vector<unsigned char> packed(compressBound(static_cast<uLong>(gids.size())));
    uLongf packedLength = static_cast<uLongf>(packed.size());
    compress2(packed.data(), &packedLength, gids.data(), static_cast<uLong>(gids.size()), 9);
    packed.resize(packedLength);

    const std::string path = (folder / "map.tmx").string();
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is returned.
    std::ofstream(path) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<map version=\"1.10\" orientation=\"orthogonal\" width=\"100\" height=\"100\" "
                           "tilewidth=\"16\" tileheight=\"16\">\n"
                           " <tileset firstgid=\"1\" name=\"tiles\" tilewidth=\"16\" tileheight=\"16\">\n"
                           "  <image source=\"tiles.png\" width=\"256\" height=\"256\"/>\n </tileset>\n"
                           " <layer name=\"Ground\" width=\"100\" height=\"100\">\n"
                           "  <data encoding=\"base64\" compression=\"zlib\">"
                        << base64(packed) << "</data>\n </layer>\n</map>\n";
    return path;
}

bench::OffscreenTarget* mapTarget() {
    static auto* const target = [] {
        auto* made = new bench::OffscreenTarget(kWidth, kHeight);
        if (made->valid()) {
            made->bind();
            kumo::Director::getInstance()->getRenderer()->initGLView();
        }
        return made;
    }();
    if (!target->valid()) {
        return nullptr;
    }
    // Bound again on every call, as other benchmarks in the process bind targets of their own.
    target->bind();
    return target;
}

void BM_TileMapLoad(benchmark::State& state) {
    if (mapTarget() == nullptr) {
        state.SkipWithError("no headless GL context");
        return;
    }
    const std::string path = mapFile();
    for (auto _ : state) {
        kumo::TMXTiledMap* map = kumo::TMXTiledMap::create(path);
        if (map == nullptr) {
            state.SkipWithError("the map did not load");
            return;
        }
        benchmark::DoNotOptimize(map);
        // Drops the map just made, so maps don't pile up; its teardown counts in the measured
        // time.
        kumo::PoolManager::getInstance()->getCurrentPool()->clear();
    }
}

BENCHMARK(BM_TileMapLoad)->Unit(benchmark::kMillisecond);

void BM_TileMapFrame(benchmark::State& state) {
    if (mapTarget() == nullptr) {
        state.SkipWithError("no headless GL context");
        return;
    }
    kumo::TMXTiledMap* map = kumo::TMXTiledMap::create(mapFile());
    if (map == nullptr) {
        state.SkipWithError("the map did not load");
        return;
    }
    // Keeps the map alive when the pool is cleared on the next line; the release at the end
    // balances it.
    map->retain();
    kumo::PoolManager::getInstance()->getCurrentPool()->clear();
    kumo::Renderer* renderer = kumo::Director::getInstance()->getRenderer();
    bench::FrameTimes times;
    // Runs up to 901, then back to 0. The map is 1600 points wide, so at 901 it still reaches 699,
    // past the window's 640.
    float x = 0;
    for (auto _ : state) {
        // The map scrolls a point a frame, as a game's camera would move it.
        times.run([&] { map->setPosition(-(x = x > 900 ? 0 : x + 1), 0); }, map, renderer);
    }
    times.report(state);
    state.counters["draws"] = static_cast<double>(renderer->getDrawnBatches());
    map->release();
}

BENCHMARK(BM_TileMapFrame)->Unit(benchmark::kMillisecond);

}  // namespace
