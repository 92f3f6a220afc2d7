// Directional focus inside layouts: rows move with LEFT and RIGHT, columns with UP and DOWN;
// focus may loop inside a layout, pass into its nearest child and climb out at the end.

#include "kumo/ui/Layout.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace kumo::ui {

namespace {

// Decides which widget takes focus next for a given direction. findNextFocusedWidget is the entry:
// a layout that is focused or marked by _isFocusPassing hands focus to a child or to its enclosing
// layout, otherwise the search steps from the current child along the layout's axis.
// nextFocusedWidget and previousFocusedWidget do the stepping and may climb out at an end, while
// takeFocus and passFocusToChildWidget lead into nested layouts. _isFocusPassing has to be raised
// on a layout just before it is called to receive focus; that call lowers it again.
bool isLayout(const Widget* widget) { return dynamic_cast<const Layout*>(widget) != nullptr; }

float distanceBetween(const Vec2& a, const Vec2& b) { return Vec2(a.x - b.x, a.y - b.y).length(); }

}  // namespace

Widget* Layout::findNextFocusedWidget(FocusDirection direction, Widget* current) {
    if (_isFocusPassing || isFocused()) {
        auto* parent = dynamic_cast<Layout*>(_parent);
        _isFocusPassing = false;
        if (_passFocusToChild) {
            Widget* next = passFocusToChildWidget(direction, current);
            // A layout as the result means that no plain widget was reached below, so the
            // enclosing layout goes on with this one as the current widget. Without an enclosing
            // layout the result is returned as it is.
            if (isLayout(next) && parent != nullptr) {
                parent->_isFocusPassing = true;
                return parent->findNextFocusedWidget(direction, this);
            }
            return next;
        }
        // Focus is kept out of the children here, so it moves on to the enclosing layout, or rests
        // on this one when there is none.
        if (parent == nullptr) {
            return this;
        }
        parent->_isFocusPassing = true;
        return parent->findNextFocusedWidget(direction, this);
    }
    if (current == nullptr) {
        return nullptr;
    }
    // A plain widget without focus is no starting point and comes back unchanged.
    if (!current->isFocused() && !isLayout(current)) {
        return current;
    }
    // Only directions along the axis step through the children. ABSOLUTE and RELATIVE give the
    // children no order to follow, so current is kept.
    if (_layoutType == Type::VERTICAL) {
        if (direction == FocusDirection::DOWN) {
            return nextFocusedWidget(direction, current);
        }
        if (direction == FocusDirection::UP) {
            return previousFocusedWidget(direction, current);
        }
    } else if (_layoutType == Type::HORIZONTAL) {
        if (direction == FocusDirection::RIGHT) {
            return nextFocusedWidget(direction, current);
        }
        if (direction == FocusDirection::LEFT) {
            return previousFocusedWidget(direction, current);
        }
    } else {
        return current;
    }
    // Across the layout's axis: the enclosing layouts decide.
    if (!isLastInContainer(this, direction) || ancestorLoopsFocus(current, direction)) {
        // RIGHT inside a column leads here when the column sits in a row and is not its last
        // child. The base class version is called with this layout as the start, so the column is
        // left as a whole.
        return Widget::findNextFocusedWidget(direction, this);
    }
    return current;
}

// The next widget must not be null. For a layout no event is sent here: passFocusToChildWidget
// sends it once a plain widget is picked. The flag goes up first, because it makes
// findNextFocusedWidget hand focus on instead of stepping.
Widget* Layout::takeFocus(FocusDirection direction, Widget* current, Widget* next) {
    if (auto* layout = dynamic_cast<Layout*>(next)) {
        layout->_isFocusPassing = true;
        return layout->findNextFocusedWidget(direction, layout);
    }
    dispatchFocusEvent(current, next);
    return next;
}

Widget* Layout::nextFocusedWidget(FocusDirection direction, Widget* current) {
    // While disabled widgets are skipped, current moves along; from keeps the widget where the
    // walk began, for the focus event.
    Widget* const from = current;
    const int count = static_cast<int>(_children.size());
    // Focus-disabled widgets are stepped over; one full cycle without a widget that takes
    // focus ends the walk.
    for (int step = 0; step <= count; ++step) {
        const int candidate = static_cast<int>(_children.getIndex(current)) + 1;
        Widget* next = nullptr;
        if (candidate < count) {
            next = childWidgetFromIndex(candidate);
            // Null means that there is no Widget child at all, since childWidgetFromIndex wraps
            // around.
            if (next == nullptr) {
                return current;
            }
        } else if (!_loopFocus) {
            // Past the last child without looping, the search climbs if the enclosing layouts have
            // something further on in this direction or one of them loops.
            if (!isLastInContainer(current, direction) || ancestorLoopsFocus(this, direction)) {
                return Widget::findNextFocusedWidget(direction, this);
            }
            // The walk may stand on a disabled widget by now, so the widget that has focus is
            // returned in its place.
            return isLayout(current) ? current : s_focusedWidget;
        } else {
            // Ensures that the lookup below finds a Widget, so next is not null. With three
            // children and the last one current, candidate 3 equals count and the walk restarts at
            // index 0.
            if (!hasFocusableChild()) {
                return isLayout(current) ? current : s_focusedWidget;
            }
            next = childWidgetFromIndex(0);
        }
        if (next->isFocusEnabled()) {
            return takeFocus(direction, from, next);
        }
        current = next;
    }
    return isLayout(current) ? current : s_focusedWidget;
}

