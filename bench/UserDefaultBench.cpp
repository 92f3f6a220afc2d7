#include "kumo/foundation/UserDefault.h"
#include "kumo/platform/host/Defaults.h"
#include "kumo/platform/host/Paths.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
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

}  // namespace
