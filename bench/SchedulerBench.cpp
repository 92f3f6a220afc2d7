#include "kumo/foundation/Ref.h"
#include "kumo/foundation/Scheduler.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

class BenchTarget : public kumo::Ref {
public:
    void update(float dt) { _sum += dt; }
    void tick(float elapsed) { _sum += elapsed; }
    float sum() const { return _sum; }

private:
    float _sum = 0.0f;
};

// One frame of a busy scene: `range(0)` targets, each with a per-frame update (priorities
// -1, 0 and 1 in turn) and one timer; `range(1)` is the timers' interval in milliseconds
// (0: every step).
void BM_SchedulerStep(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    const float interval = static_cast<float>(state.range(1)) / 1000.0f;
    std::vector<std::unique_ptr<BenchTarget>> targets;
    targets.reserve(count);
    auto* scheduler = new kumo::Scheduler();
    const auto tick = static_cast<kumo::SEL_SCHEDULE>(&BenchTarget::tick);
    for (std::size_t i = 0; i < count; ++i) {
        targets.push_back(std::make_unique<BenchTarget>());
        BenchTarget* target = targets.back().get();
        scheduler->scheduleUpdate(target, static_cast<int>(i % 3) - 1, false);
        scheduler->schedule(tick, target, interval, false);
    }
    scheduler->update(1.0f / 60.0f);  // the timers' starting tick

    for (auto _ : state) {
        scheduler->update(1.0f / 60.0f);
    }
    benchmark::DoNotOptimize(targets.front()->sum());
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count) * 2);
    scheduler->release();
}
BENCHMARK(BM_SchedulerStep)
    ->ArgNames({"targets", "interval_ms"})
    ->Args({10000, 0})
    ->Args({10000, 1000})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
