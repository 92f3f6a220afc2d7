#include "kumo/foundation/UserDefault.h"
#include "kumo/platform/host/store/Defaults.h"
#include "kumo/platform/host/Paths.h"
#include "kumo/platform/host/store/PlistLimits.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Flushing a store of 1,000 keys after one of them changed: the whole file is written
// to a temporary file, synced and renamed over the old one.
void BM_UserDefaultFlush1000Keys(benchmark::State& state) {
    std::string pattern = (fs::temp_directory_path() / "kumo-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        state.SkipWithError("cannot create a temporary directory");
        return;
    }
    host::Paths::setDataDirectory(pattern);
    host::Defaults::setStandardPath(pattern + "/Defaults.plist");
    kumo::UserDefault::destroyInstance();
    kumo::UserDefault* store = kumo::UserDefault::getInstance();
    for (int i = 0; i < 1000; ++i) {
        const std::string key = "key" + std::to_string(i);
        switch (i % 3) {
            case 0:
                store->setIntegerForKey(key.c_str(), i);
                break;
            case 1:
                store->setBoolForKey(key.c_str(), i % 2 == 0);
                break;
            default:
                store->setStringForKey(key.c_str(), "value of " + key);
                break;
        }
    }
    int round = 0;
    for (auto _ : state) {
        store->setIntegerForKey("key0", ++round);
        if (!store->flush()) {
            state.SkipWithError("flush failed");
            break;
        }
    }
    kumo::UserDefault::destroyInstance();
    host::Paths::reset();
    std::error_code ignored;
    fs::remove_all(pattern, ignored);
}
BENCHMARK(BM_UserDefaultFlush1000Keys)->Unit(benchmark::kMillisecond);

// Setting a value in memory, as the game does many times a second: one of 50 keys in turn,
// each set to a new value.
void BM_DefaultsSetInteger(benchmark::State& state) {
    std::string pattern = (fs::temp_directory_path() / "kumo-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        state.SkipWithError("cannot create a temporary directory");
        return;
    }
    std::vector<std::string> keys;
    for (int i = 0; i < 50; ++i) {
        keys.push_back("class" + std::to_string(i) + "_count");
    }
    {
        host::Defaults defaults(pattern + "/Defaults.plist");
        int64_t value = 0;
        for (auto _ : state) {
            defaults.setInteger(keys[static_cast<size_t>(value % 50)], value);
            ++value;
        }
    }
    std::error_code ignored;
    fs::remove_all(pattern, ignored);
}
BENCHMARK(BM_DefaultsSetInteger);

// A folder of its own for a benchmark, removed afterwards.
class BenchFolder {
public:
    BenchFolder() : _path((fs::temp_directory_path() / "kumo-bench-XXXXXX").string()) {
        if (mkdtemp(_path.data()) == nullptr) {
            _path.clear();
        }
    }
    ~BenchFolder() {
        std::error_code ignored;
        if (!_path.empty()) {
            fs::remove_all(_path, ignored);
        }
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;

    bool made() const { return !_path.empty(); }
    std::string file() const { return _path + "/Defaults.plist"; }
    // Everything but the save: the copies kept beside it.
    void removeCopies() const {
        for (const auto& entry : fs::directory_iterator(_path)) {
            if (entry.path().filename() != "Defaults.plist") {
                fs::remove(entry.path());
            }
        }
    }

private:
    std::string _path;
};

// The game's own save, as the tutorial leaves it (4 KB of XML), saved after a change: what
// the game does after every change a player makes.
void BM_DefaultsSaveGame(benchmark::State& state) {
    BenchFolder folder;
    std::ifstream in(KUMO_BENCH_DATA_DIR "/game-save.plist", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::ofstream(folder.file(), std::ios::binary) << text.str();
    host::Defaults defaults(folder.file());
    int64_t round = 0;
    for (auto _ : state) {
        defaults.setInteger("current_count", ++round);
        if (!defaults.synchronize()) {
            state.SkipWithError("the save failed");
            break;
        }
    }
}
BENCHMARK(BM_DefaultsSaveGame)->Unit(benchmark::kMicrosecond);

// The first save of a launch that read `file` and kept it beside the save first (timed: the
// save alone, the load and the file made again untimed). `bytes` is the file's text.
void firstSaves(benchmark::State& state, const std::string& bytes, const std::string& setKey, size_t setBytes) {
    BenchFolder folder;
    if (!folder.made()) {
        state.SkipWithError("cannot create a temporary directory");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        folder.removeCopies();
        std::ofstream(folder.file(), std::ios::binary | std::ios::trunc) << bytes;
        auto defaults = std::make_unique<host::Defaults>(folder.file());
        defaults->setString(setKey, std::string(setBytes, 'n'));
        state.ResumeTiming();
        if (!defaults->synchronize()) {
            state.SkipWithError("the save failed");
            break;
        }
        state.PauseTiming();
        defaults.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

// A file of `size` bytes (a long text) with an entry the load leaves out: the first save
// keeps it beside itself as damaged, then writes the rest.
void BM_DefaultsFirstSaveKeepingADamagedFile(benchmark::State& state) {
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                             "\t<key>aa_bad</key>\n\t<integer>99999999999999999999</integer>\n"
                             "\t<key>ab_text</key>\n\t<string>";
    const std::string tail = "</string>\n\t<key>class01_count</key>\n\t<integer>10</integer>\n</dict>\n</plist>\n";
    const size_t size = static_cast<size_t>(state.range(0)) << 20;
    firstSaves(state, head + std::string(size - head.size() - tail.size(), 'y') + tail, "did_finish_launching", 1);
}
BENCHMARK(BM_DefaultsFirstSaveKeepingADamagedFile)->Arg(4)->Arg(64)->Unit(benchmark::kMillisecond);

// A state read to the brim of the text a read keeps (a 24 MiB file) that the session adds
// a text to: the save leaves out the file's long text, keeping the file as read beside it.
void BM_DefaultsFirstSaveMakingRoom(benchmark::State& state) {
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                             "\t<key>aa_fill</key>\n\t<string>";
    const std::string tail = "</string>\n</dict>\n</plist>\n";
    const std::string fill(host::PlistLimits::kMaxTextBytes - 7 - 16, 'x');
    firstSaves(state, head + fill + tail, "new_key", 64);
}
BENCHMARK(BM_DefaultsFirstSaveMakingRoom)->Unit(benchmark::kMillisecond);

}  // namespace
