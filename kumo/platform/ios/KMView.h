#pragma once
// The view tree the platform's classes live in (what UIView is on the phone): a frame in
// its superview, bounds, a content scale, retained subviews, the window it is in, layout on
// demand, and first-responder status. Views are reference counted like the engine's objects.

#include "kumo/foundation/Ref.h"
#include "kumo/foundation/Vector.h"
#include "kumo/platform/ios/CGGeometry.h"

class KMWindow;

class KMView : public kumo::Ref {
public:
    /// A new view, autoreleased.
    static KMView* viewWithFrame(const CGRect& frame);

    ~KMView() override;

    const CGRect& frame() const { return frame_; }
    /// Moves and resizes the view; a new size lays it out again.
    void setFrame(const CGRect& frame);
    /// The view's own coordinates: origin (0, 0), the frame's size.
    CGRect bounds() const { return CGRectMake(0, 0, frame_.size.width, frame_.size.height); }

    /// Pixels per point of the view's drawing.
    double contentScaleFactor() const { return contentScaleFactor_; }
    virtual void setContentScaleFactor(double scale);

    /// A hidden view is not shown; it keeps its place and its subviews.
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden) { hidden_ = hidden; }

    bool isMultipleTouchEnabled() const { return multipleTouchEnabled_; }
    void setMultipleTouchEnabled(bool enabled) { multipleTouchEnabled_ = enabled; }

    /// Adds `view` on top (retaining it), taking it from its old superview first.
    void addSubview(KMView* view);
    /// The superview lets go of this view.
    void removeFromSuperview();
    KMView* superview() const { return superview_; }
    const kumo::Vector<KMView*>& subviews() const { return subviews_; }
    /// The window the view is in, or null.
    KMWindow* window() const { return window_; }
    /// The view's origin in its window, in points.
    CGPoint originInWindow() const;

    /// Asks for a layout at the next layoutIfNeeded.
    void setNeedsLayout() { needsLayout_ = true; }
    /// Lays out this view, when asked, and then its subviews.
    void layoutIfNeeded();

    // First responder (the object the keyboard types into).
    virtual bool canBecomeFirstResponder() { return false; }
    virtual bool becomeFirstResponder();
    virtual bool resignFirstResponder();
    bool isFirstResponder() const { return firstResponder_; }

    /// The class the view would have on the phone, for look-ups by name.
    virtual const char* className() const { return "UIView"; }

protected:
    explicit KMView(const CGRect& frame);

    virtual void layoutSubviews() {}
    virtual void didMoveToWindow() {}
    void setFirstResponder(bool firstResponder) { firstResponder_ = firstResponder; }
    /// This view and its subviews are now in `window` (null: in none).
    void moveToWindow(KMWindow* window);

private:
    CGRect frame_;
    double contentScaleFactor_ = 1;
    bool multipleTouchEnabled_ = false;
    bool hidden_ = false;
    bool needsLayout_ = true;
    bool firstResponder_ = false;
    KMView* superview_ = nullptr;  // not retained: it retains this view
    KMWindow* window_ = nullptr;
    kumo::Vector<KMView*> subviews_;
};
