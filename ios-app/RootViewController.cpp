/*
 * Owns the root view and keeps the GL view inside it matched to the screen. The GL view is not
 * stored here but looked up through the director each time, so calls made before the director has
 * one skip it. Both a rotation and a resize end by telling the application object the GL view's
 * size.
 */
#include "RootViewController.h"

#include "kumo/foundation/Director.h"
#include "kumo/platform/Application.h"
#include "kumo/platform/GLView.h"
#include "kumo/platform/host/Screen.h"
#include "kumo/platform/ios/KMEAGLView.h"
#include "kumo/platform/ios/KMView.h"

RootViewController::RootViewController() = default;

RootViewController::~RootViewController() {
    if (view_ != nullptr) {
        view_->release();
    }
}

KMView* RootViewController::view() {
    if (view_ == nullptr) {
        const host::Screen& screen = host::Screen::main();
        view_ = KMView::viewWithFrame(CGRectMake(0, 0, screen.width(), screen.height()));
        // Keeps the view alive for later calls; the destructor gives this reference back.
        view_->retain();
    }
    return view_;
}

bool RootViewController::shouldAutorotateToInterfaceOrientation(int orientation) const {
    return orientation == kOrientationLandscapeLeft || orientation == kOrientationLandscapeRight;
}

namespace {

KMEAGLView* directorEAGLView() {
    kumo::GLView* glview = kumo::Director::getInstance()->getOpenGLView();
    // Null both when the director has no view yet and when its view is not backed by a KMEAGLView.
    return glview != nullptr ? dynamic_cast<KMEAGLView*>(glview->getEAGLView()) : nullptr;
}

void tellApplicationTheViewSize() {
    KMEAGLView* eaglview = directorEAGLView();
    kumo::Application* application = kumo::Application::getInstance();
    if (eaglview != nullptr && application != nullptr) {
        application->applicationScreenSizeChanged(eaglview->getWidth(), eaglview->getHeight());
    }
}

}  // namespace

void RootViewController::didRotateFromInterfaceOrientation(int fromOrientation) {
    (void)fromOrientation;
    tellApplicationTheViewSize();
}

void RootViewController::viewWillTransitionToSize(double width, double height) {
    KMView* root = view();
    root->setFrame(CGRectMake(0, 0, width, height));
    // The GL view is sized with its superview, keeping where it stands in it.
    if (KMEAGLView* eaglview = directorEAGLView(); eaglview != nullptr && eaglview->superview() == root) {
        // Only the size changes; the frame's origin is kept.
        CGRect frame = eaglview->frame();
        frame.size = root->bounds().size;
        eaglview->setFrame(frame);
    }
    root->layoutIfNeeded();
    // Comes after the resize and layout, so that the size read is the new one.
    tellApplicationTheViewSize();
}
