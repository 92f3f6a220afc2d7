#include "bench/support/BenchGL.h"
#include "kumo/foundation/Color4B.h"
#include "kumo/foundation/Mat4.h"
#include "kumo/foundation/V3F_C4B_T2F_Quad.h"
#include "kumo/graphics/GLProgramState.h"
#include "kumo/graphics/GLStateCache.h"
#include "kumo/graphics/QuadCommand.h"
#include "kumo/graphics/Renderer.h"
#include "kumo/platform/GLES.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// One frame of N sprites: N one-quad commands with the sprite program, drawn into a
// 640x1136 offscreen target on the headless GL. Materials: 1 (one texture) or 2 (two
// textures alternating, so no two neighbours batch).

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 1136;
constexpr float kSpriteSize = 16;

// The context, target, projection and textures every renderer benchmark draws with; made
// once, on first use, and kept for the process.
class Stage {
public:
    static Stage* get() {
        static Stage* stage = new Stage();
        if (!stage->_ready) {
            return nullptr;
        }
        stage->_target.bind();
        return stage;
    }

    GLuint texture(int index) const { return _textures[static_cast<std::size_t>(index)]; }
    kumo::GLProgramState* spriteState() const { return _spriteState; }

private:
    Stage() : _target(kWidth, kHeight) {
        if (!_target.valid()) {
            return;
        }
        const std::array<std::uint8_t, 4> white = {255, 255, 255, 255};
        glGenTextures(2, _textures.data());
        for (const GLuint texture : _textures) {
            glBindTexture(GL_TEXTURE_2D, texture);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         white.data());
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        }
        glBindTexture(GL_TEXTURE_2D, 0);
        kumo::GL::invalidateStateCache();

        _spriteState =
            kumo::GLProgramState::getOrCreateWithGLProgramName("ShaderPositionTextureColor_noMVP");
        _ready = _spriteState != nullptr;
    }

    bench::OffscreenTarget _target;
    std::array<GLuint, 2> _textures{};
    kumo::GLProgramState* _spriteState = nullptr;
    bool _ready = false;
};

// N sprites spread over the target, each with its own quad and model-view matrix.
struct Sprites {
    Sprites(const Stage& stage, int count, int materials)
        : quads(static_cast<std::size_t>(count)), commands(static_cast<std::size_t>(count)) {
        const kumo::Color4B color(255, 255, 255, 255);
        for (int i = 0; i < count; ++i) {
            auto& quad = quads[static_cast<std::size_t>(i)];
            quad.tl = {kumo::Vec3(0, kSpriteSize, 0), color, kumo::Tex2F(0, 1)};
            quad.bl = {kumo::Vec3(0, 0, 0), color, kumo::Tex2F(0, 0)};
            quad.tr = {kumo::Vec3(kSpriteSize, kSpriteSize, 0), color, kumo::Tex2F(1, 1)};
            quad.br = {kumo::Vec3(kSpriteSize, 0, 0), color, kumo::Tex2F(1, 0)};
            kumo::Mat4 mv;
            mv.translate(static_cast<float>((i * 37) % (kWidth - 16)),
                         static_cast<float>((i * 91) % (kHeight - 16)), 0);
            commands[static_cast<std::size_t>(i)].init(
                0, stage.texture(i % materials), stage.spriteState(),
                kumo::BlendFunc::ALPHA_PREMULTIPLIED, &quad, 1, mv);
        }
    }

    void queueInto(kumo::Renderer& renderer) {
        for (auto& command : commands) {
            renderer.addCommand(&command);
        }
    }

    std::vector<kumo::V3F_C4B_T2F_Quad> quads;
    std::vector<kumo::QuadCommand> commands;
};

using bench::Clock;
using bench::microseconds;

// The renderer's own frame, one step at a time, with each step timed: queueing (which moves
// each command's quads to world space), sorting, the walk that batches the staged quads,
// upload, draw. The walk is the quad branch of the renderer's queue walk: these frames hold
// quad commands only.
class TimedRenderer : public kumo::Renderer {
public:
    struct Phases {
        double queueAndTransform = 0;
        double sort = 0;
        double walk = 0;
        double upload = 0;
        double draw = 0;
        double finish = 0;
        std::int64_t bytesUploaded = 0;
    };

    template <typename Queueing>
    void timedQueue(Phases& phases, Queueing queueing) {
        const auto start = Clock::now();
        queueing();
        phases.queueAndTransform += microseconds(Clock::now() - start);
    }

