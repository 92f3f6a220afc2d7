/*
 * Connects the director to a KMEAGLView: makes one over the screen or adopts an existing one,
 * holds it by a counted reference and forwards drawing, keyboard and scale requests to it. Both
 * factories take the frame size from the platform view and return an autoreleased object. Once
 * end() has run no platform view is held, so swaps and keyboard requests do nothing and the scale
 * reads 1.
 */
#include "kumo/platform/GLView.h"

#include "kumo/platform/host/Screen.h"
#include "kumo/platform/ios/KMDirectorCaller.h"
#include "kumo/platform/ios/KMEAGLView.h"

namespace kumo {

GLView::GLView() = default;

GLView::~GLView() {
    // end() may already have given the platform view back.
    setEAGLView(nullptr);
}

GLView* GLView::create(const std::string& viewName) {
    auto* view = new GLView();
    if (!view->initWithFullScreen(viewName)) {
        // Not autoreleased yet, so a plain delete is the only cleanup due.
        delete view;
        return nullptr;
    }
    view->autorelease();
    return view;
}

GLView* GLView::createWithEAGLView(void* eaglview) {
    // The cast from void* is unchecked: the caller must pass a pointer that really was a
    // KMEAGLView*.
    auto* platform = static_cast<KMEAGLView*>(eaglview);
    if (platform == nullptr) {
        return nullptr;
    }
    auto* view = new GLView();
    view->setEAGLView(platform);
    view->setFrameSize(static_cast<float>(platform->getWidth()), static_cast<float>(platform->getHeight()));
    view->autorelease();
    return view;
}

bool GLView::initWithFullScreen(const std::string& viewName) {
    const host::Screen& screen = host::Screen::main();
    return initWithRect(viewName, Rect(0, 0, static_cast<float>(screen.width()), static_cast<float>(screen.height())),
                        1.0f);
}

bool GLView::initWithRect(const std::string& viewName, Rect rect, float frameZoomFactor) {
    (void)viewName;
    (void)frameZoomFactor;
    KMEAGLView* platform =
        KMEAGLView::viewWithFrame(CGRectMake(rect.origin.x, rect.origin.y, rect.size.width, rect.size.height),
                                  kEAGLColorFormatRGB565, GL_DEPTH24_STENCIL8_OES, false, nullptr, false, 0);
    if (platform == nullptr) {
        return false;
    }
    platform->setMultipleTouchEnabled(true);
    // Read back from the platform view because rect is in points while the frame size is in
    // pixels.
    setFrameSize(static_cast<float>(platform->getWidth()), static_cast<float>(platform->getHeight()));
    setEAGLView(platform);
    return true;
}

void GLView::setEAGLView(Ref* view) {
    if (view == eaglview) {
        return;
    }
    if (view != nullptr) {
        view->retain();
    }
    // The new view is stored before the old one is released, so code that runs during the release
    // already finds the new pointer here.
    Ref* old = eaglview;
    eaglview = view;
    if (old != nullptr) {
        old->release();
    }
}

KMEAGLView* GLView::platformView() const { return dynamic_cast<KMEAGLView*>(eaglview); }

void GLView::end() {
    KMDirectorCaller::destroy();
    // Taken off the screen while the reference is still held, since the release below may destroy
    // it.
    if (KMEAGLView* platform = platformView()) {
        platform->removeFromSuperview();
    }
    setEAGLView(nullptr);
}

bool GLView::isOpenGLReady() { return eaglview != nullptr; }

void GLView::swapBuffers() {
    if (KMEAGLView* platform = platformView()) {
        platform->swapBuffers();
    }
}

void GLView::setIMEKeyboardState(bool open) {
    KMEAGLView* platform = platformView();
    if (platform == nullptr) {
        return;
    }
    if (open) {
        platform->becomeFirstResponder();
    } else {
        platform->resignFirstResponder();
    }
}

float GLView::getContentScaleFactor() const {
    const KMEAGLView* platform = platformView();
    return platform != nullptr ? static_cast<float>(platform->contentScaleFactor()) : 1.0f;
}

}  // namespace kumo
