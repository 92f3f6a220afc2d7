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
        view_->retain();
    }
    return view_;
}

bool RootViewController::shouldAutorotateToInterfaceOrientation(int orientation) const {
    return orientation == kOrientationLandscapeLeft || orientation == kOrientationLandscapeRight;
}

void RootViewController::didRotateFromInterfaceOrientation(int fromOrientation) {
    (void)fromOrientation;
    kumo::GLView* glview = kumo::Director::getInstance()->getOpenGLView();
    auto* eaglview = glview != nullptr ? dynamic_cast<KMEAGLView*>(glview->getEAGLView()) : nullptr;
    kumo::Application* application = kumo::Application::getInstance();
    if (eaglview != nullptr && application != nullptr) {
        application->applicationScreenSizeChanged(eaglview->getWidth(), eaglview->getHeight());
    }
}
