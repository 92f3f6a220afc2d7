/*
 * Keeps a tree of views in which a superview retains its subviews and each subview points back
 * without retaining. Adding or removing a view updates both ends of that link, then passes the new
 * window down the branch. Layout runs from the top down, and only views marked as needing it lay
 * out again.
 */
#include "kumo/platform/ios/KMView.h"

#include "kumo/platform/ios/KMWindow.h"

KMView* KMView::viewWithFrame(const CGRect& frame) {
    auto* view = new KMView(frame);
    view->autorelease();
    return view;
}

KMView::KMView(const CGRect& frame) : frame_(frame) {}

KMView::~KMView() {
    // Subviews held elsewhere outlive this view, so their unretained pointer back to it must be
    // cleared.
    for (KMView* subview : subviews_) {
        subview->superview_ = nullptr;
        subview->moveToWindow(nullptr);
    }
}

void KMView::setFrame(const CGRect& frame) {
    const bool resized = frame.size.width != frame_.size.width || frame.size.height != frame_.size.height;
    frame_ = frame;
    if (resized) {
        setNeedsLayout();
    }
}

void KMView::setContentScaleFactor(double scale) {
    if (scale > 0 && scale != contentScaleFactor_) {
        contentScaleFactor_ = scale;
        setNeedsLayout();
    }
}

void KMView::addSubview(KMView* view) {
    if (view == nullptr || view == this) {
        return;
    }
    // The old superview may hold the last reference, and removal would then free the view before
    // pushBack.
    view->retain();
    view->removeFromSuperview();
    subviews_.pushBack(view);
    view->superview_ = this;
    view->release();
    view->moveToWindow(window_);
    if (window_ != nullptr && window_->isVisible()) {
        view->layoutIfNeeded();
    }
}

void KMView::removeFromSuperview() {
    KMView* superview = superview_;
    if (superview == nullptr) {
        return;
    }
    superview_ = nullptr;
    // Keeps this view alive until it has left its window.
    retain();
    superview->subviews_.eraseObject(this);
    moveToWindow(nullptr);
    release();
}

// Sums frame origins up to, but not including, the window: (5, 5) inside (10, 20) gives (15, 25).
CGPoint KMView::originInWindow() const {
    CGPoint origin{0, 0};
    for (const KMView* view = this; view != nullptr && view != window_; view = view->superview_) {
        origin.x += view->frame_.origin.x;
        origin.y += view->frame_.origin.y;
    }
    return origin;
}

void KMView::layoutIfNeeded() {
    if (needsLayout_) {
        // Cleared first, so a setNeedsLayout made during layoutSubviews lasts until the next pass.
        needsLayout_ = false;
        layoutSubviews();
    }
    // Subviews may change the list while they lay out.
    const kumo::Vector<KMView*> snapshot = subviews_;
    for (KMView* subview : snapshot) {
        subview->layoutIfNeeded();
    }
}

bool KMView::becomeFirstResponder() {
    if (!canBecomeFirstResponder()) {
        return false;
    }
    firstResponder_ = true;
    return true;
}

bool KMView::resignFirstResponder() {
    firstResponder_ = false;
    return true;
}

void KMView::moveToWindow(KMWindow* window) {
    if (window_ == window) {
        return;
    }
    // Set before the hook, so didMoveToWindow already sees the new window.
    window_ = window;
    didMoveToWindow();
    const kumo::Vector<KMView*> snapshot = subviews_;
    for (KMView* subview : snapshot) {
        subview->moveToWindow(window);
    }
}
