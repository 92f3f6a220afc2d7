// Linear and relative placement against positions worked out by hand.

#include "kumo/ui/Layout.h"
#include "kumo/ui/LinearLayoutParameter.h"
#include "kumo/ui/RelativeLayoutParameter.h"
#include "ui/UITestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace kumo::test {
namespace {

using ui::Layout;
using ui::LinearLayoutParameter;
using ui::Margin;
using ui::RelativeLayoutParameter;
using ui::Widget;
using Gravity = LinearLayoutParameter::LinearGravity;
using Align = RelativeLayoutParameter::RelativeAlign;

// Checks where linear, relative and absolute layouts put their children, against positions worked
// out by hand. The free helpers build widgets of a fixed size and the parameters that steer their
// placement; layoutOf() hangs a sized layout in the scene, where tick() reaches it. Placement
// happens in tick(), so positions are compared after it. A position is that of the widget's anchor
// point, with y pointing up: a centred 40 x 100 widget in the top left corner of a 200 x 400
// layout is at (20, 350).
Widget* sizedWidget(float width, float height, Vec2 anchor = Vec2(0.5f, 0.5f)) {
    auto* widget = Widget::create();
    widget->ignoreContentAdaptWithSize(false);
    widget->setContentSize(Size(width, height));
    widget->setAnchorPoint(anchor);
    return widget;
}

// Margin takes left, top, right, bottom: Margin(0, 10, 0, 0) is a top margin of 10.
LinearLayoutParameter* linear(Gravity gravity, Margin margin = Margin()) {
    auto* parameter = LinearLayoutParameter::create();
    parameter->setGravity(gravity);
    parameter->setMargin(margin);
    return parameter;
}

// name is what siblings call the widget that gets this parameter; relativeTo is the name of the
// sibling it is placed against, matched with that sibling's own relative name.
RelativeLayoutParameter* relative(Align align, Margin margin = Margin(), const std::string& name = "",
                                  const std::string& relativeTo = "") {
    auto* parameter = RelativeLayoutParameter::create();
    parameter->setAlign(align);
    parameter->setMargin(margin);
    parameter->setRelativeName(name);
    parameter->setRelativeToWidgetName(relativeTo);
    return parameter;
}

void expectAt(const Node* node, float x, float y) {
    EXPECT_FLOAT_EQ(node->getPosition().x, x);
    EXPECT_FLOAT_EQ(node->getPosition().y, y);
}

class LayoutManagerTest : public UITest {
protected:
    Layout* layoutOf(Layout::Type type, float width, float height) {
        auto* layout = Layout::create();
        layout->setLayoutType(type);
        layout->setContentSize(Size(width, height));
        scene->addChild(layout);
        return layout;
    }
};

TEST_F(LayoutManagerTest, VerticalStacksFromTheTopWithTopMargins) {
    Layout* layout = layoutOf(Layout::Type::VERTICAL, 200, 400);
    Widget* a = sizedWidget(40, 100);
    Widget* b = sizedWidget(40, 50);
    Widget* c = sizedWidget(40, 100);
    b->setLayoutParameter(linear(Gravity::NONE, Margin(0, 10, 0, 0)));
    layout->addChild(a);
    layout->addChild(b);
    layout->addChild(c);

    tick();

    // Counted down from the top edge at 400, to centres: a is at 400 - 50 = 350. b starts 10 below
    // a's bottom edge at 300, so 290 - 25 = 265. c starts at b's bottom edge, so 240 - 50 = 190.
    expectAt(a, 20, 350);
    expectAt(b, 20, 265);
    expectAt(c, 20, 190);
}

struct GravityCase {
    const char* name;
    Gravity gravity;
    float x;
};

class VerticalGravityTest : public LayoutManagerTest, public ::testing::WithParamInterface<GravityCase> {};

TEST_P(VerticalGravityTest, PlacesAcrossTheColumnWithTheLeftMargin) {
    Layout* layout = layoutOf(Layout::Type::VERTICAL, 200, 100);
    Widget* child = sizedWidget(40, 20);
    child->setLayoutParameter(linear(GetParam().gravity, Margin(5, 3, 0, 0)));
    layout->addChild(child);

    tick();

    // Half the height and the top margin come off the top, giving 87 in every case: gravity
    // changes x alone here.
    expectAt(child, GetParam().x, 100 - 10 - 3);
}

// x is the child's centre in a column 200 wide: 20 + 5 = 25 at the left, 100 + 5 = 105 in the
// middle, 200 - 20 + 5 = 185 at the right. The left margin is added in all three. BOTTOM says
// nothing about x, so it counts as left.
INSTANTIATE_TEST_SUITE_P(Gravities, VerticalGravityTest,
                         ::testing::Values(GravityCase{"none", Gravity::NONE, 25},
                                           GravityCase{"left", Gravity::LEFT, 25},
                                           GravityCase{"right", Gravity::RIGHT, 185},
                                           GravityCase{"center_horizontal", Gravity::CENTER_HORIZONTAL, 105},
                                           GravityCase{"bottom_is_left", Gravity::BOTTOM, 25}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LayoutManagerTest, HorizontalLinesUpFromTheLeftWithGravityAcross) {
    Layout* layout = layoutOf(Layout::Type::HORIZONTAL, 300, 200);
    Widget* a = sizedWidget(30, 50, Vec2::ZERO);
    Widget* b = sizedWidget(40, 50, Vec2::ZERO);
    Widget* c = sizedWidget(20, 40, Vec2(0.5f, 0.5f));
    a->setLayoutParameter(linear(Gravity::CENTER_VERTICAL, Margin(5, 0, 10, 0)));
    b->setLayoutParameter(linear(Gravity::BOTTOM, Margin(5, 0, 10, 0)));
    c->setLayoutParameter(linear(Gravity::NONE, Margin(0, 7, 0, 0)));
    layout->addChild(a);
    layout->addChild(b);
    layout->addChild(c);

    tick();

    // Along the row, a starts at its left margin, 5; b at 5 + 30 + 10 + 5 = 50; c's centre is at
    // 50 + 40 + 10 + 10 = 110. Across it, a is centred with its lower edge at (200 - 50) / 2 = 75.
    expectAt(a, 5, 75);
    expectAt(b, 50, 0);
    expectAt(c, 110, 200 - 20 - 7);
}

struct AlignCase {
    const char* name;
    Align align;
    float x, y;
};

class RelativeAlignTest : public LayoutManagerTest, public ::testing::WithParamInterface<AlignCase> {};

TEST_P(RelativeAlignTest, PlacesAgainstTheParentOrTheSiblingWithMargins) {
    // Layout 200 x 100. The sibling S sits at (50, 30), 40 x 30: L 50, R 90, B 30, T 60.
    // The child is 20 x 10, anchored at its centre, with margins left 1, top 2, right 3,
    // bottom 4. It is listed first, so it waits one pass for its sibling.
    Layout* layout = layoutOf(Layout::Type::RELATIVE, 200, 100);
    Widget* child = sizedWidget(20, 10);
    Widget* sibling = sizedWidget(40, 30, Vec2::ZERO);
    child->setLayoutParameter(relative(GetParam().align, Margin(1, 2, 3, 4), "child", "S"));
    // Anchored at its corner, the sibling takes its left and bottom margins directly as its
    // position.
    sibling->setLayoutParameter(relative(Align::PARENT_LEFT_BOTTOM, Margin(50, 0, 0, 30), "S"));
    layout->addChild(child);
    layout->addChild(sibling);

    tick();

    // Checked first, because the child's expected numbers hold only for a sibling at this place.
    expectAt(sibling, 50, 30);
    expectAt(child, GetParam().x, GetParam().y);
}

// Each expected centre is an edge, plus or minus half the child (10, 5) and the margin on that
// side. Against the parent: left 10 + 1 = 11, right 200 - 10 - 3 = 187, top 100 - 5 - 2 = 93,
// bottom 5 + 4 = 9. Against the sibling: above 60 + 5 + 4 = 69, below 30 - 5 - 2 = 23, left of it
// 50 - 10 - 3 = 37, right of it 90 + 10 + 1 = 101. A centred axis takes no margin, so above_center
// has x 70.
INSTANTIATE_TEST_SUITE_P(
    Aligns, RelativeAlignTest,
    ::testing::Values(AlignCase{"none", Align::NONE, 11, 93},
                      AlignCase{"parent_top_left", Align::PARENT_TOP_LEFT, 11, 93},
                      AlignCase{"parent_top_center", Align::PARENT_TOP_CENTER_HORIZONTAL, 100, 93},
                      AlignCase{"parent_top_right", Align::PARENT_TOP_RIGHT, 187, 93},
                      AlignCase{"parent_left_center", Align::PARENT_LEFT_CENTER_VERTICAL, 11, 50},
                      AlignCase{"center_in_parent", Align::CENTER_IN_PARENT, 100, 50},
                      AlignCase{"parent_right_center", Align::PARENT_RIGHT_CENTER_VERTICAL, 187, 50},
                      AlignCase{"parent_left_bottom", Align::PARENT_LEFT_BOTTOM, 11, 9},
                      AlignCase{"parent_bottom_center", Align::PARENT_BOTTOM_CENTER_HORIZONTAL, 100, 9},
                      AlignCase{"parent_right_bottom", Align::PARENT_RIGHT_BOTTOM, 187, 9},
                      AlignCase{"above_left", Align::LOCATION_ABOVE_LEFTALIGN, 61, 69},
                      AlignCase{"above_center", Align::LOCATION_ABOVE_CENTER, 70, 69},
                      AlignCase{"above_right", Align::LOCATION_ABOVE_RIGHTALIGN, 77, 69},
                      AlignCase{"left_of_top", Align::LOCATION_LEFT_OF_TOPALIGN, 37, 53},
                      AlignCase{"left_of_center", Align::LOCATION_LEFT_OF_CENTER, 37, 45},
                      AlignCase{"left_of_bottom", Align::LOCATION_LEFT_OF_BOTTOMALIGN, 37, 39},
                      AlignCase{"right_of_top", Align::LOCATION_RIGHT_OF_TOPALIGN, 101, 53},
                      AlignCase{"right_of_center", Align::LOCATION_RIGHT_OF_CENTER, 101, 45},
                      AlignCase{"right_of_bottom", Align::LOCATION_RIGHT_OF_BOTTOMALIGN, 101, 39},
                      AlignCase{"below_left", Align::LOCATION_BELOW_LEFTALIGN, 61, 23},
                      AlignCase{"below_center", Align::LOCATION_BELOW_CENTER, 70, 23},
                      AlignCase{"below_right", Align::LOCATION_BELOW_RIGHTALIGN, 77, 23}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LayoutManagerTest, RelativeWithoutItsSiblingGoesToTheOriginPlusMargins) {
    Layout* layout = layoutOf(Layout::Type::RELATIVE, 200, 100);
    Widget* child = sizedWidget(20, 10);
    child->setLayoutParameter(relative(Align::LOCATION_ABOVE_LEFTALIGN, Margin(1, 2, 3, 4), "child", "missing"));
    layout->addChild(child);

    tick();

    // These are the left and bottom margins alone. Half the child's size is not added, unlike the
    // (11, 9) of the same child aligned to the parent's bottom left.
    expectAt(child, 1, 4);
}

TEST_F(LayoutManagerTest, SiblingsNamingEachOtherKeepTheirPositions) {
    Layout* layout = layoutOf(Layout::Type::RELATIVE, 200, 100);
    Widget* a = sizedWidget(20, 10);
    Widget* b = sizedWidget(20, 10);
    a->setPosition(Vec2(33, 44));
    b->setPosition(Vec2(55, 66));
    a->setLayoutParameter(relative(Align::LOCATION_BELOW_CENTER, Margin(), "a", "b"));
    b->setLayoutParameter(relative(Align::LOCATION_ABOVE_CENTER, Margin(), "b", "a"));
    layout->addChild(a);
    layout->addChild(b);

    // Each widget waits for the other to be placed first, so neither can be. The passes must still
    // come to an end and leave both alone.
    tick();

    expectAt(a, 33, 44);
    expectAt(b, 55, 66);
}

TEST_F(LayoutManagerTest, AbsoluteLayoutNeverMovesItsChildren) {
    Layout* layout = layoutOf(Layout::Type::ABSOLUTE, 200, 100);
    Widget* child = sizedWidget(20, 10);
    child->setPosition(Vec2(7, 9));
    layout->addChild(child);

    tick();
    // A new size gives the layout a second occasion to move the child.
    layout->setContentSize(Size(300, 300));
    tick();

    expectAt(child, 7, 9);
}

TEST_F(LayoutManagerTest, ChildSizeVisibilityAndMarginChangesLayOutAgain) {
    Layout* layout = layoutOf(Layout::Type::VERTICAL, 100, 200);
    Widget* a = sizedWidget(20, 40, Vec2::ZERO);
    Widget* b = sizedWidget(20, 40, Vec2::ZERO);
    layout->addChild(a);
    layout->addChild(b);
    tick();
    // Anchored at its lower left corner, b sits at 200 - 40 - 40 = 120.
    expectAt(b, 0, 120);

    a->setContentSize(Size(20, 60));
    tick();
    expectAt(b, 0, 100);

    // The cast holds because the vertical layout gave the child a linear parameter when it was
    // added. The margin changes on the parameter itself, and that too has to bring a new layout:
    // 200 - 60 - 15 - 40 = 85.
    static_cast<LinearLayoutParameter*>(a->getLayoutParameter())->setMargin(Margin(0, 0, 0, 15));
    tick();
    expectAt(b, 0, 85);

    b->setPosition(Vec2(0, 0));  // moved by hand: visibility changes place it again
    // A hidden child keeps its room in the column: b returns to 85 instead of moving up to 160.
    a->setVisible(false);
    tick();
    expectAt(b, 0, 85);
}

TEST_F(LayoutManagerTest, LayoutTypeGivesChildrenTheParameterTheyLack) {
    Layout* layout = layoutOf(Layout::Type::VERTICAL, 100, 100);
    Widget* child = sizedWidget(10, 10);
    child->setLayoutParameter(RelativeLayoutParameter::create());
    layout->addChild(child);
    // The linear parameter is there as soon as addChild() returns; no tick() is needed.
    EXPECT_NE(dynamic_cast<LinearLayoutParameter*>(child->getLayoutParameter()), nullptr);

    layout->setLayoutType(Layout::Type::RELATIVE);

    EXPECT_NE(dynamic_cast<RelativeLayoutParameter*>(child->getLayoutParameter()), nullptr);
    // Parameters are kept by type: the switch adds a relative one beside the linear one and does
    // not replace it.
    EXPECT_NE(child->getLayoutParameter(ui::LayoutParameter::Type::LINEAR), nullptr);
}

TEST_F(LayoutManagerTest, NullChildrenAreRefused) {
    Layout* layout = layoutOf(Layout::Type::VERTICAL, 100, 100);
    layout->addChild(nullptr);
    layout->addChild(nullptr, 1);
    layout->addChild(nullptr, 1, 2);
    layout->addChild(nullptr, 1, std::string("name"));
    layout->removeChild(nullptr);

    // A null kept in the child list would be met here, when the layout goes through its children.
    tick();

    EXPECT_EQ(layout->getChildrenCount(), 0);
}

}  // namespace
}  // namespace kumo::test
