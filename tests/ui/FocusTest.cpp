// Directional focus through rows and columns of widgets.

#include "kumo/ui/Layout.h"
#include "ui/UITestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kumo::test {
namespace {

using ui::Layout;
using ui::Widget;
using Direction = Widget::FocusDirection;

// Moves the focus between widgets by direction and checks which widget gains it, which one loses
// it and what the search returns. row() builds a horizontal layout, fills widgets from left to
// right and hooks each widget so that changes logs its gains. A test first calls focus() to choose
// the start, then findNextFocusedWidget(), which both moves the focus and returns the widget where
// it ended.
class FocusTest : public UITest {
protected:
    /// A horizontal row of `count` 20 x 20 widgets, 30 points apart.
    Layout* row(int count) {
        auto* layout = Layout::create();
        layout->setLayoutType(Layout::Type::HORIZONTAL);
        layout->setContentSize(Size(150, 40));
        scene->addChild(layout);
        for (int i = 0; i < count; ++i) {
            auto* widget = Widget::create();
            widget->setContentSize(Size(20, 20));
            widget->setPosition(Vec2(15.0f + 30.0f * static_cast<float>(i), 20));
            widget->setName(std::string(1, static_cast<char>('a' + i)));
            // Record each change, then let the widget take or lose the focus as it would.
            widget->onFocusChanged = [this, widget](Widget* lost, Widget* got) {
                // One change can reach the handlers of both the loser and the winner; logging in
                // the winner's alone gives a single entry, such as "b>c".
                if (got == widget) {
                    changes.push_back((lost != nullptr ? lost->getName() : "-") + ">" + got->getName());
                }
                widget->onFocusChange(lost, got);
            };
            layout->addChild(widget);
            widgets.push_back(widget);
        }
        return layout;
    }

    void focus(Widget* widget) { widget->dispatchFocusEvent(nullptr, widget); }

    std::vector<Widget*> widgets;
    std::vector<std::string> changes;
};

TEST_F(FocusTest, RightMovesAlongTheRowAndStopsAtItsEnd) {
    Layout* layout = row(3);
    focus(widgets[1]);
    // focus() passes no loser, so it has logged "->b"; drop that entry so the move below stands
    // alone.
    changes.clear();

    EXPECT_EQ(layout->findNextFocusedWidget(Direction::RIGHT, widgets[1]), widgets[2]);
    EXPECT_TRUE(widgets[2]->isFocused());
    EXPECT_FALSE(widgets[1]->isFocused());
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), widgets[2]);
    EXPECT_EQ(changes, std::vector<std::string>{"b>c"});

    EXPECT_EQ(layout->findNextFocusedWidget(Direction::RIGHT, widgets[2]), widgets[2]);
    EXPECT_TRUE(widgets[2]->isFocused());
}

TEST_F(FocusTest, LoopFocusWrapsToTheFirst) {
    Layout* layout = row(3);
    layout->setLoopFocus(true);
    focus(widgets[2]);

    EXPECT_EQ(layout->findNextFocusedWidget(Direction::RIGHT, widgets[2]), widgets[0]);
    // The call above has already put the focus on the first widget, so this one wraps the other
    // way from there.
    EXPECT_EQ(layout->findNextFocusedWidget(Direction::LEFT, widgets[0]), widgets[2]);
}

TEST_F(FocusTest, FocusDisabledWidgetIsSteppedOverAndTheFirstLosesFocus) {
    Layout* layout = row(3);
    widgets[1]->setFocusEnabled(false);
    focus(widgets[0]);

    EXPECT_EQ(layout->findNextFocusedWidget(Direction::RIGHT, widgets[0]), widgets[2]);
    EXPECT_FALSE(widgets[0]->isFocused());
    EXPECT_FALSE(widgets[1]->isFocused());
    EXPECT_TRUE(widgets[2]->isFocused());
}

TEST_F(FocusTest, WalkWithNothingToFocusEnds) {
    Layout* layout = row(1);
    layout->addChild(Node::create());  // a plain node after the only widget
    focus(widgets[0]);
    // Disabled after it took the focus, so the walk starts at a widget that cannot be chosen
    // again.
    widgets[0]->setFocusEnabled(false);

    for (Direction direction : {Direction::RIGHT, Direction::LEFT}) {
        EXPECT_EQ(layout->findNextFocusedWidget(direction, widgets[0]), widgets[0]);
    }
    // Looping removes the row's end as a stopping point: the walk has to notice that it has come
    // round to its start, or it would not return.
    layout->setLoopFocus(true);
    EXPECT_EQ(layout->findNextFocusedWidget(Direction::RIGHT, widgets[0]), widgets[0]);
}

TEST_F(FocusTest, FocusPassedIntoAColumnGoesToTheNearestChild) {
    auto* root = Layout::create();
    root->setLayoutType(Layout::Type::VERTICAL);
    root->setContentSize(Size(160, 240));
    scene->addChild(root);
    auto* above = Widget::create();
    above->setContentSize(Size(20, 20));
    root->addChild(above);
    auto* column = Layout::create();
    column->setLayoutType(Layout::Type::VERTICAL);
    column->setContentSize(Size(100, 100));
    root->addChild(column);
    auto* top = Widget::create();
    top->setContentSize(Size(20, 20));
    auto* bottom = Widget::create();
    bottom->setContentSize(Size(20, 20));
    column->addChild(top);
    column->addChild(bottom);
    // Both vertical layouts place their children here; until then the widgets have been given no
    // positions to compare.
    tick();
    focus(above);

    // The answer is the column's child, not the column. Stacking starts at the top, so top lies
    // nearer to above than bottom does.
    EXPECT_EQ(root->findNextFocusedWidget(Direction::DOWN, above), top);
    EXPECT_TRUE(top->isFocused());
}

}  // namespace
}  // namespace kumo::test
