// Sizes and positions, absolute and in percent of the parent; layout parameters; clone.

#include "kumo/ui/Helper.h"
#include "kumo/ui/Layout.h"
#include "kumo/ui/LinearLayoutParameter.h"
#include "kumo/ui/RelativeLayoutParameter.h"
#include "kumo/ui/Widget.h"
#include "ui/UITestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kumo::test {
namespace {

using ui::LayoutParameter;
using ui::LinearLayoutParameter;
using ui::RelativeLayoutParameter;
using ui::Widget;

/// A widget whose renderer has a size of its own, as an image's texture does.
class RendererWidget : public Widget {
public:
    // Runs init() before handing the object to the pool, as the engine's own create() functions
    // do. The caller gets no reference of its own, so the widget must be added to a parent or
    // retained to outlive the next clearing of the pool.
    static RendererWidget* create() {
        auto* widget = new RendererWidget();
        widget->init();
        widget->autorelease();
        return widget;
    }
    // Supplies the size that the widget takes while it ignores its asked size.
    Size getVirtualRendererSize() const override { return rendererSize; }
    // The new size is stored before the base class is told, so that getVirtualRendererSize()
    // already agrees with it during the update.
    void loadRenderer(const Size& size) {
        rendererSize = size;
        updateContentSizeWithTextureSize(size);
    }

