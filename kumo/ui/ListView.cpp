/*
 * Keeps _items as an ordered record of the widgets in the inner container and lays them out in one
 * line. Changes to gravity, gap or size, and pushed items, only set _refreshViewDirty; doLayout
 * later runs refreshView, which renumbers the items, rewrites their linear parameters and resizes
 * the inner container. Touches passed up from children are traced back to an item, whose index is
 * stored before the listener is called.
 */
#include "kumo/ui/ListView.h"

#include "kumo/ui/KeepAlive.h"
#include "kumo/ui/LinearLayoutParameter.h"

#include <new>
#include <optional>

namespace kumo::ui {

using LinearGravity = LinearLayoutParameter::LinearGravity;

ListView* ListView::create() {
    auto* list = new (std::nothrow) ListView();
    if (list != nullptr && list->init()) {
        list->autorelease();
        return list;
    }
    // Serves both failures: deleting null does nothing, and a list whose init failed has not been
    // autoreleased yet.
    delete list;
    return nullptr;
}

ListView::~ListView() {
    if (_model != nullptr) {
        _model->release();
    }
}

bool ListView::init() {
    if (!ScrollView::init()) {
        return false;
    }
    setLayoutType(Type::VERTICAL);
    return true;
}

std::string ListView::getDescription() const { return "ListView"; }

// Items

void ListView::addChild(Node* child) {
    // Null goes straight to the base, since reading its z-order and name below would dereference
    // it.
    if (child == nullptr) {
        ScrollView::addChild(child);
        return;
    }
    // The name overload records the item; recording it here as well would list it twice.
    addChild(child, child->getLocalZOrder(), child->getName());
}

void ListView::addChild(Node* child, int localZOrder) {
    if (child == nullptr) {
        ScrollView::addChild(child);
        return;
    }
    addChild(child, localZOrder, child->getName());
}

void ListView::addChild(Node* child, int localZOrder, int tag) {
    ScrollView::addChild(child, localZOrder, tag);
    // Only a widget that really ended up in the inner container becomes an item, so other nodes
    // and refused additions stay out of _items.
    if (auto* widget = dynamic_cast<Widget*>(child); widget != nullptr && widget->getParent() == _innerContainer) {
        _items.pushBack(widget);
    }
}

void ListView::addChild(Node* child, int localZOrder, const std::string& name) {
    ScrollView::addChild(child, localZOrder, name);
    if (auto* widget = dynamic_cast<Widget*>(child); widget != nullptr && widget->getParent() == _innerContainer) {
        _items.pushBack(widget);
    }
}

void ListView::removeChild(Node* child, bool cleanup) {
    if (auto* widget = dynamic_cast<Widget*>(child)) {
        // Done before the base call, which may release the child and leave the pointer unusable.
        _items.eraseObject(widget);
    }
    ScrollView::removeChild(child, cleanup);
}

void ListView::removeAllChildren() { removeAllChildrenWithCleanup(true); }

void ListView::removeAllChildrenWithCleanup(bool cleanup) {
    ScrollView::removeAllChildrenWithCleanup(cleanup);
    _items.clear();
}

void ListView::pushBackCustomItem(Widget* item) {
    if (item == nullptr) {
        addChild(item);  // refused with the node's log line
        return;
    }
    // The item is not in _items yet, so even the first one gets the gap here. The refresh
    // requested below sets its margin back to zero.
    remedyLayoutParameter(item);
    addChild(item);
    _refreshViewDirty = true;
}

void ListView::setItemModel(Widget* model) {
    if (model == nullptr) {
        return;
    }
    // Retained before the old model is released, so setting the same model again cannot destroy
    // it.
    model->retain();
    if (_model != nullptr) {
        _model->release();
    }
    _model = model;
}

void ListView::setGravity(Gravity gravity) {
    if (gravity == _gravity) {
        return;
    }
    _gravity = gravity;
    _refreshViewDirty = true;
}

void ListView::setItemsMargin(float margin) {
    if (margin == _itemsMargin) {
        return;
    }
    _itemsMargin = margin;
    _refreshViewDirty = true;
}

void ListView::setDirection(Direction direction) {
    switch (direction) {
        case Direction::VERTICAL:
            setLayoutType(Type::VERTICAL);
            break;
        case Direction::HORIZONTAL:
            setLayoutType(Type::HORIZONTAL);
            break;
        default:
            // Leaves before either value changes, which keeps layout type and scroll direction
            // matched.
            return;
    }
    ScrollView::setDirection(direction);
}

void ListView::remedyLayoutParameter(Widget* item) {
    if (item == nullptr) {
        return;
    }
    // Stays empty when the gravity belongs to the other axis, such as the initial CENTER_VERTICAL
    // in a vertical list. An existing parameter then keeps its gravity, and a new one gets NONE.
    std::optional<LinearGravity> gravity;
    Margin margin;
    const bool first = !_items.empty() && _items.at(0) == item;
    switch (_direction) {
        case Direction::VERTICAL:
            switch (_gravity) {
                case Gravity::LEFT: gravity = LinearGravity::LEFT; break;
                case Gravity::RIGHT: gravity = LinearGravity::RIGHT; break;
                case Gravity::CENTER_HORIZONTAL: gravity = LinearGravity::CENTER_HORIZONTAL; break;
                default: break;
            }
            // The gap is a leading margin on all items but the first. With a gap of 8, three items
            // get 0, 8 and 8, the 16 that updateInnerContainerSize counts. A margin set on the
            // item by hand is overwritten.
            margin = first ? Margin::ZERO : Margin(0.0f, _itemsMargin, 0.0f, 0.0f);
            break;
        case Direction::HORIZONTAL:
            switch (_gravity) {
                case Gravity::TOP: gravity = LinearGravity::TOP; break;
                case Gravity::BOTTOM: gravity = LinearGravity::BOTTOM; break;
                case Gravity::CENTER_VERTICAL: gravity = LinearGravity::CENTER_VERTICAL; break;
                default: break;
            }
            margin = first ? Margin::ZERO : Margin(_itemsMargin, 0.0f, 0.0f, 0.0f);
            break;
        default:
            return;
    }
    auto* parameter = dynamic_cast<LinearLayoutParameter*>(item->getLayoutParameter());
    if (parameter != nullptr) {
        // The setters ignore equal values, so refreshing an unchanged item asks for no new layout.
        parameter->setMargin(margin);
        if (gravity) {
            parameter->setGravity(*gravity);
        }
    } else {
        parameter = LinearLayoutParameter::create();
        // Filled in before it is attached: without owners, these setters notify nobody.
        parameter->setGravity(gravity.value_or(LinearGravity::NONE));
        parameter->setMargin(margin);
        item->setLayoutParameter(parameter);
    }
}

void ListView::refreshView() {
    std::ptrdiff_t index = 0;
    for (Widget* item : _items) {
        // The z-order becomes the list index, replacing whatever was given to addChild.
        item->setLocalZOrder(static_cast<int>(index++));
        remedyLayoutParameter(item);
    }
    updateInnerContainerSize();
}

void ListView::updateInnerContainerSize() {
    const auto count = _items.size();
    // There is one gap fewer than items, and none in an empty list. Three items 30 high with a gap
    // of 8 need 16 + 90 = 106.
    float length = count > 0 ? static_cast<float>(count - 1) * _itemsMargin : 0.0f;
    switch (_direction) {
        case Direction::VERTICAL:
            for (Widget* item : _items) {
                length += item->getContentSize().height;
            }
            setInnerContainerSize(Size(_contentSize.width, length));
            break;
        case Direction::HORIZONTAL:
            for (Widget* item : _items) {
                length += item->getContentSize().width;
            }
            setInnerContainerSize(Size(length, _contentSize.height));
            break;
        default:
            break;
    }
}

void ListView::doLayout() {
    Layout::doLayout();
    if (_refreshViewDirty) {
        refreshView();
        // Cleared after the refresh, so a request raised while it runs does not cause another one.
        _refreshViewDirty = false;
    }
}

void ListView::onSizeChanged() {
    ScrollView::onSizeChanged();
    // The inner container takes its size across the line from the view, so a resize makes it
    // stale.
    _refreshViewDirty = true;
}

// Selection

void ListView::interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) {
    // The listener may drop the last other reference to the list, which is still used after the
    // base call.
    const KeepAlive keepAlive(this);
    ScrollView::interceptTouchEvent(event, sender, touch);
    if (event == TouchEventType::MOVED) {
        return;
    }
    // Climbs from the touched widget to the direct child of the inner container, so touching a
    // button inside an item selects that item. If no such ancestor exists, the index keeps its old
    // value.
    for (Widget* widget = sender; widget != nullptr; widget = widget->getWidgetParent()) {
        if (widget->getParent() == _innerContainer) {
            _curSelectedIndex = _items.getIndex(widget);
            break;
        }
    }
    // The index is updated even when the sender is not highlighted; only the event is held back.
    if (sender->isHighlighted()) {
        selectedItemEvent(event);
    }
}