// Mirrors nextFocusedWidget: it steps to the index below, and a looping layout goes on from count
// - 1 after index 0. Skipping, climbing and giving up follow the same rules.
Widget* Layout::previousFocusedWidget(FocusDirection direction, Widget* current) {
    Widget* const from = current;
    const int count = static_cast<int>(_children.size());
    for (int step = 0; step <= count; ++step) {
        const int candidate = static_cast<int>(_children.getIndex(current)) - 1;
        Widget* next = nullptr;
        if (candidate >= 0) {
            next = childWidgetFromIndex(candidate);
            if (next == nullptr) {
                return current;
            }
        } else if (!_loopFocus) {
            if (!isLastInContainer(current, direction) || ancestorLoopsFocus(this, direction)) {
                return Widget::findNextFocusedWidget(direction, this);
            }
            return isLayout(current) ? current : s_focusedWidget;
        } else {
            if (!hasFocusableChild()) {
                return isLayout(current) ? current : s_focusedWidget;
            }
            next = childWidgetFromIndex(count - 1);
        }
        if (next->isFocusEnabled()) {
            return takeFocus(direction, from, next);
        }
        current = next;
    }
    return isLayout(current) ? current : s_focusedWidget;
}

// Searches in a circle: with 4 children and start 2 it looks at 2, 3, 0, 1. A negative start acts
// as 0, and one past the end searches from the beginning. Disabled widgets are returned too, so a
// caller that needs an enabled one must test for it.
Widget* Layout::childWidgetFromIndex(int start) const {
    const int count = static_cast<int>(_children.size());
    for (int i = std::max(start, 0); i < count; ++i) {
        if (auto* widget = dynamic_cast<Widget*>(_children.at(i))) {
            return widget;
        }
    }
    for (int i = 0; i < start && i < count; ++i) {
        if (auto* widget = dynamic_cast<Widget*>(_children.at(i))) {
            return widget;
        }
    }
    return nullptr;
}

// True when no enclosing layout has anything further in this direction; a layout whose axis the
// direction crosses adds no condition of its own. DOWN on the last item of a column that is the
// first of two children in an outer column gives false, because the outer one goes on.
bool Layout::isLastInContainer(Widget* widget, FocusDirection direction) const {
    auto* parent = dynamic_cast<Layout*>(widget->getParent());
    if (parent == nullptr) {
        return true;
    }
    const auto index = parent->getChildren().getIndex(widget);
    const auto last = parent->getChildren().size() - 1;
    switch (parent->getLayoutType()) {
        case Type::HORIZONTAL:
            switch (direction) {
                case FocusDirection::LEFT:
                    return index == 0 && isLastInContainer(parent, direction);
                case FocusDirection::RIGHT:
                    return index == last && isLastInContainer(parent, direction);
                default:
                    return isLastInContainer(parent, direction);
            }
        case Type::VERTICAL:
            switch (direction) {
                case FocusDirection::UP:
                    return index == 0 && isLastInContainer(parent, direction);
                case FocusDirection::DOWN:
                    return index == last && isLastInContainer(parent, direction);
                default:
                    return isLastInContainer(parent, direction);
            }
        default:
            // Child order says nothing about direction under ABSOLUTE or RELATIVE, so no child
            // there counts as the last.
            return false;
    }
}

// Starts above widget, whose own looping does not count. A looping row answers to LEFT and RIGHT,
// a looping column to UP and DOWN; one of the other axis is passed over and the climb goes on. A
// looping ABSOLUTE or RELATIVE ancestor ends it with false.
bool Layout::ancestorLoopsFocus(Widget* widget, FocusDirection direction) const {
    if (widget == nullptr) {
        return false;
    }
    const bool horizontal = direction == FocusDirection::LEFT || direction == FocusDirection::RIGHT;
    for (auto* parent = dynamic_cast<Layout*>(widget->getParent()); parent != nullptr;
         parent = dynamic_cast<Layout*>(parent->getParent())) {
        if (!parent->isLoopFocus()) {
            continue;
        }
        switch (parent->getLayoutType()) {
            case Type::HORIZONTAL:
                if (horizontal) {
                    return true;
                }
                break;
            case Type::VERTICAL:
                if (!horizontal) {
                    return true;
                }
                break;
            default:
                return false;
        }
    }
    return false;
}

Widget* Layout::passFocusToChildWidget(FocusDirection direction, Widget* current) {
    if (!hasFocusableChild()) {
        // Returning the layout itself tells findNextFocusedWidget that focus could not go in.
        return this;
    }
    // Distances are measured from the widget that has focus, which need not be current. The search
    // is chosen before the index is asked for, since choosing it is what fills onPassFocusToChild;
    // with nothing stored, index 0 is used.
    Widget* base = s_focusedWidget;
    choosePassFocusSearch(direction, base);
    const int index = onPassFocusToChild ? onPassFocusToChild(direction, base) : 0;
    Widget* next = childWidgetFromIndex(index);
    if (auto* layout = dynamic_cast<Layout*>(next)) {
        layout->_isFocusPassing = true;
        return layout->findNextFocusedWidget(direction, layout);
    }
    dispatchFocusEvent(current, next);
    return next;
}

// Compares the focused widget with the first plain widget inside to see from which side focus
// arrives. LEFT from x 300 to x 100 is a direct approach, so the nearest child is searched for;
// LEFT from x 50 to x 200 comes round the end, so the farthest is. Equal positions count as
// nearest for RIGHT and as farthest for the other directions.
void Layout::choosePassFocusSearch(FocusDirection direction, Widget* base) {
    if (base == nullptr) {
        return;
    }
    Widget* first = firstNonLayoutWidget();
    if (first == nullptr) {
        return;  // nothing to measure against: the search stays as it was
    }
    const Vec2 b = worldCenterOf(base);
    const Vec2 f = worldCenterOf(first);
    bool nearest = true;
    switch (direction) {
        case FocusDirection::LEFT:
            nearest = b.x > f.x;
            break;
        case FocusDirection::RIGHT:
            nearest = !(b.x > f.x);
            break;
        case FocusDirection::UP:
            nearest = b.y < f.y;
            break;
        case FocusDirection::DOWN:
            nearest = b.y > f.y;
            break;
    }
    if (nearest) {
        onPassFocusToChild = [this](FocusDirection d, Widget* w) { return findNearestChildIndex(d, w); };
    } else {
        onPassFocusToChild = [this](FocusDirection d, Widget* w) { return findFarthestChildIndex(d, w); };
    }
}

// Goes depth-first and passes over nested layouts that hold no plain widget. The result serves as
// a position to compare with, whether or not it can take focus.
Widget* Layout::firstNonLayoutWidget() const {
    for (Node* child : _children) {
        if (auto* layout = dynamic_cast<Layout*>(child)) {
            if (Widget* found = layout->firstNonLayoutWidget()) {
                return found;
            }
        } else if (auto* widget = dynamic_cast<Widget*>(child)) {
            return widget;
        }
    }
    return nullptr;
}

// Looks at direct children only; a nested layout counts by its own focus flag, whatever it
// contains.
bool Layout::hasFocusableChild() const {
    for (Node* child : _children) {
        if (auto* widget = dynamic_cast<Widget*>(child); widget != nullptr && widget->isFocusEnabled()) {
            return true;
        }
    }
    return false;
}

// The index counts plain nodes too, because childWidgetFromIndex takes a position in _children. 0
// also stands for none found.
int Layout::findFirstFocusableChildIndex() const {
    int index = 0;
    for (Node* child : _children) {
        if (auto* widget = dynamic_cast<Widget*>(child); widget != nullptr && widget->isFocusEnabled()) {
            return index;
        }
        ++index;
    }
    return 0;
}

int Layout::findNearestChildIndex(FocusDirection direction, Widget* base) const {
    // There is no distance to measure from nothing or from the layout itself, so the first child
    // that can take focus is used.
    if (base == nullptr || base == this) {
        return findFirstFocusableChildIndex();
    }
    if (static_cast<int>(direction) < 0 || static_cast<int>(direction) > 3) {
        return 0;
    }
    const Vec2 p = worldCenterOf(base);
    int best = 0;
    float bestDistance = FLT_MAX;
    int index = 0;
    for (Node* child : _children) {
        auto* widget = dynamic_cast<Widget*>(child);
        if (widget != nullptr && widget->isFocusEnabled()) {
            const auto* layout = dynamic_cast<Layout*>(widget);
            const float distance = layout != nullptr ? layout->nearestDistanceTo(base) : distanceBetween(worldCenterOf(widget), p);
            // The strict test keeps the earlier child on a tie. A nested layout with nothing to
            // focus reports FLT_MAX and so cannot win; when no child wins, the index stays 0.
            if (distance < bestDistance) {
                bestDistance = distance;
                best = index;
            }
        }
        ++index;
    }
    return best;
}

// Walks like findNearestChildIndex with the test reversed. The start value -FLT_MAX is also what a
// nested layout with nothing to focus reports, so such a layout is not chosen.
int Layout::findFarthestChildIndex(FocusDirection direction, Widget* base) const {
    if (base == nullptr || base == this) {
        return findFirstFocusableChildIndex();
    }
    if (static_cast<int>(direction) < 0 || static_cast<int>(direction) > 3) {
        return 0;
    }
    const Vec2 p = worldCenterOf(base);
    int best = 0;
    float bestDistance = -FLT_MAX;
    int index = 0;
    for (Node* child : _children) {
        auto* widget = dynamic_cast<Widget*>(child);
        if (widget != nullptr && widget->isFocusEnabled()) {
            const auto* layout = dynamic_cast<Layout*>(widget);
            const float distance = layout != nullptr ? layout->farthestDistanceTo(base) : distanceBetween(worldCenterOf(widget), p);
            if (distance > bestDistance) {
                bestDistance = distance;
                best = index;
            }
        }
        ++index;
    }
    return best;
}

// Nested layouts are entered even when their own focus flag is off; only plain widgets must be
// enabled to count.
float Layout::nearestDistanceTo(Widget* base) const {
    const Vec2 p = worldCenterOf(base);
    float result = FLT_MAX;
    for (Node* child : _children) {
        float candidate = 0.0f;
        if (const auto* layout = dynamic_cast<Layout*>(child)) {
            candidate = layout->nearestDistanceTo(base);
        } else if (auto* widget = dynamic_cast<Widget*>(child); widget != nullptr && widget->isFocusEnabled()) {
            candidate = distanceBetween(worldCenterOf(widget), p);
        } else {
            continue;
        }
        // Fractions are dropped, so 12.7 counts as 12.
        result = std::min(result, std::trunc(candidate));
    }
    return result;
}

float Layout::farthestDistanceTo(Widget* base) const {
    const Vec2 p = worldCenterOf(base);
    float result = -FLT_MAX;
    for (Node* child : _children) {
        float candidate = 0.0f;
        if (const auto* layout = dynamic_cast<Layout*>(child)) {
            candidate = layout->farthestDistanceTo(base);
        } else if (auto* widget = dynamic_cast<Widget*>(child); widget != nullptr && widget->isFocusEnabled()) {
            candidate = distanceBetween(worldCenterOf(widget), p);
        } else {
            continue;
        }
        result = std::max(result, std::trunc(candidate));
    }
    return result;
}

// The widget must not be null. A layout's centre comes from the accumulated size of its children,
// not from its content size. A plain 80 x 40 widget gives the local point (40, 20), which is then
// converted.
Vec2 Layout::worldCenterOf(Widget* widget) {
    const auto* layout = dynamic_cast<Layout*>(widget);
    const Size size = layout != nullptr ? layout->accumulatedLayoutSize() : widget->getContentSize();
    return widget->convertToWorldSpace(Vec2(size.width / 2.0f, size.height / 2.0f));
}

// Adds up both dimensions and then reduces the one across the axis to a mean. A column of three
// 100 x 20 widgets without margins sums to 300 x 60; taking 2 * (300 / 3) off the width leaves 100
// x 60. ABSOLUTE and RELATIVE keep both sums. Nested layouts add to the sums but not to count.
Size Layout::accumulatedLayoutSize() const {
    Size size;
    int count = 0;
    for (Node* child : _children) {
        if (const auto* layout = dynamic_cast<Layout*>(child)) {
            const Size inner = layout->accumulatedLayoutSize();
            size.width += inner.width;
            size.height += inner.height;
        } else if (auto* widget = dynamic_cast<Widget*>(child)) {
            ++count;
            const LayoutParameter* parameter = widget->getLayoutParameter();
            const Margin margin = parameter != nullptr ? parameter->getMargin() : Margin::ZERO;
            const Size& content = widget->getContentSize();
            // Half of the two margins together is added: width 100 with 10 on either side counts
            // as 110.
            size.width += content.width + (margin.left + margin.right) * 0.5f;
            size.height += content.height + (margin.top + margin.bottom) * 0.5f;
        }
    }
    // Without plain widgets there is nothing to average over.
    if (count > 0) {
        if (_layoutType == Type::VERTICAL) {
            size.width -= static_cast<float>(count - 1) * (size.width / static_cast<float>(count));
        } else if (_layoutType == Type::HORIZONTAL) {
            size.height -= static_cast<float>(count - 1) * (size.height / static_cast<float>(count));
        }
    }
    return size;
}

}  // namespace kumo::ui
