// Touches reach widgets through the GL view and the real event dispatcher.

#include "kumo/foundation/EventDispatcher.h"
#include "kumo/foundation/EventListenerTouchAllAtOnce.h"
#include "kumo/ui/Layout.h"
#include "kumo/ui/Widget.h"
#include "ui/UITestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kumo::test {
namespace {

using ui::Layout;
using ui::Widget;

/// A widget that writes its look changes and the touches its descendants pass up.
class ProbeWidget : public Widget {
public:
    // Hides Widget::create so that touchable<ProbeWidget>, which calls W::create, gets a
    // ProbeWidget pointer back. The result is autoreleased, so a test adds it to the scene instead
    // of deleting it.
    static ProbeWidget* create() {
        auto* widget = new ProbeWidget();
        widget->init();
        widget->autorelease();
        return widget;
    }

    // Notes the event before handing it to the base class, so the record keeps arrival order while
    // the normal Widget handling still runs.
    void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) override {
        intercepted.push_back(event);
        Widget::interceptTouchEvent(event, sender, touch);
    }

    // One letter per hook call, in call order. Repeats are kept, so a look applied twice shows up
    // as two letters.
    std::string looks;
    std::vector<TouchEventType> intercepted;

protected:
    void onPressStateChangedToNormal() override { looks += 'n'; }
    void onPressStateChangedToPressed() override { looks += 'p'; }
    void onPressStateChangedToDisabled() override { looks += 'd'; }
};

/// A touchable 40 x 40 widget centred at (x, y).
template <class W = Widget>
W* touchable(float x, float y) {
    W* widget = W::create();
    // The box reaches 20 points each way from the centre: at (80, 120) it covers x 60..100 and y
    // 100..140, and the touch points in the tests are chosen against those edges.
    widget->setContentSize(Size(40, 40));
    widget->setPosition(Vec2(x, y));
    widget->setTouchEnabled(true);
    return widget;
}

class WidgetTouchTest : public UITest {};

TEST_F(WidgetTouchTest, TapInsideReportsBeganAndEndedAndPressesWhileDown) {
    auto* button = touchable<ProbeWidget>(80, 120);
    scene->addChild(button);
    std::string events;
    // The recorder writes one letter per event into the string: B began, M moved, E ended, C
    // canceled. It holds the string's address, so the string must outlive the touches.
    button->addTouchEventListener(recordTouches(&events));
    // Drops letters left by the setup, so the comparison below covers the tap alone.
    button->looks.clear();

    // Ten points off the centre on both axes, so the began position checked below cannot be
    // mistaken for the widget's own position.
    touchDown(90, 130);
    EXPECT_TRUE(button->isHighlighted());
    touchUp(90, 130);

    EXPECT_EQ(events, "BE");
    EXPECT_EQ(button->looks, "pn");
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_FLOAT_EQ(button->getTouchBeganPosition().x, 90);
    EXPECT_FLOAT_EQ(button->getTouchBeganPosition().y, 130);
}

TEST_F(WidgetTouchTest, TouchOutsideIsNotClaimedAndReachesLaterListeners) {
    auto* button = touchable(80, 120);
    scene->addChild(button);
    std::string events;
    button->addTouchEventListener(recordTouches(&events));
    // Counts the touches that get past the button to the all-at-once listener.
    int unclaimed = 0;
    auto* all = EventListenerTouchAllAtOnce::create();
    all->onTouchesBegan = [&](const std::vector<Touch*>&, Event*) { ++unclaimed; };
    director->getEventDispatcher()->addEventListenerWithFixedPriority(all, 1);

    touchDown(101, 120);  // one point right of the edge
    touchUp(101, 120);
    touchDown(100, 140);  // the corner itself belongs to the widget
    touchUp(100, 140);

    // The totals cover both taps. The first adds one to unclaimed and no letters, the second adds
    // "BE" and leaves the count alone. If the corner were outside, the result would be no letters
    // and a count of 2.
    EXPECT_EQ(events, "BE");
    EXPECT_EQ(unclaimed, 1);
}

TEST_F(WidgetTouchTest, FrontWidgetSwallowsTheTouch) {
    auto* back = touchable(80, 120);
    auto* front = touchable(90, 120);
    scene->addChild(back, 1);
    scene->addChild(front, 2);
    std::string backEvents;
    std::string frontEvents;
    back->addTouchEventListener(recordTouches(&backEvents));
    front->addTouchEventListener(recordTouches(&frontEvents));

    // The boxes span x 60..100 and 70..110, so 85 lies in both and the z-order decides who gets
    // the touch.
    touchDown(85, 120);
    touchUp(85, 120);

    EXPECT_EQ(frontEvents, "BE");
    EXPECT_EQ(backEvents, "");
}

