/*
 * Roots a view tree at a window that is its own window, swaps the view filling it, and on becoming
 * visible shows the host window before laying the tree out.
 */
#include "kumo/platform/ios/KMWindow.h"

#include "kumo/platform/host/Window.h"

KMWindow* KMWindow::windowWithFrame(const CGRect& frame) {
    auto* window = new KMWindow(frame);
    window->autorelease();
    return window;
}

KMWindow::KMWindow(const CGRect& frame) : KMView(frame) {
    // A window is the window of its own tree.
    moveToWindow(this);
}

void KMWindow::setRootView(KMView* view) {
    // A root already removed elsewhere reads as null here, so only a current subview is detached.
    if (KMView* old = rootView(); old != nullptr && old != view) {
        old->removeFromSuperview();
    }
    rootView_ = view;
    if (view != nullptr) {
        view->setFrame(bounds());
        addSubview(view);
    }
}

void KMWindow::makeKeyAndVisible() {
    visible_ = true;
    if (host::Window* window = host::Window::main()) {
        window->show();
    }
    layoutIfNeeded();
}
