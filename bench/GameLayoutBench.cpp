#include "bench/support/BenchGL.h"
#include "kumo/foundation/AutoreleasePool.h"
#include "kumo/foundation/PoolManager.h"
#include "kumo/platform/FileUtils.h"
#include "kumo/platform/host/Paths.h"
#include "kumo/studio/reader/GUIReader.h"
#include "kumo/ui/Widget.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

// Loading each layout of the game's bundle as a screen does, warm: the layout was loaded
// once before, so its sprite sheets and images are in the caches and what is measured is
// reading the file and building the widget tree.

namespace {

// Points the resource root at the bundle for a benchmark and back afterwards: other
// benchmarks keep their own roots.
class BundleRoot {
public:
    BundleRoot() : _previous(host::Paths::resourceRoot()) { use(KUMO_BUNDLE_DIR); }
    ~BundleRoot() { use(_previous); }
    BundleRoot(const BundleRoot&) = delete;
    BundleRoot& operator=(const BundleRoot&) = delete;

private:
    static void use(const std::string& root) {
        host::Paths::setResourceRoot(root);
        kumo::FileUtils::destroyInstance();
    }
    std::string _previous;
};

void loadLayout(benchmark::State& state, const std::string& file) {
    if (bench::makeCurrentContext() == nullptr) {
        state.SkipWithError("no GL context");
        return;
    }
    bench::OffscreenTarget target(640, 1136);
    const BundleRoot root;
    studio::GUIReader* reader = studio::GUIReader::getInstance();
    if (reader->widgetFromJsonFile(file.c_str()) == nullptr) {
        state.SkipWithError("the layout does not load");
        return;
    }
    kumo::PoolManager::getInstance()->getCurrentPool()->clear();
    for (auto _ : state) {
        benchmark::DoNotOptimize(reader->widgetFromJsonFile(file.c_str()));
        state.PauseTiming();
        kumo::PoolManager::getInstance()->getCurrentPool()->clear();
        state.ResumeTiming();
    }
}

// One benchmark per layout the bundle holds.
[[maybe_unused]] const bool registered = [] {
    std::vector<std::string> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(KUMO_BUNDLE_DIR) + "/studio", error)) {
        if (entry.path().extension() == ".json") {
            files.push_back("studio/" + entry.path().filename().string());
        }
    }
    std::sort(files.begin(), files.end());
    for (const std::string& file : files) {
        benchmark::RegisterBenchmark(("BM_GameLayoutWarm/" + file.substr(7, file.size() - 12)).c_str(),
                                     [file](benchmark::State& state) { loadLayout(state, file); })
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace
