/*
 * Positions widgets by an alignment rule, a margin and, for some rules, the box of a named
 * sibling. doLayout gathers the children and then goes over them repeatedly; for each one not yet
 * put it computes a base position, shifts it by the margin and marks it as put. The helpers pass
 * results through members: _widget is the child being placed, _relativeWidgetLP the parameter of
 * the sibling found for it, and _finalPositionX and _finalPositionY the position being built.
 * Coordinates grow upwards, so the layout's top edge is at its full height.
 */
#include "kumo/ui/RelativeLayoutManager.h"

#include "kumo/ui/Layout.h"
#include "kumo/ui/RelativeLayoutParameter.h"

#include <new>

namespace kumo::ui {

using Align = RelativeLayoutParameter::RelativeAlign;

namespace {

// Null when the widget's current parameter is missing or of another kind. The position helpers use
// the result unchecked, which holds because doLayout tests it before calling them.
RelativeLayoutParameter* relativeParameterOf(Widget* widget) {
    return dynamic_cast<RelativeLayoutParameter*>(widget->getLayoutParameter());
}

}  // namespace

RelativeLayoutManager* RelativeLayoutManager::create() {
    auto* manager = new (std::nothrow) RelativeLayoutManager();
    if (manager != nullptr) {
        manager->autorelease();
    }
    return manager;
}

void RelativeLayoutManager::getAllWidgets(LayoutProtocol* layout) {
    const Vector<Node*> elements = layout->getLayoutElements();
    for (Node* element : elements) {
        auto* child = dynamic_cast<Widget*>(element);
        if (child == nullptr) {
            continue;
        }
        // A child whose current parameter was switched to another kind is left where it is.
        RelativeLayoutParameter* parameter = relativeParameterOf(child);
        if (parameter == nullptr) {
            continue;
        }
        // The mark is still set from the previous layout; without this reset doLayout would skip
        // the child.
        parameter->setPut(false);
        // Counts one pass for each collected child, so it has to rise together with the list.
        _unlayoutChildCount++;
        _widgetChildren.pushBack(child);
    }
}

Widget* RelativeLayoutManager::getRelativeWidget(Widget* widget) {
    const std::string& name = relativeParameterOf(widget)->getRelativeToWidgetName();
    if (name.empty()) {
        return nullptr;
    }
    // Only collected children are searched, so a sibling without a relative parameter is not
    // found. When names repeat, the first in the list wins.
    for (Widget* sibling : _widgetChildren) {
        RelativeLayoutParameter* parameter = relativeParameterOf(sibling);
        if (parameter != nullptr && parameter->getRelativeName() == name) {
            // Set only on a match. After a failed search it may still point to an earlier sibling,
            // so callers must test the returned widget first.
            _relativeWidgetLP = parameter;
            return sibling;
        }
    }
    return nullptr;
}

bool RelativeLayoutManager::calculateFinalPositionWithRelativeWidget(LayoutProtocol* layout) {
    const Vec2 anchor = _widget->getAnchorPoint();
    const Size size = _widget->getContentSize();
    const Size layoutSize = layout->getLayoutContentSize();
    const float w = size.width;
    const float h = size.height;
    const float W = layoutSize.width;
    const float H = layoutSize.height;
    // Reset for each child, since these values remain when the named sibling is missing or the
    // alignment matches no case.
    _finalPositionX = 0.0f;
    _finalPositionY = 0.0f;

    Widget* sibling = getRelativeWidget(_widget);
    const Align align = relativeParameterOf(_widget)->getAlign();
    // This range test relies on the enum keeping all sibling alignments together, with these two
    // as first and last.
    const bool placedAgainstSibling = align >= Align::LOCATION_ABOVE_LEFTALIGN && align <= Align::LOCATION_BELOW_RIGHTALIGN;
    if (placedAgainstSibling) {
        if (sibling == nullptr) {
            return true;  // at the origin, plus the margins
        }
        // The sibling's box is not final yet, so the child is left for a later pass.
        if (!_relativeWidgetLP->isPut()) {
            return false;
        }
    }
    float L = 0, R = 0, T = 0, B = 0, Sw = 0, Sh = 0;
    if (sibling != nullptr) {
        L = sibling->getLeftBoundary();
        R = sibling->getRightBoundary();
        T = sibling->getTopBoundary();
        B = sibling->getBottomBoundary();
        Sw = sibling->getContentSize().width;
        Sh = sibling->getContentSize().height;
    }
    float& x = _finalPositionX;
    float& y = _finalPositionY;
    // Each formula finds where the anchor point must go for the widget's box to touch the wanted
    // edge. With a layout 300 high, a widget 40 high and anchor y 0.5, the top rule gives 300 - 20
    // = 280, and the box reaches from 260 to 300.
    switch (align) {
        case Align::NONE:
        case Align::PARENT_TOP_LEFT:
            x = anchor.x * w;
            y = H - (1.0f - anchor.y) * h;
            break;
        case Align::PARENT_TOP_CENTER_HORIZONTAL:
            // Centring also allows for the anchor. In a layout 400 wide, a widget 100 wide with
            // anchor x 0 gets 200 - 50 = 150 and covers 150 to 250.
            x = W / 2.0f - (0.5f - anchor.x) * w;
            y = H - (1.0f - anchor.y) * h;
            break;
        case Align::PARENT_TOP_RIGHT:
            x = W - (1.0f - anchor.x) * w;
            y = H - (1.0f - anchor.y) * h;
            break;
        case Align::PARENT_LEFT_CENTER_VERTICAL:
            x = anchor.x * w;
            y = H / 2.0f - (0.5f - anchor.y) * h;
            break;
        case Align::CENTER_IN_PARENT:
            x = W / 2.0f - (0.5f - anchor.x) * w;
            y = H / 2.0f - (0.5f - anchor.y) * h;
            break;
        case Align::PARENT_RIGHT_CENTER_VERTICAL:
            x = W - (1.0f - anchor.x) * w;
            y = H / 2.0f - (0.5f - anchor.y) * h;
            break;
        case Align::PARENT_LEFT_BOTTOM:
            x = anchor.x * w;
            y = anchor.y * h;
            break;
        case Align::PARENT_BOTTOM_CENTER_HORIZONTAL:
            x = W / 2.0f - (0.5f - anchor.x) * w;
            y = anchor.y * h;
            break;
        case Align::PARENT_RIGHT_BOTTOM:
            x = W - (1.0f - anchor.x) * w;
            y = anchor.y * h;
            break;
        // From here on the box is set against the sibling's edges: above means its bottom lies on
        // T, below its top on B, left of its right side on L, and right of its left side on R.
        case Align::LOCATION_ABOVE_LEFTALIGN:
            x = L + anchor.x * w;
            y = T + anchor.y * h;
            break;
        case Align::LOCATION_ABOVE_CENTER:
            x = L + Sw / 2.0f + anchor.x * w - w / 2.0f;
            y = T + anchor.y * h;
            break;
        case Align::LOCATION_ABOVE_RIGHTALIGN:
            x = R - (1.0f - anchor.x) * w;
            y = T + anchor.y * h;
            break;
        case Align::LOCATION_LEFT_OF_TOPALIGN:
            x = L - (1.0f - anchor.x) * w;
            y = T - (1.0f - anchor.y) * h;
            break;
        case Align::LOCATION_LEFT_OF_CENTER:
            x = L - (1.0f - anchor.x) * w;
            y = B + Sh / 2.0f + anchor.y * h - h / 2.0f;
            break;
        case Align::LOCATION_LEFT_OF_BOTTOMALIGN:
            x = L - (1.0f - anchor.x) * w;
            y = B + anchor.y * h;
            break;
        case Align::LOCATION_RIGHT_OF_TOPALIGN:
            x = R + anchor.x * w;
            y = T - (1.0f - anchor.y) * h;
            break;
        case Align::LOCATION_RIGHT_OF_CENTER:
            x = R + anchor.x * w;
            // Lines up the two middles. With B 50, Sh 40, h 20 and anchor y 0 this gives 50 + 20 -
            // 10 = 60, so the widget covers 60 to 80 around the sibling's middle at 70.
            y = B + Sh / 2.0f + anchor.y * h - h / 2.0f;
            break;
        case Align::LOCATION_RIGHT_OF_BOTTOMALIGN:
            x = R + anchor.x * w;
            y = B + anchor.y * h;
            break;
        case Align::LOCATION_BELOW_LEFTALIGN:
            x = L + anchor.x * w;
            y = B - (1.0f - anchor.y) * h;
            break;
        case Align::LOCATION_BELOW_CENTER:
            x = L + Sw / 2.0f + anchor.x * w - w / 2.0f;
            y = B - (1.0f - anchor.y) * h;
            break;
        case Align::LOCATION_BELOW_RIGHTALIGN:
            x = R - (1.0f - anchor.x) * w;
            y = B - (1.0f - anchor.y) * h;
            break;
        default:
            break;
    }
    return true;
}

void RelativeLayoutManager::calculateFinalPositionWithRelativeAlign() {
    RelativeLayoutParameter* parameter = relativeParameterOf(_widget);
    const Margin& m = parameter->getMargin();
    float& x = _finalPositionX;
    float& y = _finalPositionY;
    // A margin pushes the widget away from the edge it is held to, so only the sides facing such
    // an edge count. A top left widget with left 10 and top 5 moves 10 right and 5 down, and its
    // right and bottom margins have no effect.
    switch (parameter->getAlign()) {
        case Align::NONE:
        case Align::PARENT_TOP_LEFT:
        case Align::LOCATION_RIGHT_OF_TOPALIGN:
        case Align::LOCATION_BELOW_LEFTALIGN:
            x += m.left;
            y -= m.top;
            break;
        case Align::PARENT_TOP_CENTER_HORIZONTAL:
        case Align::LOCATION_BELOW_CENTER:
            y -= m.top;
            break;
        case Align::PARENT_TOP_RIGHT:
        case Align::LOCATION_LEFT_OF_TOPALIGN:
        case Align::LOCATION_BELOW_RIGHTALIGN:
            x -= m.right;
            y -= m.top;
            break;
        case Align::PARENT_LEFT_CENTER_VERTICAL:
        case Align::LOCATION_RIGHT_OF_CENTER:
            x += m.left;
            break;
        case Align::PARENT_RIGHT_CENTER_VERTICAL:
        case Align::LOCATION_LEFT_OF_CENTER:
            x -= m.right;
            break;
        case Align::PARENT_LEFT_BOTTOM:
        case Align::LOCATION_ABOVE_LEFTALIGN:
        case Align::LOCATION_RIGHT_OF_BOTTOMALIGN:
            x += m.left;
            y += m.bottom;
            break;
        case Align::PARENT_BOTTOM_CENTER_HORIZONTAL:
        case Align::LOCATION_ABOVE_CENTER:
            y += m.bottom;
            break;
        case Align::PARENT_RIGHT_BOTTOM:
        case Align::LOCATION_ABOVE_RIGHTALIGN:
        case Align::LOCATION_LEFT_OF_BOTTOMALIGN:
            x -= m.right;
            y += m.bottom;
            break;
        // CENTER_IN_PARENT ends here: it is held to no edge, so it takes no margin.
        default:
            break;
    }
}

void RelativeLayoutManager::doLayout(LayoutProtocol* layout) {
    getAllWidgets(layout);
    // Runs as many passes as there are children, which is enough for the longest chain listed in
    // the worst order. A sibling earlier in the list is already put when its dependant is reached,
    // so both can be placed in one pass.
    while (_unlayoutChildCount > 0) {
        for (Widget* child : _widgetChildren) {
            _widget = child;
            RelativeLayoutParameter* parameter = relativeParameterOf(child);
            if (parameter == nullptr || parameter->isPut()) {
                continue;
            }
            if (!calculateFinalPositionWithRelativeWidget(layout)) {
                continue;
            }
            calculateFinalPositionWithRelativeAlign();
            child->setPosition(Vec2(_finalPositionX, _finalPositionY));
            parameter->setPut(true);
        }
        // Falls by one per pass whatever was placed, so the loop ends even if two children name
        // each other; those two keep their old positions.
        _unlayoutChildCount--;
    }
    // getAllWidgets appends to this list, so it has to be empty before the next layout.
    _widgetChildren.clear();
    _widget = nullptr;
    _relativeWidgetLP = nullptr;
}

}  // namespace kumo::ui
