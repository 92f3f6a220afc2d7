#pragma once
// What the GL benchmarks share: the headless context, an offscreen colour target the size of
// the window with the director set up to match, a white texture to draw with, and the timing
// of a frame's steps.

#include "kumo/foundation/Director.h"
#include "kumo/foundation/Mat4.h"
#include "kumo/graphics/GLStateCache.h"
#include "kumo/graphics/Renderer.h"
#include "kumo/graphics/Texture2D.h"
#include "kumo/graphics/TextureCache.h"
#include "kumo/platform/Configuration.h"
#include "kumo/platform/GLES.h"
#include "kumo/platform/Image.h"
#include "kumo/platform/host/Clock.h"
#include "kumo/platform/host/GLContext.h"
#include "kumo/scene/nodes/Node.h"
#include "kumo/scene/nodes/Scene.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double microseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::micro>(duration).count();
}

/// The process's one headless GL context, made current and with the GPU's limits gathered;
/// null when there is none. Every benchmark draws in it: the director's renderer makes its
/// buffers once, in whichever context is current the first time.
inline host::GLContext* makeCurrentContext() {
    static std::unique_ptr<host::GLContext> context = [] {
        auto made = host::GLContext::create(host::GLContext::RenderingAPI::OpenGLES2);
        if (made && host::GLContext::setCurrent(made.get())) {
            kumo::Configuration::getInstance()->gatherGPUInfo();
        }
        return made;
    }();
    if (!context || !host::GLContext::setCurrent(context.get())) {
        return nullptr;
    }
    return context.get();
}

/// Makes `scene` the director's running scene, stepping frames on a virtual clock until it
/// has entered: its nodes' listeners then take events.
inline void runScene(kumo::Scene* scene) {
    // Each call starts later than the last one ended: a frame whose clock went back would
    // be skipped, and the scene would never enter.
    static std::int64_t start = 1'700'000'000'000'000'000;
    start += 1'000'000'000'000;
    host::VirtualClockScope clock(start);
    kumo::Director* director = kumo::Director::getInstance();
    if (director->getSceneStack().empty()) {
        director->runWithScene(scene);
    } else {
        director->replaceScene(scene);
    }
    director->startAnimation();
    for (int frame = 0; frame < 5 && director->getRunningScene() != scene; ++frame) {
        clock.clock().advanceFraction(1, 60);
        director->mainLoop();
    }
}

/// A context drawing into a width x height offscreen colour target, with the director's
/// window size and orthographic projection set to match. Made once per benchmark file and
/// kept for the process.
class OffscreenTarget {
public:
    OffscreenTarget(int width, int height) : _width(width), _height(height) {
        _context = makeCurrentContext();
        if (!_context) {
            return;
        }
        glGenTextures(1, &_colorTexture);
        glBindTexture(GL_TEXTURE_2D, _colorTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &_framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _colorTexture, 0);
        glViewport(0, 0, width, height);
        glBindTexture(GL_TEXTURE_2D, 0);
        kumo::GL::invalidateStateCache();

        kumo::Director* director = kumo::Director::getInstance();
        director->updateWinSizeInPoints(kumo::Size(static_cast<float>(width), static_cast<float>(height)));
        kumo::Mat4 projection;
        kumo::Mat4::createOrthographicOffCenter(0, static_cast<float>(width), 0, static_cast<float>(height), -1, 1,
                                                &projection);
        director->loadMatrix(kumo::Director::MatrixStackType::PROJECTION, projection);
    }

    OffscreenTarget(const OffscreenTarget&) = delete;
    OffscreenTarget& operator=(const OffscreenTarget&) = delete;

    bool valid() const { return _context != nullptr; }

    /// Gives the target an 8-bit stencil buffer (for stencil clipping) and readies the
    /// director's renderer.
    void addStencil() {
        if (_context == nullptr) {
            return;
        }
        glGenRenderbuffers(1, &_stencil);
        glBindRenderbuffer(GL_RENDERBUFFER, _stencil);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_STENCIL_INDEX8, _width, _height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, _stencil);
        kumo::Director::getInstance()->getRenderer()->initGLView();
    }

    /// Makes this target current again: other benchmarks draw into targets of their own.
    void bind() {
        if (_context != nullptr) {
            host::GLContext::setCurrent(_context);
            glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
            glViewport(0, 0, _width, _height);
        }
    }

private:
    host::GLContext* _context = nullptr;
    int _width;
    int _height;
    GLuint _colorTexture = 0;
    GLuint _framebuffer = 0;
    GLuint _stencil = 0;
};

/// A side x side opaque white texture, added to the director's texture cache under `key`;
/// null when it cannot be made.
inline kumo::Texture2D* whiteTexture(int side, const char* key) {
    std::vector<unsigned char> pixels(static_cast<std::size_t>(side) * static_cast<std::size_t>(side) * 4, 0xFF);
    kumo::Texture2D* texture = nullptr;
    auto* image = new kumo::Image();
    if (image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), side, side, 8, true)) {
        texture = kumo::Director::getInstance()->getTextureCache()->addImage(image, key);
    }
    image->release();
    return texture;
}

/// An offscreen target with one side x side white texture for sprites to draw with.
class SpriteTarget : public OffscreenTarget {
public:
    SpriteTarget(int width, int height, int textureSide, const char* textureKey) : OffscreenTarget(width, height) {
        if (valid()) {
            _texture = whiteTexture(textureSide, textureKey);
        }
    }

    /// This target, made current; null when it or its texture could not be made.
    SpriteTarget* use() {
        if (_texture == nullptr) {
            return nullptr;
        }
        bind();
        return this;
    }

    kumo::Texture2D* texture() const { return _texture; }

private:
    kumo::Texture2D* _texture = nullptr;
};

/// Microseconds spent in each step of the frames run so far.
struct FrameTimes {
    double update = 0;
    double visit = 0;
    double render = 0;
    double gl = 0;

    /// One frame, each step timed: `step` (the moves), the visit of `root`, the renderer's
    /// frame and the GL's (glFinish, waiting for the GPU).
    template <typename Step>
    void run(Step&& step, kumo::Node* root, kumo::Renderer* renderer) {
        auto start = Clock::now();
        step();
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

    /// The steps' times per frame as the counters update_us, visit_us, render_us and gl_us.
    void report(benchmark::State& state) const {
        const auto perFrame = benchmark::Counter::kAvgIterations;
        state.counters["update_us"] = benchmark::Counter(update, perFrame);
        state.counters["visit_us"] = benchmark::Counter(visit, perFrame);
        state.counters["render_us"] = benchmark::Counter(render, perFrame);
        state.counters["gl_us"] = benchmark::Counter(gl, perFrame);
    }
};

}  // namespace bench
