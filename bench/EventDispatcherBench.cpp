#include "bench/support/BenchGL.h"
#include "kumo/foundation/AutoreleasePool.h"
#include "kumo/foundation/Director.h"
#include "kumo/foundation/EventDispatcher.h"
#include "kumo/foundation/EventListenerTouchOneByOne.h"
#include "kumo/foundation/EventTouch.h"
#include "kumo/foundation/PoolManager.h"
#include "kumo/foundation/Touch.h"
#include "kumo/platform/host/Clock.h"
#include "kumo/scene/nodes/Node.h"
#include "kumo/scene/nodes/Scene.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

using kumo::EventTouch;

/// A listener that looks at every finger and claims none, so each one is asked.
kumo::EventListenerTouchOneByOne* passiveListener(int64_t* asked) {
    auto* listener = kumo::EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [asked](kumo::Touch*, kumo::Event*) {
        ++*asked;
        return false;
    };
    return listener;
}

void dispatchBegan(kumo::EventDispatcher* dispatcher, kumo::Touch* touch) {
    EventTouch event;
    event.setEventCode(EventTouch::EventCode::BEGAN);
    event.addTouch(touch);
    dispatcher->dispatchEvent(&event);
}

// A steady set of fixed-priority listeners: one finger goes past every one of them.
void BM_TouchDispatchFixedPriority(benchmark::State& state) {
    const int64_t count = state.range(0);
    auto* dispatcher = new kumo::EventDispatcher();
    dispatcher->setEnabled(true);
    int64_t asked = 0;
    for (int64_t i = 0; i < count; ++i) {
        // Half before the scene graph, half after.
        const int priority = static_cast<int>(i % 2 == 0 ? -(i + 1) : i + 1);
        dispatcher->addEventListenerWithFixedPriority(passiveListener(&asked), priority);
    }
    auto* touch = new kumo::Touch();
    touch->setTouchInfo(0, 10.0f, 10.0f);

    for (auto _ : state) {
        dispatchBegan(dispatcher, touch);
    }
    benchmark::DoNotOptimize(asked);
    state.SetItemsProcessed(state.iterations() * count);

    touch->release();
    dispatcher->release();
    kumo::PoolManager::getInstance()->getCurrentPool()->clear();
}
BENCHMARK(BM_TouchDispatchFixedPriority)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Listeners on the nodes of a running scene, in drawing order. With `resort` set, one
// node changes its z order before each touch, so each delivery walks the scene again.
void touchDispatchSceneGraph(benchmark::State& state, bool resort) {
    const int64_t count = state.range(0);
    auto* dispatcher = new kumo::EventDispatcher();
    dispatcher->setEnabled(true);

    kumo::Scene* scene = kumo::Scene::create();
    scene->setEventDispatcher(dispatcher);
    // Ten layers of a hundred nodes, like a screen of widgets.
    kumo::Node* layer = nullptr;
    for (int64_t i = 0; i < count; ++i) {
        if (i % 100 == 0) {
            layer = kumo::Node::create();
            layer->setEventDispatcher(dispatcher);
            scene->addChild(layer);
        }
        kumo::Node* node = kumo::Node::create();
        node->setEventDispatcher(dispatcher);
        layer->addChild(node);
    }

    bench::runScene(scene);

    int64_t asked = 0;
    for (kumo::Node* sceneLayer : scene->getChildren()) {
        for (kumo::Node* node : sceneLayer->getChildren()) {
            dispatcher->addEventListenerWithSceneGraphPriority(passiveListener(&asked), node);
        }
    }
    auto* touch = new kumo::Touch();
    touch->setTouchInfo(0, 10.0f, 10.0f);
    kumo::Node* moved = scene->getChildren().at(0)->getChildren().at(0);
    int z = 0;

    for (auto _ : state) {
        if (resort) {
            moved->setLocalZOrder(++z % 2);
        }
        dispatchBegan(dispatcher, touch);
    }
    benchmark::DoNotOptimize(asked);
    state.SetItemsProcessed(state.iterations() * count);

    touch->release();
    dispatcher->release();
    kumo::PoolManager::getInstance()->getCurrentPool()->clear();
}

void BM_TouchDispatchSceneGraph(benchmark::State& state) { touchDispatchSceneGraph(state, false); }
BENCHMARK(BM_TouchDispatchSceneGraph)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_TouchDispatchSceneGraphResorted(benchmark::State& state) { touchDispatchSceneGraph(state, true); }
BENCHMARK(BM_TouchDispatchSceneGraphResorted)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
