#include "kumo/platform/host/store/Plist.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

using host::Plist;
using host::PlistValue;

// A store of `keys` entries of the kinds the game saves: integers, booleans, short texts,
// reals, and now and then a small dictionary.
PlistValue storeOf(int keys) {
    PlistValue::Dictionary values;
    for (int i = 0; i < keys; ++i) {
        const std::string key = "key_" + std::to_string(i);
        switch (i % 5) {
            case 0:
                values.emplace(key, PlistValue(1700000000LL + i));
                break;
            case 1:
                values.emplace(key, PlistValue(i % 2 == 0));
                break;
            case 2:
                values.emplace(key, PlistValue("ねこ " + key));
                break;
            case 3:
                values.emplace(key, PlistValue(i * 0.25));
                break;
            default:
                values.emplace(key, PlistValue(PlistValue::Dictionary{{"level", PlistValue(i)}, {"name", PlistValue(key)}}));
                break;
        }
    }
    return PlistValue(std::move(values));
}

// What a save costs to write: the bytes of the file, without the disk.
void BM_PlistEncode(benchmark::State& state) {
    const PlistValue store = storeOf(static_cast<int>(state.range(0)));
    std::string bytes;
    for (auto _ : state) {
        if (!Plist::encode(store, &bytes)) {
            state.SkipWithError("encode failed");
            break;
        }
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_PlistEncode)->Arg(200)->Arg(5000)->Unit(benchmark::kMicrosecond);

// Reads `bytes` as the store reads a save (salvaging), once an iteration.
void parseEachIteration(benchmark::State& state, const std::string& bytes) {
    for (auto _ : state) {
        PlistValue value;
        Plist::Salvage salvage;
        if (!Plist::parse(bytes, &value, nullptr, &salvage)) {
            state.SkipWithError("parse failed");
            break;
        }
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

// What a launch costs to read the save, in either form.
void BM_PlistParse(benchmark::State& state) {
    const PlistValue store = storeOf(static_cast<int>(state.range(0)));
    std::string bytes;
    const bool binary = state.range(1) != 0;
    if (!(binary ? Plist::writeBinary(store, &bytes) : Plist::write(store, &bytes))) {
        state.SkipWithError("write failed");
        return;
    }
    parseEachIteration(state, bytes);
}
BENCHMARK(BM_PlistParse)->ArgsProduct({{200, 5000}, {0, 1}})->ArgNames({"keys", "binary"})->Unit(benchmark::kMicrosecond);

// What a launch costs to read the game's own save, as the tutorial leaves it (4 KB of XML).
void BM_PlistParseGameSave(benchmark::State& state) {
    std::ifstream in(KUMO_BENCH_DATA_DIR "/game-save.plist", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    parseEachIteration(state, text.str());
}
BENCHMARK(BM_PlistParseGameSave)->Unit(benchmark::kMicrosecond);

// What a launch costs to read a save of the largest size a read takes, laid out as the game
// writes it and broken in every entry: each entry read afresh from its lines, and left out.
void BM_PlistParseBrokenInEveryEntry(benchmark::State& state) {
    std::string bytes = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    const std::string entry = "\t<key>k</key>\n\t<integr>1</integer>\n";
    const std::string game = "\t<key>tutorial_end</key>\n\t<true/>\n</dict>\n</plist>\n";
    while (bytes.size() + entry.size() + game.size() <= Plist::kMaxFileSize) {
        bytes += entry;
    }
    bytes += game;
    for (auto _ : state) {
        PlistValue value;
        Plist::Salvage salvage;
        if (!Plist::parse(bytes, &value, nullptr, &salvage) || value.asDictionary()->size() != 1) {
            state.SkipWithError("the game's entry was not kept");
            break;
        }
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_PlistParseBrokenInEveryEntry)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