void ListView::selectedItemEvent(TouchEventType event) {
    if (_eventCallback) {
        // Calls a copy, because the listener may replace _eventCallback and would otherwise
        // destroy the function being run.
        const ListViewCallback callback = _eventCallback;
        callback(this, event == TouchEventType::BEGAN ? EventType::ON_SELECTED_ITEM_START
                                                      : EventType::ON_SELECTED_ITEM_END);
    }
}

// Clone

Widget* ListView::createCloneInstance() { return ListView::create(); }

void ListView::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<ListView*>(widget);
    if (model == nullptr) {
        return;
    }
    ScrollView::copySpecialProperties(widget);
    // The template is shared, not cloned: both lists retain the same widget. A source without one
    // leaves this list's template as it is.
    setItemModel(model->_model);
    setItemsMargin(model->_itemsMargin);
    setGravity(model->_gravity);
    _eventCallback = model->_eventCallback;
}

void ListView::copyClonedWidgetChildren(Widget* widget) {
    auto* model = dynamic_cast<ListView*>(widget);
    if (model == nullptr) {
        return;
    }
    for (Widget* item : model->_items) {
        // Going through pushBackCustomItem records each clone in _items, in the source's order,
        // with a parameter fitted to this list.
        pushBackCustomItem(item->clone());
    }
}

}  // namespace kumo::ui
