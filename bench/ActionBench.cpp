#include "kumo/foundation/AutoreleasePool.h"
#include "kumo/foundation/PoolManager.h"
#include "kumo/scene/actions/ActionManager.h"
#include "kumo/scene/actions/DelayTime.h"
#include "kumo/scene/nodes/Node.h"
#include "kumo/scene/actions/RepeatForever.h"
#include "kumo/scene/actions/Sequence.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

kumo::Action* makeAction(bool composite) {
    if (!composite) {
        return kumo::DelayTime::create(1.0e9f);  // runs for the whole benchmark
    }
    return kumo::RepeatForever::create(
        kumo::Sequence::create(kumo::DelayTime::create(0.25f), kumo::DelayTime::create(0.25f), nullptr));
}

// One frame of the action manager with 10,000 running actions: `range(0)` actions on each
// of 10,000 / range(0) nodes; `range(1)` 0 for plain delays, 1 for repeated sequences.
void BM_ActionManagerStep(benchmark::State& state) {
    constexpr std::int64_t kActions = 10000;
    const std::int64_t perNode = state.range(0);
    const bool composite = state.range(1) != 0;
    auto* manager = new kumo::ActionManager();
    for (std::int64_t n = 0; n < kActions / perNode; ++n) {
        kumo::Node* node = kumo::Node::create();
        for (std::int64_t a = 0; a < perNode; ++a) {
            manager->addAction(makeAction(composite), node, false);
        }
    }
    kumo::PoolManager::getInstance()->getCurrentPool()->clear();
    manager->update(1.0f / 60.0f);  // the first ticks

    for (auto _ : state) {
        manager->update(1.0f / 60.0f);
    }
    state.SetItemsProcessed(state.iterations() * kActions);
    manager->release();
}
BENCHMARK(BM_ActionManagerStep)
    ->ArgNames({"per_node", "composite"})
    ->Args({1, 0})
    ->Args({100, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
