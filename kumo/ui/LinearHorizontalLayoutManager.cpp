/*
 * Places widgets in a row with a running left edge. Children that aren't widgets or have no linear
 * parameter are skipped and take no space. Gravity picks the vertical position, and the margin is
 * added afterwards.
 */
#include "kumo/ui/LinearHorizontalLayoutManager.h"

#include "kumo/ui/Layout.h"
#include "kumo/ui/LinearLayoutParameter.h"

#include <new>

namespace kumo::ui {

LinearHorizontalLayoutManager* LinearHorizontalLayoutManager::create() {
    auto* manager = new (std::nothrow) LinearHorizontalLayoutManager();
    if (manager != nullptr) {
        manager->autorelease();
    }
    return manager;
}

void LinearHorizontalLayoutManager::doLayout(LayoutProtocol* layout) {
    const Size layoutSize = layout->getLayoutContentSize();
    const Vector<Node*> elements = layout->getLayoutElements();
    float left = 0.0f;
    for (Node* element : elements) {
        auto* child = dynamic_cast<Widget*>(element);
        if (child == nullptr) {
            continue;
        }
        auto* parameter = dynamic_cast<LinearLayoutParameter*>(child->getLayoutParameter());
        if (parameter == nullptr) {
            continue;
        }
        const Vec2 anchor = child->getAnchorPoint();
        const Size size = child->getContentSize();
        float x = left + anchor.x * size.width;
        // Top alignment is the default: with layout height 100, child height 20 and anchor 0.5, y
        // is 90, so the top edge sits at 100. BOTTOM gives 10 and CENTER_VERTICAL 50.
        float y = layoutSize.height - (1.0f - anchor.y) * size.height;
        switch (parameter->getGravity()) {
            case LinearLayoutParameter::LinearGravity::BOTTOM:
                y = anchor.y * size.height;
                break;
            case LinearLayoutParameter::LinearGravity::CENTER_VERTICAL:
                y = layoutSize.height / 2.0f - (0.5f - anchor.y) * size.height;
                break;
            default:
                break;
        }
        const Margin& margin = parameter->getMargin();
        x += margin.left;
        y -= margin.top;
        child->setPosition(Vec2(x, y));
        // Must follow setPosition, because the next child starts from this child's new right edge.
        left = child->getRightBoundary() + margin.right;
    }
}

}  // namespace kumo::ui
