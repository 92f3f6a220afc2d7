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
#include "kumo/scene/SpriteBatchNode.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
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

class BatchStage {
public:
    static BatchStage* get() {
        static BatchStage* stage = new BatchStage();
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
    BatchStage() {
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
        // Atlases count their draws in the director's renderer: every frame goes through it.
        director->getRenderer()->initGLView();

        std::vector<unsigned char> pixels(kTextureSize * kTextureSize * 4, 0xFF);
        auto* image = new kumo::Image();
        if (image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), kTextureSize,
                                   kTextureSize, 8, true)) {
            _texture = director->getTextureCache()->addImage(image, "sprite-batch-bench-texture");
        }
        image->release();
    }

    std::unique_ptr<host::GLContext> _context;
    GLuint _colorTexture = 0;
    GLuint _framebuffer = 0;
    kumo::Texture2D* _texture = nullptr;
};

using Clock = std::chrono::steady_clock;

double microseconds(Clock::duration duration) { return std::chrono::duration<double, std::micro>(duration).count(); }

// Arguments: 1 for a batch node, 0 for loose sprites; 1 to move every sprite each frame.
void BM_SpriteBatchFrame(benchmark::State& state) {
    BatchStage* stage = BatchStage::get();
    if (stage == nullptr) {
        state.SkipWithError("no headless GL context");
        return;
    }
    const bool batched = state.range(0) != 0;
    const bool moving = state.range(1) != 0;
    kumo::Renderer* renderer = kumo::Director::getInstance()->getRenderer();

    kumo::Node* root = batched ? static_cast<kumo::Node*>(kumo::SpriteBatchNode::createWithTexture(stage->texture(), kSprites))
                               : kumo::Node::create();
    root->retain();
    std::vector<kumo::Sprite*> sprites;
    sprites.reserve(kSprites);
    for (int i = 0; i < kSprites; ++i) {
        kumo::Sprite* sprite = kumo::Sprite::createWithTexture(stage->texture());
        sprite->setPosition(static_cast<float>((i * 37) % kWidth), static_cast<float>((i * 91) % kHeight));
        root->addChild(sprite);
        sprites.push_back(sprite);
    }
    kumo::PoolManager::getInstance()->getCurrentPool()->clear();

    double update = 0;
    double visit = 0;
    double render = 0;
    double gl = 0;
    float offset = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        if (moving) {
            offset = offset > 8.0f ? 0.0f : offset + 1.0f;
            for (std::size_t i = 0; i < sprites.size(); ++i) {
                sprites[i]->setPosition(static_cast<float>((i * 37) % kWidth) + offset,
                                        static_cast<float>((i * 91) % kHeight));
            }
        }
        auto end = Clock::now();
        update += microseconds(end - start);

        start = end;
        root->visit(renderer, kumo::Mat4::IDENTITY, 0);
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
    state.counters["cpu_us"] = benchmark::Counter(update + visit + render, perFrame);
    state.counters["update_us"] = benchmark::Counter(update, perFrame);
    state.counters["visit_us"] = benchmark::Counter(visit, perFrame);
    state.counters["render_us"] = benchmark::Counter(render, perFrame);
    state.counters["gl_us"] = benchmark::Counter(gl, perFrame);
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