TEST_F(WidgetTouchTest, DragOutEndsCanceledAndDragBackEndsEnded) {
    auto* button = touchable<ProbeWidget>(80, 120);
    scene->addChild(button);
    std::string events;
    button->addTouchEventListener(recordTouches(&events));
    button->looks.clear();

    touchDown(80, 120);
    // y 180 is 40 points above the top edge at 140. The widget still gets the move, but it loses
    // its highlight at once, before the release.
    touchMove(80, 180);
    EXPECT_FALSE(button->isHighlighted());
    touchUp(80, 180);
    EXPECT_EQ(events, "BMC");
    // The 'n' comes from the drag out; the release outside adds no second one.
    EXPECT_EQ(button->looks, "pn");

    events.clear();
    button->looks.clear();
    touchDown(80, 120);
    touchMove(80, 180);
    touchMove(80, 125);
    touchUp(80, 125);
    EXPECT_EQ(events, "BMME");
    // Down gives p, leaving gives n, coming back to y 125 gives p again, and the release gives n.
    EXPECT_EQ(button->looks, "pnpn");
}

TEST_F(WidgetTouchTest, UnbrightWidgetKeepsItsDisabledLookWhilePressed) {
    auto* button = touchable<ProbeWidget>(80, 120);
    scene->addChild(button);
    button->setBright(false);
    button->looks.clear();

    touchDown(80, 120);
    touchUp(80, 120);

    // With bright off, the press and the release go to the disabled hook, so no p or n appears.
    EXPECT_EQ(button->looks, "dd");
}

TEST_F(WidgetTouchTest, SystemCancelReachesTheParentThatFollowsTheTouch) {
    auto* parent = ProbeWidget::create();
    parent->setContentSize(Size(160, 240));
    // Centred here, the 160 x 240 parent has its lower left corner at the scene origin, so the
    // child's (80, 120) is the same point in both spaces.
    parent->setPosition(Vec2(80, 120));
    scene->addChild(parent);
    auto* child = touchable(80, 120);
    parent->addChild(child);
    std::string events;
    child->addTouchEventListener(recordTouches(&events));

    touchDown(80, 120);
    touchCancel(80, 120);

    EXPECT_EQ(events, "BC");
    // The parent has no touch listener of its own; it sees the same began and canceled pair
    // through interceptTouchEvent, passed up from the child.
    EXPECT_EQ(parent->intercepted,
              (std::vector<Widget::TouchEventType>{Widget::TouchEventType::BEGAN, Widget::TouchEventType::CANCELED}));
    EXPECT_FALSE(child->isHighlighted());
}

TEST_F(WidgetTouchTest, TouchOffTakesNoTouches) {
    auto* button = touchable(80, 120);
    scene->addChild(button);
    std::string events;
    button->addTouchEventListener(recordTouches(&events));
    // touchable() switched touches on, so this checks that switching them off again takes effect
    // on a widget already in the scene.
    button->setTouchEnabled(false);

    touchDown(80, 120);
    touchUp(80, 120);

    EXPECT_EQ(events, "");
}

// Ancestors: every one must be visible, every widget among them enabled.

enum class Blocker { None, DisabledSelf, HiddenSelf, DisabledWidgetParent, DisabledGrandparentOverWidget,
                     DisabledWidgetOverPlainNode, HiddenPlainAncestor, HiddenWidgetAncestor };

// One row of the table: the name becomes part of the test name, and claimed says whether the
// button should report the tap.
struct AncestorCase {
    const char* name;
    Blocker blocker;
    bool claimed;
};

class WidgetAncestorTest : public UITest, public ::testing::WithParamInterface<AncestorCase> {};

