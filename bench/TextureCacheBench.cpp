#include "bench/support/BenchGL.h"
#include "kumo/graphics/Texture2D.h"
#include "kumo/graphics/TextureCache.h"
#include "kumo/platform/FileUtils.h"
#include "kumo/platform/Image.h"
#include "kumo/platform/host/GLContext.h"
#include "kumo/platform/host/Paths.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

// A texture-cache hit: what every sprite made from a file name pays once the file is loaded.
// The cache holds 200 textures, as a game's worth of sprite sheets and icons would.

namespace {

constexpr int kCachedTextures = 200;

class Shelf {
public:
    static Shelf* get() {
        static Shelf* shelf = new Shelf();
        return shelf->_ready ? shelf : nullptr;
    }

    kumo::TextureCache* cache() const { return _cache; }
    const std::string& name() const { return _name; }
    const std::string& fullPath() const { return _fullPath; }

private:
    Shelf() {
        _context = bench::makeCurrentContext();
        if (!_context) {
            return;
        }

        std::string pattern = (std::filesystem::temp_directory_path() / "kumo-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            return;
        }
        host::Paths::setResourceRoot(pattern);
        kumo::FileUtils::destroyInstance();

        // The files only have to exist for the names to resolve: a hit never reads them.
        const std::vector<std::uint8_t> pixel(4, 0xFF);
        _cache = new kumo::TextureCache();
        for (int i = 0; i < kCachedTextures; ++i) {
            const std::string name = "sheets/sheet" + std::to_string(i) + ".png";
            std::filesystem::create_directories(pattern + "/sheets");
            std::ofstream(pattern + "/" + name) << "x";
            const std::string fullPath = kumo::FileUtils::getInstance()->fullPathForFilename(name);
            auto* image = new kumo::Image();
            image->initWithRawData(pixel.data(), 4, 1, 1, 8);
            _cache->addImage(image, fullPath);
            image->release();
            if (i == kCachedTextures / 2) {
                _name = name;
                _fullPath = fullPath;
            }
        }
        _ready = _cache->addImage(_name) != nullptr;
        // Resolved names stay in the file-access cache, so the files can go now.
        std::error_code ignored;
        std::filesystem::remove_all(pattern, ignored);
    }

    host::GLContext* _context = nullptr;
    kumo::TextureCache* _cache = nullptr;
    std::string _name;
    std::string _fullPath;
    bool _ready = false;
};

void BM_TextureCacheHitByName(benchmark::State& state) {
    Shelf* shelf = Shelf::get();
    if (shelf == nullptr) {
        state.SkipWithError("no GL context");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(shelf->cache()->addImage(shelf->name()));
    }
}
BENCHMARK(BM_TextureCacheHitByName);

void BM_TextureCacheHitByFullPath(benchmark::State& state) {
    Shelf* shelf = Shelf::get();
    if (shelf == nullptr) {
        state.SkipWithError("no GL context");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(shelf->cache()->addImage(shelf->fullPath()));
    }
}
BENCHMARK(BM_TextureCacheHitByFullPath);

}  // namespace
