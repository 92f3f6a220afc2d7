// List views (items, gaps, gravity, selection) and page views (turns by drag).

#include "kumo/ui/LinearLayoutParameter.h"
#include "kumo/ui/ListView.h"
#include "kumo/ui/PageView.h"
#include "ui/UITestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace kumo::test {
namespace {

using ui::Layout;
using ui::LinearLayoutParameter;
using ui::ListView;
using ui::PageView;
using ui::Widget;
using Gravity = LinearLayoutParameter::LinearGravity;

// Checks how ui::ListView places and selects its items and how ui::PageView turns its pages, by
// reading back positions, indexes and events. A test builds a view in the scene, fills it, and
// runs ticks before it checks the layout or the end of a slide, since both take frames. Touches
// are given in world coordinates, so the view's offset of (20, 20) has to be counted in.
// PageTurnTest sends no touches: it moves a SteppedPageView directly and reuses the helpers of
// PageViewTest.
Widget* item(float width, float height) {
    auto* widget = Widget::create();
    widget->ignoreContentAdaptWithSize(false);
    widget->setContentSize(Size(width, height));
    return widget;
}

Gravity gravityOf(Widget* widget) {
    return static_cast<LinearLayoutParameter*>(widget->getLayoutParameter())->getGravity();
}

class ListViewTest : public UITest {
protected:
    ListView* list(float width, float height) {
        auto* view = ListView::create();
        view->setContentSize(Size(width, height));
        view->setPosition(Vec2(20, 20));
        scene->addChild(view);
        return view;
    }
};

TEST_F(ListViewTest, ItemsStackFromTheTopWithTheGap) {
    ListView* view = list(100, 200);
    view->setItemsMargin(10);
    Widget* a = item(60, 50);
    Widget* b = item(60, 40);
    Widget* c = item(60, 30);
    view->pushBackCustomItem(a);
    view->pushBackCustomItem(b);
    view->pushBackCustomItem(c);

    ticks(2);  // refresh, then the inner container's own layout

    EXPECT_FLOAT_EQ(view->getInnerContainerSize().height, 200);  // 140 raised to the view
    // Positions are item centres, measured up from the container's bottom: a is 200 - 25 = 175, b
    // is 200 - 50 - 10 - 20 = 120, and c is 200 - 100 - 10 - 15 = 75.
    EXPECT_FLOAT_EQ(a->getPositionY(), 175);
    EXPECT_FLOAT_EQ(b->getPositionY(), 120);
    EXPECT_FLOAT_EQ(c->getPositionY(), 75);
    EXPECT_FLOAT_EQ(a->getPositionX(), 30);  // left-aligned: the default gravity maps to none

    view->pushBackCustomItem(item(60, 100));
    ticks(2);
    // The fourth item brings its height and one more gap: 140 + 10 + 100 = 250. That lifts a to
    // 250 - 25 = 225.
    EXPECT_FLOAT_EQ(view->getInnerContainerSize().height, 250);
    EXPECT_FLOAT_EQ(view->getInnerContainer()->getTopBoundary(), 200);  // the top stays in view
    EXPECT_FLOAT_EQ(a->getPositionY(), 225);
}

TEST_F(ListViewTest, EmptyListStaysTheSizeOfTheView) {
    ListView* view = list(100, 200);
    // With no items there is nothing to separate, so this gap must leave the container at the
    // view's own height.
    view->setItemsMargin(50);
    ticks(2);

    EXPECT_FLOAT_EQ(view->getInnerContainerSize().height, 200);
}

TEST_F(ListViewTest, GravityReachesTheItemsOfItsDirectionOnly) {
    ListView* view = list(200, 100);
    view->setDirection(ui::ScrollView::Direction::HORIZONTAL);
    view->setItemsMargin(5);
    Widget* a = item(30, 40);
    Widget* b = item(30, 40);
    view->pushBackCustomItem(a);
    view->pushBackCustomItem(b);
    view->setGravity(ListView::Gravity::BOTTOM);
    ticks(2);
    EXPECT_EQ(gravityOf(a), Gravity::BOTTOM);
    // Half of the item's height of 40, so its lower edge rests on the container's bottom.
    EXPECT_FLOAT_EQ(a->getPositionY(), 20);
    EXPECT_FLOAT_EQ(b->getPositionX(), 15 + 30 + 5);
    // The gap goes between items only; the first one starts flush with the edge.
    EXPECT_FLOAT_EQ(static_cast<LinearLayoutParameter*>(a->getLayoutParameter())->getMargin().left, 0);

    ListView* vertical = list(100, 100);
    Widget* c = item(30, 40);
    vertical->pushBackCustomItem(c);
    static_cast<LinearLayoutParameter*>(c->getLayoutParameter())->setGravity(Gravity::RIGHT);
    // BOTTOM has no meaning for items stacked vertically, so the RIGHT set on the item itself must
    // survive this call.
    vertical->setGravity(ListView::Gravity::BOTTOM);
    ticks(2);
    EXPECT_EQ(gravityOf(c), Gravity::RIGHT);
}

TEST_F(ListViewTest, TapOnAnItemSelectsItDragDoesNot) {
    ListView* view = list(100, 200);
    Widget* a = item(100, 50);
    Widget* b = item(100, 50);
    b->setTouchEnabled(true);
    view->pushBackCustomItem(a);
    view->pushBackCustomItem(b);
    std::string selection;
    view->addEventListener([&](Ref*, ListView::EventType type) {
        selection += type == ListView::EventType::ON_SELECTED_ITEM_START ? "S" : "E";
        selection += std::to_string(view->getCurSelectedIndex());
    });
    // The items must be laid out before b's centre is converted, or the touches would miss it.
    // Here b spans 100 to 150 in the container, which puts its centre at (70, 145) in the world.
    ticks(2);
    const Vec2 onB = b->convertToWorldSpace(Vec2(50, 25));

    touchDown(onB.x, onB.y);
    touchUp(onB.x, onB.y);
    EXPECT_EQ(selection, "S1E1");

    selection.clear();
    touchDown(onB.x, onB.y);
    // Eight points are enough for the list to take the touch as a drag, so the start of the
    // selection is reported but its end is not.
    touchMove(onB.x, onB.y - 8);
    touchUp(onB.x, onB.y - 8);
    EXPECT_EQ(selection, "S1");
}

TEST_F(ListViewTest, NullItemsAndModelsAreRefused) {
    ListView* view = list(100, 200);
    view->pushBackCustomItem(nullptr);
    view->setItemModel(nullptr);
    // A list stacks along one axis, so BOTH is refused and the direction stays as it was.
    view->setDirection(ui::ScrollView::Direction::BOTH);

    ticks(2);

    EXPECT_TRUE(view->getItems().empty());
    EXPECT_EQ(view->getDirection(), ui::ScrollView::Direction::VERTICAL);
}

class PageViewTest : public UITest {
protected:
    /// Three pages in a 120 x 100 view at (20, 20), page 0 showing.
    PageView* pages() {
        auto* view = PageView::create();
        view->setContentSize(Size(120, 100));
        view->setPosition(Vec2(20, 20));
        for (int i = 0; i < 3; ++i) {
            view->addPage(Layout::create());
        }
        // Counts each event whatever its type, including one for a page that slides back to where
        // it was.
        view->addEventListener([this](Ref*, PageView::EventType) { ++turns; });
        scene->addChild(view);
        // Lays the pages out side by side, so page 1 starts at x 120 when the test gets the view.
        tick();
        return view;
    }

