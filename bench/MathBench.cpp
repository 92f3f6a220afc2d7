/*
 * Times four matrix operations: a product into a separate destination, a product in place, a batch
 * of points transformed, and an inverse. Each benchmark builds its inputs with the same helper
 * before its timed loop, so the set-up costs nothing in the result. Inside the loops, the calls
 * that hand addresses to the benchmark library make the compiler treat the matrices as used and
 * changed, so it can't drop the work or do it once for all iterations.
 */
#include "kumo/foundation/Mat4.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

namespace {

using kumo::Mat4;
using kumo::Vec3;

// Two rotations and a translation: seed 0.4 gives angles 0.4 and 0.2 and the offsets 0.4, 0.8 and
// 1.2. None of these steps flattens space, so the result has an inverse.
Mat4 sampleMatrix(float seed) {
    Mat4 m;
    Mat4::createRotationX(seed, &m);
    Mat4 y;
    Mat4::createRotationY(seed * 0.5f, &y);
    m.multiply(y);
    m.translate(seed, 2 * seed, 3 * seed);
    return m;
}

void BM_Mat4Multiply(benchmark::State& state) {
    const Mat4 a = sampleMatrix(0.3f);
    const Mat4 b = sampleMatrix(0.7f);
    Mat4 dst;
    for (auto _ : state) {
        benchmark::DoNotOptimize(&a);
        benchmark::DoNotOptimize(&b);
        Mat4::multiply(a, b, &dst);
        benchmark::DoNotOptimize(&dst);
        benchmark::ClobberMemory();
    }
    state.counters["products/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Mat4Multiply);

// The node transform chain: each child's matrix is the parent's times its own, in place.
void BM_Mat4MultiplyInPlace(benchmark::State& state) {
    const Mat4 step = sampleMatrix(0.01f);
    // Carried from one iteration to the next, so each product has to wait for the one before it.
    Mat4 acc;
    for (auto _ : state) {
        benchmark::DoNotOptimize(&step);
        acc.multiply(step);
        benchmark::DoNotOptimize(&acc);
        benchmark::ClobberMemory();
    }
    state.counters["products/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Mat4MultiplyInPlace);

// A batch of quad corners, as sprites transform theirs each frame.
void BM_Mat4TransformPoint(benchmark::State& state) {
    const Mat4 m = sampleMatrix(0.4f);
    const auto count = static_cast<size_t>(state.range(0));
    std::vector<Vec3> points(count);
    for (size_t i = 0; i < count; ++i) {
        // The y values repeat every 17 points: point 20 is (20, 3, 0).
        points[i] = Vec3(static_cast<float>(i), static_cast<float>(i % 17), 0.0f);
    }
    std::vector<Vec3> out(count);
    for (auto _ : state) {
        benchmark::DoNotOptimize(&m);
        for (size_t i = 0; i < count; ++i) {
            m.transformPoint(points[i], &out[i]);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // One iteration handles the whole batch, so 1,000 iterations of 1,024 points count as
    // 1,024,000 before the division by time.
    state.counters["points/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * static_cast<double>(count),
        benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Mat4TransformPoint)->Arg(4)->Arg(1024);

void BM_Mat4Inverse(benchmark::State& state) {
    const Mat4 m = sampleMatrix(0.6f);
    for (auto _ : state) {
        // The inverse overwrites its matrix, so each iteration starts from a fresh copy; the
        // copying is part of the measured time.
        Mat4 copy = m;
        benchmark::DoNotOptimize(&copy);
        const bool ok = copy.inverse();
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(&copy);
    }
}
BENCHMARK(BM_Mat4Inverse);

}  // namespace
