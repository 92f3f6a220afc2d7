#include "kumo/foundation/Director.h"
#include "kumo/platform/host/Clock.h"
#include "kumo/scene/nodes/Scene.h"

#include <benchmark/benchmark.h>

namespace {

// One display-link tick of a director running an empty scene, the clock advanced 1/60 s
// before each so that every tick draws a frame.
void BM_DirectorFrameEmptyScene(benchmark::State& state) {
    host::VirtualClockScope clock(1704067200LL * 1000000000LL);
    kumo::Director* director = kumo::Director::getInstance();
    kumo::Scene* scene = kumo::Scene::create();
    if (director->getSceneStack().empty()) {
        director->runWithScene(scene);
    } else {
        director->replaceScene(scene);
        director->startAnimation();
    }
    clock.clock().advanceFraction(1, 60);
    director->mainLoop();  // the first tick after starting is skipped

    const unsigned int framesBefore = director->getTotalFrames();
    for (auto _ : state) {
        clock.clock().advanceFraction(1, 60);
        director->mainLoop();
    }
    state.counters["frames"] = static_cast<double>(director->getTotalFrames() - framesBefore);

    // The director is the process's: ending it would purge it, and with it the GPU limits
    // gathered when the headless context was made, the texture cache and the renderer every
    // later benchmark draws with. It only stops ticking; the next scene run replaces this one.
    director->stopAnimation();
}
BENCHMARK(BM_DirectorFrameEmptyScene);

}  // namespace
