// Scroll views dragged through the GL view, with bounce and inertia on the virtual clock.

#include "kumo/ui/ScrollView.h"
#include "ui/UITestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kumo::test {
namespace {

using ui::ScrollView;
using ui::Widget;
using Event = ScrollView::EventType;

/// Scroll events as letters: t(op), b(ottom), l(eft), r(ight) reached, s(crolling),
/// T, B, L, R bounced back.
std::string letters(const std::vector<Event>& events) {
    std::string text;
    for (Event event : events) {
        text += "tblrsTBLR"[static_cast<int>(event)];
    }
    return text;
}

class ScrollViewTest : public UITest {
protected:
    /// A vertical view at (20, 20), 100 x `height`, over content `innerHeight` high.
    ScrollView* view(float height, float innerHeight) {
        auto* scroll = ScrollView::create();
        scroll->setContentSize(Size(100, height));
        scroll->setPosition(Vec2(20, 20));
        scroll->setInnerContainerSize(Size(100, innerHeight));
        scroll->addEventListener([this](Ref*, Event event) { events.push_back(event); });
        scene->addChild(scroll);
        return scroll;
    }

    /// A touchable 40 x 40 widget inside the content, centred at (x, y) of the content.
    Widget* buttonIn(ScrollView* scroll, float x, float y) {
        auto* button = Widget::create();
        button->setContentSize(Size(40, 40));
        button->setPosition(Vec2(x, y));
        button->setTouchEnabled(true);
        button->addTouchEventListener(recordTouches(&buttonEvents));
        scroll->addChild(button);
        return button;
    }

    float innerY(ScrollView* scroll) const { return scroll->getInnerContainer()->getPositionY(); }

