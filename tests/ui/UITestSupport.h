#pragma once
// What the widget tests share: a running director on a virtual clock whose GL view draws
// into an offscreen colour + stencil target (points are pixels), touches entered through
// the GL view as the platform view would, and a temporary resource root for images.

#include "graphics/RenderTarget.h"
#include "kumo/foundation/AutoreleasePool.h"
#include "kumo/foundation/Director.h"
#include "kumo/foundation/PoolManager.h"
#include "kumo/graphics/TextureCache.h"
#include "kumo/platform/Configuration.h"
#include "kumo/platform/FileUtils.h"
#include "kumo/platform/GLES.h"
#include "kumo/platform/GLView.h"
#include "kumo/platform/host/Clock.h"
#include "kumo/platform/host/Paths.h"
#include "kumo/scene/nodes/Scene.h"
#include "kumo/scene/sprites/SpriteFrameCache.h"
#include "kumo/ui/Widget.h"
#include "platform/host/ScratchDirectory.h"
#include "scene/SpriteTestSupport.h"
#include "support/GLTestContext.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kumo::test {

/// A ready GL view over the current context: the viewport stays the offscreen target's.
class OffscreenGLView : public GLView {
public:
    static OffscreenGLView* create(float width, float height) {
        auto* view = new OffscreenGLView();
        view->setFrameSize(width, height);
        view->autorelease();
        return view;
    }

    bool isOpenGLReady() override { return true; }
    void swapBuffers() override {}
    void setIMEKeyboardState(bool open) override { keyboardOpen = open; }
    void pollEvents() override {}
    void setViewPortInPoints(float, float, float, float) override {}

    bool keyboardOpen = false;
};

/// A colour texture with an 8-bit stencil buffer, bound as the framebuffer.
class StencilTarget {
public:
    StencilTarget(int width, int height) : _width(width), _height(height) {
        glGenTextures(1, &_texture);
        glBindTexture(GL_TEXTURE_2D, _texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glBindTexture(GL_TEXTURE_2D, 0);
        glGenRenderbuffers(1, &_stencil);
        glBindRenderbuffer(GL_RENDERBUFFER, _stencil);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_STENCIL_INDEX8, width, height);
        glGenFramebuffers(1, &_framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _texture, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, _stencil);
        EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum{GL_FRAMEBUFFER_COMPLETE});
        glViewport(0, 0, width, height);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        GL::invalidateStateCache();
    }
    ~StencilTarget() {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &_framebuffer);
        glDeleteRenderbuffers(1, &_stencil);
        glDeleteTextures(1, &_texture);
    }
    StencilTarget(const StencilTarget&) = delete;
    StencilTarget& operator=(const StencilTarget&) = delete;

    int width() const { return _width; }
    int height() const { return _height; }

private:
    int _width;
    int _height;
    GLuint _texture = 0;
    GLuint _stencil = 0;
    GLuint _framebuffer = 0;
};

/// Every test gets a fresh director running an empty scene on a virtual clock, drawing
/// into a kWidth x kHeight target, and a fresh resource root.
class UITest : public ::testing::Test {
protected:
    static constexpr int kWidth = 160;
    static constexpr int kHeight = 240;

    void SetUp() override {
        ASSERT_NE(sharedGLContext(), nullptr);
        purgeDirector();
        Configuration::getInstance()->gatherGPUInfo();
        root = scratch.path() + "/Resources";
        std::filesystem::create_directories(root);
        host::Paths::setResourceRoot(root);
        FileUtils::destroyInstance();
        SpriteFrameCache::destroyInstance();
        target = std::make_unique<StencilTarget>(kWidth, kHeight);
        director = Director::getInstance();
        view = OffscreenGLView::create(kWidth, kHeight);
        director->setOpenGLView(view);
        director->setProjection(Director::Projection::_2D);
        scene = Scene::create();
        director->runWithScene(scene);
        // The first tick after the animation starts draws nothing; the next one enters.
        for (int frame = 0; frame < 5 && !scene->isRunning(); ++frame) {
            tick();
        }
        ASSERT_TRUE(scene->isRunning());
    }

    void TearDown() override {
        purgeDirector();
        PoolManager::getInstance()->getCurrentPool()->clear();
        SpriteFrameCache::destroyInstance();
        FileUtils::destroyInstance();
        host::Paths::reset();
        EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
        target.reset();
        releaseSharedProgramStates();
    }

    static void purgeDirector() {
        if (Director* existing = Director::getInstanceIfCreated()) {
            existing->end();
            existing->mainLoop();
        }
        ASSERT_EQ(Director::getInstanceIfCreated(), nullptr);
    }

    /// One display-link tick, 1/60 s after the previous one: update, draw, clear the pool.
    void tick() {
        clockScope.clock().advanceFraction(1, 60);
        director->mainLoop();
    }

    void ticks(int count) {
        for (int i = 0; i < count; ++i) {
            tick();
        }
    }

    // Touches in scene points (origin bottom-left), entered as the platform view does
    // (pixels from the top-left corner).

    void touchDown(float x, float y, intptr_t id = 1) { touch(&GLViewProtocol::handleTouchesBegin, x, y, id); }
    void touchMove(float x, float y, intptr_t id = 1) { touch(&GLViewProtocol::handleTouchesMove, x, y, id); }
    void touchUp(float x, float y, intptr_t id = 1) { touch(&GLViewProtocol::handleTouchesEnd, x, y, id); }
    void touchCancel(float x, float y, intptr_t id = 1) { touch(&GLViewProtocol::handleTouchesCancel, x, y, id); }

    /// Down at `from`, moves in `steps` equal steps to `to`, up there.
    void drag(Vec2 from, Vec2 to, int steps = 4) {
        touchDown(from.x, from.y);
        for (int i = 1; i <= steps; ++i) {
            const float f = static_cast<float>(i) / static_cast<float>(steps);
            touchMove(from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f);
        }
        touchUp(to.x, to.y);
    }

    /// 0xRRGGBBAA of the last drawn frame at (x, y), origin bottom-left.
    std::uint32_t pixel(int x, int y) const { return readPixel(x, y); }

    /// Draws one frame and gives the pixel.
    std::uint32_t drawnPixel(int x, int y) {
        tick();
        return pixel(x, y);
    }

    std::string resource(const std::string& name) const { return root + "/" + name; }

    /// An opaque PNG of one colour in the resource root.
    std::string solidImage(const std::string& name, int width, int height, std::uint32_t rgba) const {
        EXPECT_TRUE(writeSolidPng(resource(name), width, height, rgba));
        return name;
    }

    host::VirtualClockScope clockScope{1'704'067'200'000'000'000};
    hosttest::ScratchDirectory scratch;
    std::string root;
    std::unique_ptr<StencilTarget> target;
    Director* director = nullptr;
    OffscreenGLView* view = nullptr;
    Scene* scene = nullptr;

private:
    void touch(void (GLViewProtocol::*entry)(int, intptr_t[], float[], float[]), float x, float y, intptr_t id) {
        intptr_t ids[] = {id};
        float xs[] = {x};
        float ys[] = {static_cast<float>(kHeight) - y};
        (view->*entry)(1, ids, xs, ys);
    }
};

inline bool sameColor(const Color3B& a, const Color3B& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

/// A widget's touch events as letters: B(egan), M(oved), E(nded), C(anceled).
inline ui::Widget::WidgetTouchCallback recordTouches(std::string* record) {
    return [record](Ref*, ui::Widget::TouchEventType type) { *record += "BMEC"[static_cast<int>(type)]; };
}

}  // namespace kumo::test
