/*
 * Times how fast file names are turned into full paths, once with the cache filled and once with
 * it emptied before each pass. Both benchmarks build a `ResourceTree` before fetching `FileUtils`,
 * because its constructor switches the resource root and drops the shared instance. The tree must
 * outlive the timed loop, since its destructor resets the paths and deletes the files.
 */
#include "kumo/platform/FileUtils.h"
#include "kumo/platform/host/Paths.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kNames = 1000;

// A resource root of 1,000 small files in ten sub-directories, removed afterwards.
class ResourceTree {
public:
    ResourceTree() {
        std::string pattern = (fs::temp_directory_path() / "kumo-bench-XXXXXX").string();
        // mkdtemp overwrites the X's in place, so `pattern` then holds the real directory name.
        if (mkdtemp(pattern.data()) != nullptr) {
            _root = pattern;
        }
        for (int i = 0; i < kNames; ++i) {
            // The last digit picks the directory: 237 gives "dir7/file237.png".
            const std::string name = "dir" + std::to_string(i % 10) + "/file" + std::to_string(i) + ".png";
            fs::create_directories(fs::path(_root) / fs::path(name).parent_path());
            std::ofstream(fs::path(_root) / name) << "x";
            names.push_back(name);
        }
        host::Paths::setResourceRoot(_root);
        kumo::FileUtils::destroyInstance();
    }
    ~ResourceTree() {
        kumo::FileUtils::destroyInstance();
        host::Paths::reset();
        // With an error code, remove_all reports failure instead of throwing out of the
        // destructor.
        std::error_code ignored;
        fs::remove_all(_root, ignored);
    }

    std::vector<std::string> names;

private:
    std::string _root;
};

// Every name answered from the full-path cache.
void BM_FullPathForFilenameWarm(benchmark::State& state) {
    ResourceTree tree;
    kumo::FileUtils* files = kumo::FileUtils::getInstance();
    // An untimed pass fills the cache.
    for (const std::string& name : tree.names) {
        files->fullPathForFilename(name);
    }
    for (auto _ : state) {
        for (const std::string& name : tree.names) {
            benchmark::DoNotOptimize(files->fullPathForFilename(name));
        }
    }
    state.SetItemsProcessed(state.iterations() * kNames);
}
BENCHMARK(BM_FullPathForFilenameWarm);

// Every name searched in the file system (the cache is purged first).
void BM_FullPathForFilenameCold(benchmark::State& state) {
    ResourceTree tree;
    kumo::FileUtils* files = kumo::FileUtils::getInstance();
    for (auto _ : state) {
        // Purged in every iteration, inside the timing; otherwise only the first would search.
        files->purgeCachedEntries();
        for (const std::string& name : tree.names) {
            benchmark::DoNotOptimize(files->fullPathForFilename(name));
        }
    }
    state.SetItemsProcessed(state.iterations() * kNames);
}
BENCHMARK(BM_FullPathForFilenameCold)->Unit(benchmark::kMillisecond);

}  // namespace
