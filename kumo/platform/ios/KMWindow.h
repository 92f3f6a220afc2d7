#pragma once
// The view at the root of the tree, standing for the screen (what UIWindow is on the phone).
// Making it visible shows the program's window, when it has one, and lays the tree out.

#include "kumo/platform/ios/KMView.h"

class KMWindow : public KMView {
public:
    /// A new window, autoreleased.
    static KMWindow* windowWithFrame(const CGRect& frame);

    /// The root view fills the window and sits under everything else.
    void setRootView(KMView* view);
    KMView* rootView() const { return subviews().contains(rootView_) ? rootView_ : nullptr; }

    void makeKeyAndVisible();
    bool isVisible() const { return visible_; }

    const char* className() const override { return "UIWindow"; }

protected:
    explicit KMWindow(const CGRect& frame);

private:
    KMView* rootView_ = nullptr;  // held as a subview
    bool visible_ = false;
};