    Size rendererSize{30, 20};
};

void expectSize(const Size& actual, float width, float height) {
    EXPECT_FLOAT_EQ(actual.width, width);
    EXPECT_FLOAT_EQ(actual.height, height);
}

class WidgetSizeTest : public UITest {};

TEST_F(WidgetSizeTest, IgnoredSizeFollowsTheRendererAndKeepsTheAskedSize) {
    auto* widget = RendererWidget::create();
    // The test relies on this mode being on from the start; it never switches it on before the
    // first checks.
    ASSERT_TRUE(widget->isIgnoreContentAdaptWithSize());

    widget->setContentSize(Size(100, 50));
    expectSize(widget->getContentSize(), 30, 20);
    expectSize(widget->getCustomSize(), 100, 50);

    // A new renderer image does not overwrite the size the user asked for.
    widget->loadRenderer(Size(64, 64));
    expectSize(widget->getContentSize(), 64, 64);
    expectSize(widget->getCustomSize(), 100, 50);

    // Leaving the mode brings back the asked 100 x 50, and entering it again takes the latest
    // renderer size, 64 x 64, not the initial 30 x 20.
    widget->ignoreContentAdaptWithSize(false);
    expectSize(widget->getContentSize(), 100, 50);
    widget->ignoreContentAdaptWithSize(true);
    expectSize(widget->getContentSize(), 64, 64);
    expectSize(widget->getCustomSize(), 100, 50);
}

TEST_F(WidgetSizeTest, PercentChildrenFollowTheirParentInTheSamePass) {
    auto* parent = Widget::create();
    parent->ignoreContentAdaptWithSize(false);
    parent->setContentSize(Size(100, 200));
    scene->addChild(parent);
    auto* child = Widget::create();
    child->ignoreContentAdaptWithSize(false);
    child->setSizeType(Widget::SizeType::PERCENT);
    child->setSizePercent(Vec2(0.5f, 0.25f));
    child->setPositionType(Widget::PositionType::PERCENT);
    child->setPositionPercent(Vec2(0.1f, 0.9f));
    parent->addChild(child);
    // Width 0.5 x 100 = 50 and height 0.25 x 200 = 50; the position is 0.1 x 100 = 10 and 0.9 x
    // 200 = 180.
    expectSize(child->getContentSize(), 50, 50);
    EXPECT_TRUE(child->getPosition().equals(Vec2(10, 180)));

    // No tick follows, so the resize itself must update the child: the size becomes 150 x 10 and
    // the position (30, 36).
    parent->setContentSize(Size(300, 40));

    expectSize(child->getContentSize(), 150, 10);
    EXPECT_TRUE(child->getPosition().equals(Vec2(30, 36)));
}

TEST_F(WidgetSizeTest, PercentsAgainstAnEmptyParentAreZero) {
    auto* parent = Widget::create();
    parent->ignoreContentAdaptWithSize(false);
    scene->addChild(parent);
    auto* child = Widget::create();
    child->ignoreContentAdaptWithSize(false);
    child->setContentSize(Size(10, 10));
    parent->addChild(child);

    // The parent was never given a size, so a percentage would mean dividing 20 and 30 by zero.
    // The result must be zero, not infinity or NaN.
    child->setPosition(Vec2(20, 30));

    EXPECT_TRUE(child->getPositionPercent().equals(Vec2::ZERO));
    EXPECT_TRUE(child->getSizePercent().equals(Vec2::ZERO));
}

TEST_F(WidgetSizeTest, NegativeAndOutOfRangeSizesStayFinite) {
    auto* parent = Widget::create();
    parent->ignoreContentAdaptWithSize(false);
    parent->setContentSize(Size(-50, 100));
    scene->addChild(parent);
    auto* child = Widget::create();
    child->ignoreContentAdaptWithSize(false);
    child->setSizeType(Widget::SizeType::PERCENT);
    // Plain multiplication would give 2.5 x -50 = -125 and -1 x 100 = -100. The checks ask only
    // for finite numbers and leave open whether negative sizes are clamped.
    child->setSizePercent(Vec2(2.5f, -1.0f));
    parent->addChild(child);

    EXPECT_TRUE(std::isfinite(child->getContentSize().width));
    EXPECT_TRUE(std::isfinite(child->getPositionPercent().x));
    tick();  // drawn without trouble
}

TEST_F(WidgetSizeTest, BoundariesFollowTheAnchor) {
    auto* widget = Widget::create();
    widget->ignoreContentAdaptWithSize(false);
    widget->setContentSize(Size(40, 20));
    widget->setAnchorPoint(Vec2(0.25f, 1.0f));
    widget->setPosition(Vec2(100, 100));

    // The anchor lies a quarter across and at the top: left is 100 - 0.25 x 40 = 90 and right 90 +
    // 40 = 130, while bottom is 100 - 1 x 20 = 80 and top 80 + 20 = 100.
    EXPECT_FLOAT_EQ(widget->getLeftBoundary(), 90);
    EXPECT_FLOAT_EQ(widget->getRightBoundary(), 130);
    EXPECT_FLOAT_EQ(widget->getBottomBoundary(), 80);
    EXPECT_FLOAT_EQ(widget->getTopBoundary(), 100);
}

TEST_F(WidgetSizeTest, LayoutParametersAreKeptByTypeAndTheSameOneSurvivesBeingSetAgain) {
    auto* widget = Widget::create();
    // The scene's reference keeps the widget alive when the pool is cleared further down.
    scene->addChild(widget);
    auto* first = LinearLayoutParameter::create();
    auto* second = LinearLayoutParameter::create();
    auto* relative = RelativeLayoutParameter::create();

    widget->setLayoutParameter(first);
    widget->setLayoutParameter(second);
    widget->setLayoutParameter(relative);
    // Null must change nothing: the parameter set last stays current, and the linear one can still
    // be found by its type.
    widget->setLayoutParameter(nullptr);

    EXPECT_EQ(widget->getLayoutParameter(), relative);
    EXPECT_EQ(widget->getLayoutParameter(LayoutParameter::Type::LINEAR), second);

    // The pool's reference goes away: only the widget holds the parameter now.
    second->retain();
    PoolManager::getInstance()->getCurrentPool()->clear();
    // Taken after the pool has let go, so an equal count afterwards shows that setting the same
    // parameter again neither leaks a reference nor drops one.
    const unsigned held = second->getReferenceCount();
    widget->setLayoutParameter(second);
    EXPECT_EQ(second->getReferenceCount(), held);
    second->setMargin(ui::Margin(1, 2, 3, 4));  // still alive
    // Setting the linear parameter again made its type current, so the call without a type now
    // returns it. Top is the second argument of Margin.
    EXPECT_FLOAT_EQ(widget->getLayoutParameter()->getMargin().top, 2);
    second->release();
}

TEST_F(WidgetSizeTest, ActionTagSearchIsDepthFirstPreOrder) {
    auto* root = Widget::create();
    auto* a = Widget::create();
    auto* a1 = Widget::create();
    auto* b = Widget::create();
    root->addChild(a);
    a->addChild(a1);
    root->addChild(b);
    // The tag is given twice, to a1 two levels down and to b one level down. Depth-first search
    // meets a1 first; a breadth-first one would return b.
    a1->setActionTag(7);
    b->setActionTag(7);
    root->setActionTag(1);

    EXPECT_EQ(ui::Helper::seekActionWidgetByActionTag(root, 7), a1);
    // The search includes the widget it starts from.
    EXPECT_EQ(ui::Helper::seekActionWidgetByActionTag(root, 1), root);
    EXPECT_EQ(ui::Helper::seekActionWidgetByActionTag(root, 9), nullptr);
    EXPECT_EQ(ui::Helper::seekActionWidgetByActionTag(nullptr, 7), nullptr);
}

TEST_F(WidgetSizeTest, CloneCopiesPropertiesParametersAndWidgetChildren) {
    auto* model = Widget::create();
    model->ignoreContentAdaptWithSize(false);
    model->setContentSize(Size(40, 30));
    model->setName("model");
    model->setTag(5);
    model->setActionTag(9);
    model->setPosition(Vec2(12, 34));
    model->setFlippedX(true);
    model->setOpacity(100);
    auto* parameter = LinearLayoutParameter::create();
    parameter->setGravity(LinearLayoutParameter::LinearGravity::RIGHT);
    model->setLayoutParameter(parameter);
    model->addChild(Widget::create());
    model->addChild(Node::create());  // not a widget: not cloned
    std::string events;
    model->addTouchEventListener(recordTouches(&events));

    Widget* copy = model->clone();

    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getName(), "model");
    EXPECT_EQ(copy->getTag(), 5);
    EXPECT_EQ(copy->getActionTag(), 9);
    expectSize(copy->getContentSize(), 40, 30);
    EXPECT_TRUE(copy->getPosition().equals(Vec2(12, 34)));
    EXPECT_TRUE(copy->isFlippedX());
    EXPECT_EQ(copy->getOpacity(), 100);
    EXPECT_EQ(copy->getChildrenCount(), 1);
    auto* copiedParameter = dynamic_cast<LinearLayoutParameter*>(copy->getLayoutParameter());
    ASSERT_NE(copiedParameter, nullptr);
    // The clone needs a parameter object of its own, or changing one widget's layout would change
    // the other's.
    EXPECT_NE(copiedParameter, parameter);
    EXPECT_EQ(copiedParameter->getGravity(), LinearLayoutParameter::LinearGravity::RIGHT);
}

}  // namespace
}  // namespace kumo::test
