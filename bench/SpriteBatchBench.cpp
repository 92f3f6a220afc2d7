#include "bench/support/BenchGL.h"
#include "kumo/foundation/AutoreleasePool.h"
#include "kumo/foundation/Director.h"
#include "kumo/foundation/PoolManager.h"
#include "kumo/graphics/Renderer.h"
#include "kumo/scene/nodes/Node.h"
#include "kumo/scene/sprites/Sprite.h"
#include "kumo/scene/sprites/SpriteBatchNode.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>
#include <vector>

// 10,000 sprites of one texture in a 640x1136 window, drawn into an offscreen target on the
// headless GL: once as children of a sprite batch node (one atlas, one draw), once as loose
// sprites under a plain node (quad commands batched by the renderer). Each frame is timed
// in parts: the moves, the scene visit (the batch: dirty quads rewritten into the atlas;
// loose sprites: culling and quad commands), the renderer (loose quads copied, moved to
// world space and uploaded; the atlas uploaded when it changed) and the GL (glFinish).
// "Still" frames move nothing; "moving" frames move every sprite first.

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 1136;
constexpr int kTextureSize = 8;
constexpr int kSprites = 10000;

// The target and texture of every frame, made on first use and kept for the process.
bench::SpriteTarget* batchTarget() {
    static auto* const target = [] {
        auto* made = new bench::SpriteTarget(kWidth, kHeight, kTextureSize, "sprite-batch-bench-texture");
        if (made->use() != nullptr) {
            // Atlases count their draws in the director's renderer: every frame goes through it.
            kumo::Director::getInstance()->getRenderer()->initGLView();
        }
        return made;
    }();
    return target->use();
}

// Arguments: 1 for a batch node, 0 for loose sprites; 1 to move every sprite each frame.
void BM_SpriteBatchFrame(benchmark::State& state) {
    bench::SpriteTarget* target = batchTarget();
    if (target == nullptr) {
        state.SkipWithError("no headless GL context");
        return;
    }
    const bool batched = state.range(0) != 0;
    const bool moving = state.range(1) != 0;
    kumo::Renderer* renderer = kumo::Director::getInstance()->getRenderer();

    kumo::Node* root = batched ? static_cast<kumo::Node*>(kumo::SpriteBatchNode::createWithTexture(target->texture(), kSprites))
                               : kumo::Node::create();
    root->retain();
    std::vector<kumo::Sprite*> sprites;
    sprites.reserve(kSprites);
    for (int i = 0; i < kSprites; ++i) {
        kumo::Sprite* sprite = kumo::Sprite::createWithTexture(target->texture());
        sprite->setPosition(static_cast<float>((i * 37) % kWidth), static_cast<float>((i * 91) % kHeight));
        root->addChild(sprite);
        sprites.push_back(sprite);
    }
    kumo::PoolManager::getInstance()->getCurrentPool()->clear();

    bench::FrameTimes times;
    float offset = 0;
    const auto move = [&] {
        if (moving) {
            offset = offset > 8.0f ? 0.0f : offset + 1.0f;
            for (std::size_t i = 0; i < sprites.size(); ++i) {
                sprites[i]->setPosition(static_cast<float>((i * 37) % kWidth) + offset,
                                        static_cast<float>((i * 91) % kHeight));
            }
        }
    };
    for (auto _ : state) {
        times.run(move, root, renderer);
    }
    const auto perFrame = benchmark::Counter::kAvgIterations;
    state.counters["cpu_us"] = benchmark::Counter(times.update + times.visit + times.render, perFrame);
    times.report(state);
    state.counters["draws"] = static_cast<double>(renderer->getDrawnBatches());
    state.SetLabel(std::string(batched ? "batch node" : "loose sprites") + (moving ? ", moving" : ", still"));
    root->release();
}

BENCHMARK(BM_SpriteBatchFrame)
    ->ArgNames({"batched", "moving"})
    ->Args({1, 0})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
