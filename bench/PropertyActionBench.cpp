#include "kumo/foundation/AutoreleasePool.h"
#include "kumo/foundation/PoolManager.h"
#include "kumo/foundation/Vec2.h"
#include "kumo/scene/actions/ActionManager.h"
#include "kumo/scene/actions/FadeTo.h"
#include "kumo/scene/actions/MoveBy.h"
#include "kumo/scene/actions/MoveTo.h"
#include "kumo/scene/nodes/Node.h"
#include "kumo/scene/actions/RotateBy.h"
#include "kumo/scene/actions/RotateTo.h"
#include "kumo/scene/actions/ScaleTo.h"
#include "kumo/scene/actions/TintTo.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

constexpr float kForever = 1.0e9f;  // longer than the benchmark runs
constexpr std::int64_t kKinds = 7;

kumo::Action* makePropertyAction(std::int64_t kind) {
    switch (kind) {
        case 0:
            return kumo::MoveBy::create(kForever, kumo::Vec2(100.0f, 50.0f));
        case 1:
            return kumo::MoveTo::create(kForever, kumo::Vec2(-100.0f, 50.0f));
        case 2:
            return kumo::RotateBy::create(kForever, 360.0f);
        case 3:
            return kumo::RotateTo::create(kForever, 90.0f);
        case 4:
            return kumo::ScaleTo::create(kForever, 2.0f);
        case 5:
            return kumo::FadeTo::create(kForever, 0);
        default:
            return kumo::TintTo::create(kForever, 255, 0, 128);
    }
}

// One frame of the action manager with 10,000 running property actions, one per node:
// `range(0)` picks one kind (0 move by, 1 move to, 2 rotate by, 3 rotate to, 4 scale,
// 5 fade, 6 tint) or, at 7, a mix of every kind in turn.
void BM_PropertyActionStep(benchmark::State& state) {
    constexpr std::int64_t kActions = 10000;
    const std::int64_t kind = state.range(0);
    auto* manager = new kumo::ActionManager();
    for (std::int64_t n = 0; n < kActions; ++n) {
        manager->addAction(makePropertyAction(kind < kKinds ? kind : n % kKinds), kumo::Node::create(), false);
    }
    kumo::PoolManager::getInstance()->getCurrentPool()->clear();
    manager->update(1.0f / 60.0f);  // the first ticks

    for (auto _ : state) {
        manager->update(1.0f / 60.0f);
    }
    state.SetItemsProcessed(state.iterations() * kActions);
    manager->release();
}
BENCHMARK(BM_PropertyActionStep)->ArgName("kind")->DenseRange(0, kKinds)->Unit(benchmark::kMicrosecond);

}  // namespace