TEST_P(WidgetAncestorTest, BlocksTheTouchWhenAnyAncestorIsDisabledOrHidden) {
    // scene > grandparent (Widget) > middle (Widget or plain node) > button
    const Blocker blocker = GetParam().blocker;
    // Must stay false for DisabledWidgetParent, whose branch below casts middle to Widget.
    const bool plainMiddle = blocker == Blocker::DisabledWidgetOverPlainNode || blocker == Blocker::HiddenPlainAncestor;
    auto* grandparent = Widget::create();
    grandparent->setContentSize(Size(160, 240));
    // With the anchor at its corner, the grandparent's origin sits on the scene origin, so the
    // button at (80, 120) is hit by a touch at (80, 120).
    grandparent->setAnchorPoint(Vec2::ZERO);
    scene->addChild(grandparent);
    Node* middle = plainMiddle ? Node::create() : static_cast<Node*>(Widget::create());
    grandparent->addChild(middle);
    auto* button = touchable(80, 120);
    middle->addChild(button);

    switch (blocker) {
        case Blocker::DisabledSelf: button->setEnabled(false); break;
        case Blocker::HiddenSelf: button->setVisible(false); break;
        case Blocker::DisabledWidgetParent: static_cast<Widget*>(middle)->setEnabled(false); break;
        // Both cases disable the grandparent and differ in what stands between: an enabled widget
        // or a plain node. The search for a disabled widget must go past either one.
        case Blocker::DisabledGrandparentOverWidget:
        case Blocker::DisabledWidgetOverPlainNode: grandparent->setEnabled(false); break;
        case Blocker::HiddenPlainAncestor: middle->setVisible(false); break;
        case Blocker::HiddenWidgetAncestor: grandparent->setVisible(false); break;
        // The control case: it shows that this tree lets the tap through, so a silent button in
        // the other cases is due to the blocker.
        case Blocker::None: break;
    }
    std::string events;
    button->addTouchEventListener(recordTouches(&events));

    touchDown(80, 120);
    touchUp(80, 120);

    EXPECT_EQ(events, GetParam().claimed ? "BE" : "");
}

// GoogleTest builds the test names from the strings, so each must be unique and use letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Ancestors, WidgetAncestorTest,
    ::testing::Values(AncestorCase{"nothing_in_the_way", Blocker::None, true},
                      AncestorCase{"disabled_itself", Blocker::DisabledSelf, false},
                      AncestorCase{"hidden_itself", Blocker::HiddenSelf, false},
                      AncestorCase{"disabled_widget_parent", Blocker::DisabledWidgetParent, false},
                      AncestorCase{"disabled_grandparent_over_a_widget", Blocker::DisabledGrandparentOverWidget, false},
                      AncestorCase{"disabled_widget_over_a_plain_node", Blocker::DisabledWidgetOverPlainNode, false},
                      AncestorCase{"hidden_plain_ancestor", Blocker::HiddenPlainAncestor, false},
                      AncestorCase{"hidden_widget_ancestor", Blocker::HiddenWidgetAncestor, false}),
    [](const ::testing::TestParamInfo<AncestorCase>& info) { return std::string(info.param.name); });

// Clipping parents

TEST_F(WidgetTouchTest, ClippingLayoutLimitsHitsToItsRectangle) {
    // A 60 x 60 clipping panel at (20, 20); the button reaches past its right edge.
    auto* panel = Layout::create();
    // The panel covers 20..80 on both axes of the scene, so x 90 hits the button outside the panel
    // and x 70 hits it inside.
    panel->setContentSize(Size(60, 60));
    panel->setPosition(Vec2(20, 20));
    panel->setClippingEnabled(true);
    scene->addChild(panel);
    auto* button = touchable(60, 30);  // spans x 40..80 in the panel, 60..100 in the scene
    panel->addChild(button);
    std::string events;
    button->addTouchEventListener(recordTouches(&events));

    touchDown(90, 50);  // on the button, outside the panel
    touchUp(90, 50);
    EXPECT_EQ(events, "");

    touchDown(70, 50);  // on the button, inside the panel
    touchUp(70, 50);
    EXPECT_EQ(events, "BE");

    events.clear();
    // Repeats the first tap with clipping off. It now lands, which shows that the clip, not the
    // button's position, had stopped it.
    panel->setClippingEnabled(false);
    touchDown(90, 50);
    touchUp(90, 50);
    EXPECT_EQ(events, "BE");
}

TEST_F(WidgetTouchTest, EveryClippingLayoutUpTheChainMustContainThePoint) {
    auto* outer = Layout::create();
    outer->setContentSize(Size(100, 100));
    outer->setClippingEnabled(true);
    scene->addChild(outer);
    auto* inner = Layout::create();
    inner->setContentSize(Size(200, 200));  // reaches past the outer panel
    inner->setClippingEnabled(true);
    // The outer panel keeps its default clipping type, so the chain is also checked with the type
    // set explicitly on one level.
    inner->setClippingType(Layout::ClippingType::SCISSOR);
    outer->addChild(inner);
    auto* button = touchable(120, 50);  // x 100..140
    inner->addChild(button);
    std::string events;
    button->addTouchEventListener(recordTouches(&events));

    // The point is inside the button and the 200-point inner panel but 20 points past the outer
    // one. Checking just the nearest clipping parent would wrongly accept it.
    touchDown(120, 50);
    touchUp(120, 50);

    EXPECT_EQ(events, "");
}

}  // namespace
}  // namespace kumo::test
