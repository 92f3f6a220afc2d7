#pragma once
// A window with a full-screen GL view in it, and the director's GL view around it: the
// keyboard's real path from host::TextInput through the platform view to the engine.

#include "PlatformFixture.h"

#include "kumo/platform/GLView.h"
#include "kumo/platform/host/GLContext.h"
#include "kumo/platform/ios/KMEAGLView.h"
#include "kumo/platform/ios/KMWindow.h"

namespace kumo::test {

class ScreenFixture : public PlatformFixture {
protected:
    void SetUp() override {
        PlatformFixture::SetUp();
        window = KMWindow::windowWithFrame(CGRectMake(0, 0, 320, 480));
        window->retain();
        view = KMEAGLView::viewWithFrame(window->bounds(), kEAGLColorFormatRGBA8, GL_DEPTH24_STENCIL8_OES, false,
                                         nullptr, false, 0);
        ASSERT_NE(view, nullptr) << host::GLContext::lastError();
        window->addSubview(view);
        window->makeKeyAndVisible();
        director->setOpenGLView(GLView::createWithEAGLView(view));
    }

    void TearDown() override {
        if (window != nullptr) {
            window->release();
        }
        PlatformFixture::TearDown();
    }

    static void type(const std::string& text) { host::TextInput::shared().insertText(text); }
    static void backspace() { host::TextInput::shared().deleteBackward(); }

    KMWindow* window = nullptr;
    KMEAGLView* view = nullptr;
};

}  // namespace kumo::test