    std::vector<Event> events;
    std::string buttonEvents;
};

TEST_F(ScrollViewTest, SmallJitterKeepsTheTapOnTheButton) {
    ScrollView* scroll = view(100, 300);
    buttonIn(scroll, 50, 250);  // the content starts at y -200: the button is at (70, 70)
    ASSERT_FLOAT_EQ(innerY(scroll), -200);

    touchDown(70, 70);
    touchMove(70, 74);
    touchUp(70, 74);

    EXPECT_EQ(buttonEvents, "BME");
    EXPECT_FLOAT_EQ(innerY(scroll), -200);
}

TEST_F(ScrollViewTest, DragTakenFromTheButtonStaysCancelledEvenBackAtTheStart) {
    ScrollView* scroll = view(100, 300);
    Widget* button = buttonIn(scroll, 50, 250);

    touchDown(70, 70);
    touchMove(70, 76);
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_FLOAT_EQ(innerY(scroll), -194);  // the content followed the finger
    touchMove(70, 71);
    EXPECT_FALSE(button->isHighlighted());
    touchUp(70, 71);

    EXPECT_EQ(buttonEvents, "BMMC");
    EXPECT_FLOAT_EQ(innerY(scroll), -199);
}

TEST_F(ScrollViewTest, FlickGlidesOnDeceleratingAndStops) {
    ScrollView* scroll = view(100, 3000);
    touchDown(70, 30);
    ticks(6);  // 0.1 s
    touchMove(70, 100);
    touchMove(70, 160);
    touchMove(70, 230);
    touchUp(70, 230);
    const float released = innerY(scroll);
    EXPECT_FLOAT_EQ(released, -2900 + 200);

    // 200 points in 0.1 s is 2000 points/s, capped at 1000; at 1000 points/s² the content
    // glides 500 points in 1 s.
    ticks(30);
    const float half = innerY(scroll) - released;
    EXPECT_NEAR(half, 1000 * 0.5f - 500 * 0.25f, 2);
    ticks(40);
    EXPECT_NEAR(innerY(scroll) - released, 500, 1);
    const float stopped = innerY(scroll);
    ticks(10);
    EXPECT_FLOAT_EQ(innerY(scroll), stopped);
}

TEST_F(ScrollViewTest, ShortDragHasNoInertia) {
    ScrollView* scroll = view(100, 3000);
    touchDown(70, 30);
    touchMove(70, 130);
    touchUp(70, 130);

    ticks(10);

    EXPECT_FLOAT_EQ(innerY(scroll), -2900 + 100);
}

TEST_F(ScrollViewTest, WithoutBounceTheContentStopsAtItsEnd) {
    ScrollView* scroll = view(100, 300);
    touchDown(70, 70);
    touchMove(70, 60);  // down, but the top of the content is at the top already
    touchMove(70, 50);
    touchUp(70, 50);

    EXPECT_FLOAT_EQ(innerY(scroll), -200);
    EXPECT_EQ(letters(events), "stst");
}

TEST_F(ScrollViewTest, BounceLetsTheContentOverrunAndBringsItBackIn0_2s) {
    // A view 150 high: the top of the content may be dragged down to 100.
    ScrollView* scroll = view(150, 300);
    scroll->setBounceEnabled(true);
    touchDown(70, 80);
    touchMove(70, 30);
    touchMove(70, 10);
    EXPECT_FLOAT_EQ(scroll->getInnerContainer()->getTopBoundary(), 100);
    events.clear();
    touchUp(70, 10);
    EXPECT_EQ(letters(events), "t");  // the top edge is inside the view

    events.clear();
    ticks(11);
    EXPECT_LT(scroll->getInnerContainer()->getTopBoundary(), 150);
    EXPECT_EQ(letters(events), "");
    ticks(2);
    EXPECT_FLOAT_EQ(scroll->getInnerContainer()->getTopBoundary(), 150);
    EXPECT_EQ(letters(events), "T");
}

TEST_F(ScrollViewTest, SystemCancelDuringADragFromAButtonLetsTheViewSettle) {
    ScrollView* scroll = view(150, 300);
    scroll->setBounceEnabled(true);
    buttonIn(scroll, 50, 280);  // at (70, 150)

    touchDown(70, 150);
    touchMove(70, 120);
    touchMove(70, 100);
    ASSERT_FLOAT_EQ(scroll->getInnerContainer()->getTopBoundary(), 100);
    touchCancel(70, 100);
    ticks(13);

    EXPECT_EQ(buttonEvents, "BMMC");
    EXPECT_FLOAT_EQ(scroll->getInnerContainer()->getTopBoundary(), 150);
}

TEST_F(ScrollViewTest, InnerSizeIsAtLeastTheViewAndKeepsTheTopInPlace) {
    ScrollView* scroll = view(100, 300);
    scroll->setInnerContainerSize(Size(50, 50));
    EXPECT_FLOAT_EQ(scroll->getInnerContainerSize().width, 100);
    EXPECT_FLOAT_EQ(scroll->getInnerContainerSize().height, 100);
    EXPECT_FLOAT_EQ(scroll->getInnerContainer()->getTopBoundary(), 100);

    scroll->setInnerContainerSize(Size(100, 400));
    EXPECT_FLOAT_EQ(scroll->getInnerContainer()->getTopBoundary(), 100);

    scroll->jumpToDestination(Vec2(0, -1000));
    EXPECT_FLOAT_EQ(innerY(scroll), -300);
    scroll->jumpToTop();
    EXPECT_FLOAT_EQ(innerY(scroll), -300);
    scroll->jumpToDestination(Vec2(0, -10));
    scroll->jumpToTop();
    EXPECT_FLOAT_EQ(innerY(scroll), -300);
}

TEST_F(ScrollViewTest, ChildrenLiveInTheInnerContainer) {
    ScrollView* scroll = view(100, 300);
    auto* child = Widget::create();
    child->setName("child");
    scroll->addChild(child, 0, 7);

    EXPECT_EQ(child->getParent(), scroll->getInnerContainer());
    EXPECT_EQ(scroll->getChildrenCount(), 1);
    EXPECT_EQ(scroll->getChildByTag(7), child);
    scroll->removeAllChildren();
    EXPECT_EQ(scroll->getInnerContainer()->getChildrenCount(), 0);
}

TEST_F(ScrollViewTest, ClippedChildrenOutsideTheViewTakeNoTouches) {
    ScrollView* scroll = view(100, 300);
    buttonIn(scroll, 50, 210);  // at (70, 30): it reaches below the view, which starts at 20

    touchDown(70, 14);  // on the button, outside the view
    touchUp(70, 14);
    EXPECT_EQ(buttonEvents, "");

    touchDown(70, 24);
    touchUp(70, 24);
    EXPECT_EQ(buttonEvents, "BE");
}

}  // namespace
}  // namespace kumo::test