    // The page's left edge within the view: 0 means that this page is the one showing.
    static float pageX(PageView* view, int index) { return view->getPages().at(index)->getPositionX(); }

    int turns = 0;
};

TEST_F(PageViewTest, DragPastHalfTurnsThePageShortOfItReturns) {
    PageView* view = pages();
    ASSERT_FLOAT_EQ(pageX(view, 1), 120);

    drag(Vec2(130, 60), Vec2(60, 60));  // 70 points left: past half the width
    // The index changes at the release, before any frame has run; the slide itself needs the ticks
    // below.
    EXPECT_EQ(view->getCurPageIndex(), 1);
    ticks(13);
    EXPECT_FLOAT_EQ(pageX(view, 1), 0);
    EXPECT_EQ(turns, 1);

    drag(Vec2(130, 60), Vec2(80, 60));  // 50 points: not enough
    ticks(13);
    EXPECT_EQ(view->getCurPageIndex(), 1);
    EXPECT_FLOAT_EQ(pageX(view, 1), 0);
    // The page settled back without a turn, and that is reported too.
    EXPECT_EQ(turns, 2);
}

// A page view whose drag and release steps a test takes itself: moves of exactly the
// distance wanted, which touches converted from the screen cannot promise.
class SteppedPageView : public PageView {
public:
    static SteppedPageView* create() {
        auto* view = new SteppedPageView();
        EXPECT_TRUE(view->init());
        view->autorelease();
        return view;
    }
    // No touch handler runs here to note the direction, so it is set before the pages are
    // scrolled. Negative offsets go left.
    void dragBy(float offset) {
        _touchMoveDirection = offset < 0 ? TouchDirection::LEFT : TouchDirection::RIGHT;
        scrollPages(offset);
    }
    // There is no touch to pass on, so this relies on the release logic doing without one.
    void release() { handleReleaseLogic(nullptr); }
};

// A signed drag in points, negative to the left, and the index of the page that should show once
// the slide is over.
struct HalfwayCase {
    const char* name;
    float drag;
    std::ptrdiff_t settlesOn;
};

// WithParamInterface adds only the parameter; TestWithParam would bring in a second testing::Test
// base beside the one from UITest.
class PageTurnTest : public PageViewTest, public ::testing::WithParamInterface<HalfwayCase> {};

// From the middle page of three, 120 points wide: half the width is enough either way.
TEST_P(PageTurnTest, HalfTheWidthTurnsThePage) {
    auto* view = SteppedPageView::create();
    view->setContentSize(Size(120, 100));
    for (int i = 0; i < 3; ++i) {
        view->addPage(Layout::create());
    }
    scene->addChild(view);
    view->scrollToPage(1);
    ticks(13);
    ASSERT_FLOAT_EQ(pageX(view, 1), 0);

    view->dragBy(GetParam().drag);
    view->release();
    ticks(13);

    EXPECT_EQ(view->getCurPageIndex(), GetParam().settlesOn);
    EXPECT_NEAR(pageX(view, GetParam().settlesOn), 0, 1e-3);
}

// Half of 120 is 60, so exactly 60 turns the page and 59.5 does not. The names become part of the
// test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Drags, PageTurnTest,
                         ::testing::Values(HalfwayCase{"HalfToTheLeft", -60, 2}, HalfwayCase{"HalfToTheRight", 60, 0},
                                           HalfwayCase{"JustShortToTheLeft", -59.5f, 1},
                                           HalfwayCase{"JustShortToTheRight", 59.5f, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PageViewTest, FirstAndLastPagesCannotBeDraggedPastTheEdges) {
    PageView* view = pages();
    drag(Vec2(40, 60), Vec2(100, 60));  // right on the first page
    EXPECT_FLOAT_EQ(pageX(view, 0), 0);
    ticks(2);
    // The page never left its place, yet the release still reports one event.
    EXPECT_EQ(turns, 1);

    view->scrollToPage(2);
    ticks(13);
    touchDown(130, 60);
    touchMove(100, 60);
    EXPECT_FLOAT_EQ(pageX(view, 2), 0);  // the last page's right edge stays at the view's
    touchUp(100, 60);
}

TEST_F(PageViewTest, SidewaysMoveTakesTheTouchFromAWidgetOnAPage) {
    PageView* view = pages();
    auto* button = Widget::create();
    button->setContentSize(Size(40, 40));
    button->setPosition(Vec2(60, 50));
    button->setTouchEnabled(true);
    std::string events;
    button->addTouchEventListener(recordTouches(&events));
    view->getPages().at(0)->addChild(button);

    touchDown(80, 70);
    // The button spans y 50 to 90 in the world, so this move ends outside it.
    touchMove(80, 100);  // up 30: not sideways
    touchUp(80, 100);
    EXPECT_EQ(events, "BMC");  // released outside the button, but not taken
    EXPECT_FLOAT_EQ(pageX(view, 0), 0);

    events.clear();
    touchDown(80, 70);
    touchMove(74, 70);
    // Back over the button, so the release would count as a tap if the page view had not taken the
    // touch at the first move.
    touchMove(79, 70);
    touchUp(79, 70);
    EXPECT_EQ(events, "BMMC");
}

TEST_F(PageViewTest, DuplicatePagesAndBadIndexesAreIgnored) {
    PageView* view = pages();
    view->addPage(view->getPages().at(0));
    view->addPage(nullptr);
    view->scrollToPage(5);
    view->scrollToPage(-1);
    EXPECT_EQ(view->getPages().size(), 3);

    view->scrollToPage(0);  // in place already
    tick();
    // The one event comes from scrolling to the page in place; the refused calls add none.
    EXPECT_EQ(turns, 1);
}

}  // namespace
}  // namespace kumo::test
