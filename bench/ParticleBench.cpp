/*
 * Runs a particle emitter through whole frames and reports what each part of a frame costs. The
 * emitter is described by a property list written to the temporary directory, loaded back from
 * there, given the shared target's texture and placed under a plain root node. The target comes
 * first, because it brings the GL context that the renderer's set-up and the drawing depend on.
 * Times and particle counts add up across iterations and become averages per frame only when the
 * counters are reported.
 */
#include "bench/support/BenchGL.h"
#include "kumo/foundation/AutoreleasePool.h"
#include "kumo/foundation/PoolManager.h"
#include "kumo/scene/particles/ParticleSystemQuad.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

// 10,000 particles of a gravity emitter kept full (10,000 living 2 s, so 5,000 are born and
// 5,000 die each second), stepped at 60 frames a second and drawn into an offscreen target
// on the headless GL. Each frame is timed in parts: the step (emission, motion, the quads
// rewritten and the emitter's own vertex buffer uploaded), the visit (one quad command),
// the renderer (the quads moved to world space, uploaded and drawn) and the GL (glFinish).

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 1136;

// Writes the file anew on each call. The stream is a temporary that is destroyed at the end of its
// statement, so the text is flushed and closed before the caller gets the path and loads it.
std::string emitterFile() {
    const std::string path = (std::filesystem::temp_directory_path() / "kumo-bench-particles.plist").string();
    std::ofstream(path) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                           "<key>maxParticles</key><integer>10000</integer>"
                           "<key>angle</key><real>90</real><key>angleVariance</key><real>40</real>"
                           "<key>duration</key><real>-1</real>"
                           "<key>blendFuncSource</key><integer>1</integer>"
                           "<key>blendFuncDestination</key><integer>771</integer>"
                           "<key>startColorRed</key><real>1</real><key>startColorAlpha</key><real>1</real>"
                           "<key>startColorVarianceGreen</key><real>0.5</real>"
                           "<key>finishColorBlue</key><real>1</real>"
                           "<key>startParticleSize</key><real>12</real><key>startParticleSizeVariance</key><real>4</real>"
                           "<key>finishParticleSize</key><real>2</real>"
                           "<key>sourcePositionx</key><real>320</real><key>sourcePositiony</key><real>200</real>"
                           "<key>sourcePositionVariancex</key><real>100</real>"
                           "<key>rotationEnd</key><real>360</real>"
                           "<key>emitterType</key><integer>0</integer>"
                           "<key>gravityy</key><real>-100</real><key>speed</key><real>300</real>"
                           "<key>speedVariance</key><real>50</real><key>tangentialAcceleration</key><real>20</real>"
                           "<key>particleLifespan</key><real>2</real>"
                           "</dict></plist>\n";
    return path;
}

// The static is built on the first call and never deleted, so later runs share one target and
// renderer set-up. The renderer is set up only if the target could be used. A null result means
// there is nothing to draw into, and later calls ask the same target again.
bench::SpriteTarget* particleTarget() {
    static auto* const target = [] {
        auto* made = new bench::SpriteTarget(kWidth, kHeight, 16, "particle-bench-texture");
        if (made->use() != nullptr) {
            kumo::Director::getInstance()->getRenderer()->initGLView();
        }
        return made;
    }();
    return target->use();
}

void BM_ParticleFrame(benchmark::State& state) {
    bench::SpriteTarget* target = particleTarget();
    // Both early returns come before anything is retained, so they leave nothing to release.
    if (target == nullptr) {
        state.SkipWithError("no headless GL context");
        return;
    }
    kumo::ParticleSystemQuad* system = kumo::ParticleSystemQuad::create(emitterFile());
    if (system == nullptr) {
        state.SkipWithError("the emitter did not load");
        return;
    }
    // This reference and the one on the root keep both objects alive when the pool is cleared
    // below; the releases at the end pair with them.
    system->retain();
    system->setTexture(target->texture());
    kumo::Node* root = kumo::Node::create();
    root->retain();
    root->addChild(system);
    kumo::PoolManager::getInstance()->getCurrentPool()->clear();
    // Fill the pool first.
    for (int frame = 0; frame < 240; ++frame) {
        system->update(1.0f / 60);
    }

    kumo::Renderer* renderer = kumo::Director::getInstance()->getRenderer();
    bench::FrameTimes times;
    // A wide type, since at 10,000 particles a frame a 32-bit sum would overflow after about
    // 214,748 frames.
    long long alive = 0;
    for (auto _ : state) {
        times.run([&] { system->update(1.0f / 60); }, root, renderer);
        alive += system->getParticleCount();
    }
    // Divides a sum by the number of iterations: 100 frames of 10,000 particles add up to
    // 1,000,000 and are reported as 10,000.
    const auto perFrame = benchmark::Counter::kAvgIterations;
    // Leaves out the wait for the GL to finish, which is not work of the step, visit or renderer.
    state.counters["cpu_us"] = benchmark::Counter(times.update + times.visit + times.render, perFrame);
    times.report(state);
    state.counters["particles"] = benchmark::Counter(static_cast<double>(alive), perFrame);
    root->release();
    system->release();
}

// The unit applies to the benchmark's own time columns, not to the counters.
BENCHMARK(BM_ParticleFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