    void timedRender(Phases& phases) {
        _drawnBatches = 0;
        _drawnVertices = 0;

        auto start = Clock::now();
        for (auto& queue : _renderGroups) {
            queue.sort();
        }
        phases.sort += microseconds(Clock::now() - start);

        // The walk is timed between uploads, not command by command: a clock read costs
        // more than batching one command.
        const kumo::RenderQueue& queue = _renderGroups[0];
        start = Clock::now();
        const auto drawWhenFull = [&](ssize_t quads) {
            if (_numberQuads + quads > VBO_SIZE) {
                phases.walk += microseconds(Clock::now() - start);
                timedDrawBatchedQuads(phases);
                start = Clock::now();
            }
        };
        for (ssize_t i = 0; i < queue.size();) {
            const kumo::RenderQueue::StagedQuads* staged = queue.stagedAt(i);
            if (staged->run == 1) {
                drawWhenFull(staged->count);
                appendQuads(staged->material, _stagedQuads.data() + staged->first, staged->count,
                            staged->materialID, nullptr);
                ++i;
                continue;
            }
            // A run of one-quad commands goes in as many at a time as the upload holds.
            const std::uint32_t materialID = staged->materialID;
            const std::int32_t material = staged->material;
            for (ssize_t left = staged->run; left > 0;) {
                drawWhenFull(1);
                const ssize_t taken = std::min<ssize_t>(left, VBO_SIZE - _numberQuads);
                appendQuads(material, _stagedQuads.data() + queue.stagedAt(i)->first, taken, materialID,
                            nullptr);
                i += taken;
                left -= taken;
            }
        }
        phases.walk += microseconds(Clock::now() - start);
        timedDrawBatchedQuads(phases);

        start = Clock::now();
        glFinish();
        phases.finish += microseconds(Clock::now() - start);
        clean();
    }

private:
    void timedDrawBatchedQuads(Phases& phases) {
        if (_numberQuads < 1) {
            return;
        }
        phases.bytesUploaded +=
            static_cast<std::int64_t>(_numberQuads) * sizeof(kumo::V3F_C4B_T2F_Quad);
        auto start = Clock::now();
        uploadBatchedQuads();
        phases.upload += microseconds(Clock::now() - start);
        start = Clock::now();
        drawBatchedRuns();
        phases.draw += microseconds(Clock::now() - start);
    }
};

// The whole frame as the director runs it: queue N commands, render, wait for the GPU.
void BM_RendererFrame(benchmark::State& state) {
    Stage* stage = Stage::get();
    if (stage == nullptr) {
        state.SkipWithError("no headless GL context");
        return;
    }
    auto renderer = std::make_unique<kumo::Renderer>();
    renderer->initGLView();
    Sprites sprites(*stage, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));

    for (auto _ : state) {
        sprites.queueInto(*renderer);
        renderer->render();
        glFinish();
    }
    state.counters["draws"] = static_cast<double>(renderer->getDrawnBatches());
    state.counters["bytes_uploaded"] =
        static_cast<double>(state.range(0)) * sizeof(kumo::V3F_C4B_T2F_Quad);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RendererFrame)
    ->ArgNames({"quads", "materials"})
    ->ArgsProduct({{1000, 10000, 50000}, {1, 2}})
    ->Unit(benchmark::kMicrosecond);

// The same frame split into its steps; each counter is microseconds per frame.
void BM_RendererFramePhases(benchmark::State& state) {
    Stage* stage = Stage::get();
    if (stage == nullptr) {
        state.SkipWithError("no headless GL context");
        return;
    }
    auto renderer = std::make_unique<TimedRenderer>();
    renderer->initGLView();
    Sprites sprites(*stage, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));

    TimedRenderer::Phases phases;
    ssize_t draws = 0;
    for (auto _ : state) {
        renderer->timedQueue(phases, [&] { sprites.queueInto(*renderer); });
        renderer->timedRender(phases);
        draws = renderer->getDrawnBatches();
    }
    using benchmark::Counter;
    state.counters["queue_transform_us"] = Counter(phases.queueAndTransform, Counter::kAvgIterations);
    state.counters["sort_us"] = Counter(phases.sort, Counter::kAvgIterations);
    state.counters["walk_us"] = Counter(phases.walk, Counter::kAvgIterations);
    state.counters["upload_us"] = Counter(phases.upload, Counter::kAvgIterations);
    state.counters["draw_us"] = Counter(phases.draw, Counter::kAvgIterations);
    state.counters["gpu_finish_us"] = Counter(phases.finish, Counter::kAvgIterations);
    state.counters["draws"] = static_cast<double>(draws);
    state.counters["bytes_uploaded"] =
        Counter(static_cast<double>(phases.bytesUploaded), Counter::kAvgIterations);
}
BENCHMARK(BM_RendererFramePhases)
    ->ArgNames({"quads", "materials"})
    ->ArgsProduct({{1000, 10000, 50000}, {1, 2}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
