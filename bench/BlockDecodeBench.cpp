#include "kumo/platform/ETC1.h"
#include "kumo/platform/S3TC.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

// Software decoding of a 1024 x 1024 image of S3TC or ETC1 blocks into 8-bit channels, what
// a GPU without the extension (ETC1: any GPU) costs at load time. The blocks are
// pseudo-random, so every palette mode and index occurs.

namespace {

constexpr int kSide = 1024;
constexpr int kBlocks = (kSide / 4) * (kSide / 4);

std::vector<unsigned char> randomBlocks(int blockBytes) {
    std::vector<unsigned char> blocks(static_cast<size_t>(kBlocks) * static_cast<size_t>(blockBytes));
    uint32_t state = 2463534242u;
    for (unsigned char& byte : blocks) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<unsigned char>(state);
    }
    return blocks;
}

void BM_DecodeS3TC(benchmark::State& state) {
    const auto type = static_cast<kumo::S3TCDecodeFlag>(state.range(0));
    const std::vector<unsigned char> blocks = randomBlocks(kumo::s3tc_block_size(type));
    std::vector<unsigned char> pixels(static_cast<size_t>(kSide) * kSide * 4);
    for (auto _ : state) {
        kumo::s3tc_decode(blocks.data(), pixels.data(), kSide, kSide, type);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_DecodeS3TC)->ArgName("dxt")->Arg(1)->Arg(3)->Arg(5)->Unit(benchmark::kMillisecond);

void BM_DecodeETC1(benchmark::State& state) {
    const std::vector<unsigned char> blocks = randomBlocks(kumo::ETC1_ENCODED_BLOCK_SIZE);
    std::vector<unsigned char> pixels(static_cast<size_t>(kSide) * kSide * 3);
    for (auto _ : state) {
        kumo::etc1_decode_image(blocks.data(), pixels.data(), kSide, kSide, 3, kSide * 3);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_DecodeETC1)->Unit(benchmark::kMillisecond);

}  // namespace
