/*
 * Times kumo::ZipUtils::inflateMemory on one gzip stream and reports the rate in uncompressed
 * bytes. The stream is built once, ahead of the timed loop, so the cost of compressing it stays
 * out of the result, while freeing each pass's output buffer is part of the timing.
 */
#include "kumo/platform/ZipUtils.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdlib>
#include <vector>

namespace {

// 10 MB of text-like bytes that compress the way game data does (neither all zeros
// nor random), deflated once in a gzip wrapper.
std::vector<unsigned char> gzippedTenMegabytes() {
    std::vector<unsigned char> plain(10 * 1024 * 1024);
    unsigned state = 12345;
    for (auto& byte : plain) {
        state = state * 1103515245u + 12345u;
        // The low bits of this kind of generator repeat after short cycles, so the letter comes
        // from bit 16 up: 'a' to 'p'.
        byte = static_cast<unsigned char>('a' + (state >> 16) % 16);
    }
    z_stream stream{};
    // 15 is the largest window; adding 16 makes zlib write a gzip header and trailer.
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // The bound depends on the settings given to deflateInit2, so it is asked afterwards. With
    // that much room one Z_FINISH call takes the whole input, and no loop is needed.
    std::vector<unsigned char> packed(deflateBound(&stream, plain.size()));
    stream.next_in = plain.data();
    stream.avail_in = static_cast<uInt>(plain.size());
    stream.next_out = packed.data();
    stream.avail_out = static_cast<uInt>(packed.size());
    deflate(&stream, Z_FINISH);
    packed.resize(stream.total_out);
    deflateEnd(&stream);
    return packed;
}

void BM_InflateTenMegabytes(benchmark::State& state) {
    std::vector<unsigned char> packed = gzippedTenMegabytes();
    for (auto _ : state) {
        unsigned char* out = nullptr;
        const ssize_t size =
            kumo::ZipUtils::inflateMemory(packed.data(), static_cast<ssize_t>(packed.size()), &out);
        benchmark::DoNotOptimize(size);
        std::free(out);
    }
    state.SetBytesProcessed(state.iterations() * 10 * 1024 * 1024);
}
BENCHMARK(BM_InflateTenMegabytes)->Unit(benchmark::kMillisecond);

}  // namespace
