#include "bench/support/BenchGL.h"
#include "kumo/foundation/AutoreleasePool.h"
#include "kumo/foundation/PoolManager.h"
#include "kumo/graphics/Renderer.h"
#include "kumo/scene/nodes/Node.h"
#include "kumo/scene/sprites/Sprite.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <memory>
#include <vector>

// The classic sprite stress: N sprites of one texture bouncing around a 640x1136 window and
// turning, drawn into an offscreen target on the headless GL. Each frame is timed in four
// parts: the update (positions and rotations), the scene visit (transforms, culling and
// queueing the quad commands), the renderer (batching, upload, draw calls) and the GL
// (glFinish, waiting for the GPU).

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 1136;
constexpr int kTextureSize = 16;

// The target and texture of every frame, made on first use and kept for the process.
bench::SpriteTarget* spriteTarget() {
    static auto* const target = new bench::SpriteTarget(kWidth, kHeight, kTextureSize, "sprite-bench-texture");
    return target->use();
}

struct Mover {
    kumo::Sprite* sprite;
    float x, y;
    float vx, vy;
    float spin;
    float rotation;
};

// N sprites at spread-out places with their own speeds, all children of one node.
class Swarm {
public:
    Swarm(kumo::Texture2D* texture, int count) : _root(kumo::Node::create()) {
        _root->retain();
        _movers.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            kumo::Sprite* sprite = kumo::Sprite::createWithTexture(texture);
            const float x = static_cast<float>((i * 37) % kWidth);
            const float y = static_cast<float>((i * 91) % kHeight);
            sprite->setPosition(x, y);
            _root->addChild(sprite);
            _movers.push_back({sprite, x, y, static_cast<float>(i % 7) - 3.0f, static_cast<float>(i % 5) - 2.0f,
                               static_cast<float>(i % 11) - 5.0f, 0.0f});
        }
        kumo::PoolManager::getInstance()->getCurrentPool()->clear();
    }

    ~Swarm() { _root->release(); }

    Swarm(const Swarm&) = delete;
    Swarm& operator=(const Swarm&) = delete;

    // One step: bounce off the window's edges and turn.
    void update() {
        for (Mover& mover : _movers) {
            mover.x += mover.vx;
            mover.y += mover.vy;
            if (mover.x < 0 || mover.x > kWidth) {
                mover.vx = -mover.vx;
            }
            if (mover.y < 0 || mover.y > kHeight) {
                mover.vy = -mover.vy;
            }
            mover.rotation += mover.spin;
            mover.sprite->setPosition(mover.x, mover.y);
            mover.sprite->setRotation(mover.rotation);
        }
    }

    kumo::Node* root() const { return _root; }

private:
    kumo::Node* _root;
    std::vector<Mover> _movers;
};

void BM_SpriteStressFrame(benchmark::State& state) {
    bench::SpriteTarget* target = spriteTarget();
    if (target == nullptr) {
        state.SkipWithError("no headless GL context");
        return;
    }
    auto renderer = std::make_unique<kumo::Renderer>();
    renderer->initGLView();
    Swarm swarm(target->texture(), static_cast<int>(state.range(0)));

    bench::FrameTimes times;
    for (auto _ : state) {
        times.run([&swarm] { swarm.update(); }, swarm.root(), renderer.get());
    }
    times.report(state);
    state.counters["draws"] = static_cast<double>(renderer->getDrawnBatches());
    state.counters["sprites"] = static_cast<double>(state.range(0));
}

BENCHMARK(BM_SpriteStressFrame)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace
