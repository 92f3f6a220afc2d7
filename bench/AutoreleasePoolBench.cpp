#include "kumo/foundation/AutoreleasePool.h"
#include "kumo/foundation/PoolManager.h"
#include "kumo/foundation/Ref.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

class Plain : public kumo::Ref {};

// One frame's worth of garbage: objects made, autoreleased, then freed by the clear.
void BM_AutoreleaseAndClear(benchmark::State& state) {
    const auto count = state.range(0);
    kumo::AutoreleasePool* pool = kumo::PoolManager::getInstance()->getCurrentPool();
    for (auto _ : state) {
        for (int64_t i = 0; i < count; ++i) {
            (new Plain())->autorelease();
        }
        pool->clear();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_AutoreleaseAndClear)->Arg(100000)->Unit(benchmark::kMillisecond);

// The clear alone: objects that survive it (retained beforehand), so only the pass
// over the pool and the count changes are timed.
void BM_ClearOnly(benchmark::State& state) {
    const auto count = state.range(0);
    std::vector<Plain*> objects;
    objects.reserve(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i) {
        objects.push_back(new Plain());
    }
    kumo::AutoreleasePool* pool = kumo::PoolManager::getInstance()->getCurrentPool();
    for (auto _ : state) {
        state.PauseTiming();
        for (Plain* object : objects) {
            object->retain();
            object->autorelease();
        }
        state.ResumeTiming();
        pool->clear();
    }
    for (Plain* object : objects) {
        object->release();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ClearOnly)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
