/*
 * Checks how views form a tree: who retains whom, when a view is told of its window and laid out,
 * and that a view has one superview at a time. The tests build small trees by hand and read
 * reference counts, superviews and a log written by a recording subclass. Layout and window
 * notices depend on the tree being in a visible window, so the order of the setup steps matters.
 */
#include "kumo/platform/ios/KMView.h"

#include "kumo/platform/ios/KMWindow.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Records its layouts and moves between windows.
class WatchedView : public KMView {
public:
    // Autoreleased like the views from viewWithFrame, so a caller who wants to keep it must retain
    // it or add it to a superview. The log is borrowed and must outlive the view.
    static WatchedView* create(std::vector<const char*>* log) {
        auto* view = new WatchedView(log);
        view->autorelease();
        return view;
    }

protected:
    explicit WatchedView(std::vector<const char*>* log) : KMView(CGRectMake(0, 0, 10, 10)), log_(log) {}
    void layoutSubviews() override { log_->push_back("layout"); }
    // Asks for the window at the time of the call, so the entry also shows that the window was set
    // or cleared before the hook ran.
    void didMoveToWindow() override { log_->push_back(window() != nullptr ? "in window" : "out of window"); }

private:
    std::vector<const char*>* log_;
};

TEST(KMView, SubviewsAreRetainedUntilRemoved) {
    KMView* parent = KMView::viewWithFrame(CGRectMake(0, 0, 100, 100));
    KMView* child = KMView::viewWithFrame(CGRectMake(5, 6, 10, 10));
    parent->retain();
    child->retain();
    parent->addSubview(child);
    EXPECT_EQ(child->getReferenceCount(), 3u);  // ours, the pool's, the parent's
    EXPECT_EQ(child->superview(), parent);
    child->removeFromSuperview();
    // Removal gives back just the parent's reference; ours and the pool's remain.
    EXPECT_EQ(child->getReferenceCount(), 2u);
    EXPECT_EQ(child->superview(), nullptr);
    EXPECT_TRUE(parent->subviews().empty());
    child->release();
    parent->release();
}

TEST(KMView, MovingIntoAVisibleWindowLaysOutAndTellsTheWholeSubtree) {
    std::vector<const char*> log;
    KMWindow* window = KMWindow::windowWithFrame(CGRectMake(0, 0, 100, 100));
    KMView* container = KMView::viewWithFrame(CGRectMake(10, 20, 50, 50));
    WatchedView* leaf = WatchedView::create(&log);
    leaf->setFrame(CGRectMake(1, 2, 10, 10));
    container->addSubview(leaf);
    // Outside a window, neither the new frame nor the new superview causes a layout or a notice.
    EXPECT_TRUE(log.empty());
    window->makeKeyAndVisible();
    window->setRootView(container);
    // The leaf is told although only its container was handed to the window, and it knows its
    // window before it is laid out.
    EXPECT_EQ(log, (std::vector<const char*>{"in window", "layout"}));
    EXPECT_EQ(leaf->window(), window);
    // The root view fills the window.
    EXPECT_EQ(leaf->originInWindow().x, 1);
    // The container was made at (10, 20), but as the root view it starts at the window's origin,
    // so the leaf is at (1, 2) and not at (11, 22).
    EXPECT_EQ(leaf->originInWindow().y, 2);
    leaf->layoutIfNeeded();
    EXPECT_EQ(log.size(), 2u) << "no second layout without a change";
    // A new scale factor counts as a change, so the next layoutIfNeeded lays out once more: the
    // third entry.
    leaf->setContentScaleFactor(2);
    leaf->layoutIfNeeded();
    EXPECT_EQ(log.back(), std::string("layout"));
    EXPECT_EQ(log.size(), 3u);
    container->removeFromSuperview();
    EXPECT_EQ(log.back(), std::string("out of window"));
    // Leaving by the view's own removeFromSuperview also clears the window's root, so no stale
    // pointer stays there.
    EXPECT_EQ(window->rootView(), nullptr);
}

TEST(KMView, AddingAViewTakesItFromItsOldSuperview) {
    KMView* first = KMView::viewWithFrame(CGRectMake(0, 0, 10, 10));
    KMView* second = KMView::viewWithFrame(CGRectMake(0, 0, 10, 10));
    KMView* child = KMView::viewWithFrame(CGRectMake(0, 0, 1, 1));
    first->addSubview(child);
    second->addSubview(child);
    EXPECT_TRUE(first->subviews().empty());
    EXPECT_EQ(second->subviews().size(), 1);
    EXPECT_EQ(child->superview(), second);
    // Ignored: the count stays 1.
    second->addSubview(second);  // a view is not its own subview
    EXPECT_EQ(second->subviews().size(), 1);
}

TEST(KMView, APlainViewNeverBecomesFirstResponder) {
    KMView* view = KMView::viewWithFrame(CGRectMake(0, 0, 1, 1));
    EXPECT_FALSE(view->becomeFirstResponder());
    EXPECT_FALSE(view->isFirstResponder());
}

}  // namespace
