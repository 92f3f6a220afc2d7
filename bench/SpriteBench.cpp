#include "kumo/foundation/AutoreleasePool.h"
#include "kumo/foundation/Director.h"
#include "kumo/foundation/Mat4.h"
#include "kumo/foundation/PoolManager.h"
#include "kumo/graphics/GLStateCache.h"
#include "kumo/graphics/Renderer.h"
#include "kumo/graphics/Texture2D.h"
#include "kumo/graphics/TextureCache.h"
#include "kumo/platform/Configuration.h"
#include "kumo/platform/GLES.h"
#include "kumo/platform/Image.h"
#include "kumo/platform/host/GLContext.h"
#include "kumo/scene/Node.h"
#include "kumo/scene/Sprite.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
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

class SpriteStage {
public:
    static SpriteStage* get() {
        static SpriteStage* stage = new SpriteStage();
        if (stage->_texture == nullptr) {
            return nullptr;
        }
        // Other benchmarks draw with contexts of their own.
        if (host::GLContext::getCurrent() != stage->_context.get()) {
            host::GLContext::setCurrent(stage->_context.get());
            glBindFramebuffer(GL_FRAMEBUFFER, stage->_framebuffer);
            glViewport(0, 0, kWidth, kHeight);
            kumo::GL::invalidateStateCache();
        }
        return stage;
    }

    kumo::Texture2D* texture() const { return _texture; }

private:
    SpriteStage() {
        _context = host::GLContext::create(host::GLContext::RenderingAPI::OpenGLES2);
        if (!_context || !host::GLContext::setCurrent(_context.get())) {
            return;
        }
        kumo::Configuration::getInstance()->gatherGPUInfo();

        glGenTextures(1, &_colorTexture);
        glBindTexture(GL_TEXTURE_2D, _colorTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &_framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _colorTexture, 0);
        glViewport(0, 0, kWidth, kHeight);
        glBindTexture(GL_TEXTURE_2D, 0);
        kumo::GL::invalidateStateCache();

        kumo::Director* director = kumo::Director::getInstance();
        director->updateWinSizeInPoints(kumo::Size(kWidth, kHeight));
        kumo::Mat4 projection;
        kumo::Mat4::createOrthographicOffCenter(0, kWidth, 0, kHeight, -1, 1, &projection);
        director->loadMatrix(kumo::Director::MatrixStackType::PROJECTION, projection);

        std::vector<unsigned char> pixels(kTextureSize * kTextureSize * 4, 0xFF);
        auto* image = new kumo::Image();
        if (image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), kTextureSize,
                                   kTextureSize, 8, true)) {
            _texture = director->getTextureCache()->addImage(image, "sprite-bench-texture");
        }
        image->release();
    }

    std::unique_ptr<host::GLContext> _context;
    GLuint _colorTexture = 0;
    GLuint _framebuffer = 0;
    kumo::Texture2D* _texture = nullptr;
};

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

using Clock = std::chrono::steady_clock;

double microseconds(Clock::duration duration) { return std::chrono::duration<double, std::micro>(duration).count(); }

void BM_SpriteStressFrame(benchmark::State& state) {
    SpriteStage* stage = SpriteStage::get();
    if (stage == nullptr) {
        state.SkipWithError("no headless GL context");
        return;
    }
    auto renderer = std::make_unique<kumo::Renderer>();
    renderer->initGLView();
    Swarm swarm(stage->texture(), static_cast<int>(state.range(0)));

    double update = 0;
    double visit = 0;
    double render = 0;
    double gl = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        swarm.update();
        auto end = Clock::now();
        update += microseconds(end - start);

        start = end;
        swarm.root()->visit(renderer.get(), kumo::Mat4::IDENTITY, 0);
        end = Clock::now();
        visit += microseconds(end - start);

        start = end;
        renderer->render();
        end = Clock::now();
        render += microseconds(end - start);

        start = end;
        glFinish();
        gl += microseconds(Clock::now() - start);
    }
    const auto perFrame = benchmark::Counter::kAvgIterations;
    state.counters["update_us"] = benchmark::Counter(update, perFrame);
    state.counters["visit_us"] = benchmark::Counter(visit, perFrame);
    state.counters["render_us"] = benchmark::Counter(render, perFrame);
    state.counters["gl_us"] = benchmark::Counter(gl, perFrame);
    state.counters["draws"] = static_cast<double>(renderer->getDrawnBatches());
    state.counters["sprites"] = static_cast<double>(state.range(0));
}

BENCHMARK(BM_SpriteStressFrame)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace
