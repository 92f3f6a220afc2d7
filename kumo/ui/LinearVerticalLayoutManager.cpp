/*
 * Stacks widgets downwards from the layout's full height, with y growing upwards. Children that
 * aren't widgets or have no linear parameter are skipped and take no space. Gravity picks the
 * horizontal position, and the margin is added afterwards.
 */
#include "kumo/ui/LinearVerticalLayoutManager.h"

#include "kumo/ui/Layout.h"
#include "kumo/ui/LinearLayoutParameter.h"

#include <new>

namespace kumo::ui {

LinearVerticalLayoutManager* LinearVerticalLayoutManager::create() {
    auto* manager = new (std::nothrow) LinearVerticalLayoutManager();
    if (manager != nullptr) {
        manager->autorelease();
    }
    return manager;
}

void LinearVerticalLayoutManager::doLayout(LayoutProtocol* layout) {
    const Size layoutSize = layout->getLayoutContentSize();
    const Vector<Node*> elements = layout->getLayoutElements();
    float top = layoutSize.height;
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
        float x = anchor.x * size.width;
        // The anchor's distance from the child's top edge is taken off the running edge, so any
        // anchor gives the same placement.
        float y = top - (1.0f - anchor.y) * size.height;
        switch (parameter->getGravity()) {
            case LinearLayoutParameter::LinearGravity::RIGHT:
                x = layoutSize.width - (1.0f - anchor.x) * size.width;
                break;
            case LinearLayoutParameter::LinearGravity::CENTER_HORIZONTAL:
                x = layoutSize.width / 2.0f - (0.5f - anchor.x) * size.width;
                break;
            default:
                break;
        }
        const Margin& margin = parameter->getMargin();
        x += margin.left;
        y -= margin.top;
        child->setPosition(Vec2(x, y));
        // The next child starts below this one. From top 100, with height 20, anchor 0.5, top
        // margin 5 and bottom margin 3, y is 85 and the new top is 72.
        top = child->getPosition().y - anchor.y * size.height - margin.bottom;
    }
}

}  // namespace kumo::ui
