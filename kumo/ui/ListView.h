#pragma once

#include "kumo/ui/ScrollView.h"

#include <functional>

namespace kumo::ui {

/// A scroll view whose Widget children are items in one line, top to bottom or left to
/// right, a fixed gap apart, aligned across the line by the gravity. The inner container is
/// exactly as long as the items need (at least the view), refreshed at the next visit.
class ListView : public ScrollView {
public:
    enum class Gravity : std::int32_t { LEFT, RIGHT, CENTER_HORIZONTAL, TOP, BOTTOM, CENTER_VERTICAL };
    enum class EventType : std::int32_t { ON_SELECTED_ITEM_START, ON_SELECTED_ITEM_END };
    using ListViewCallback = std::function<void(Ref*, EventType)>;

    static ListView* create();

    std::string getDescription() const override;

    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    void pushBackCustomItem(Widget* item);
    /// A template item kept with the list; null is ignored.
    void setItemModel(Widget* model);
    Widget* getItemModel() const { return _model; }
    const Vector<Widget*>& getItems() const { return _items; }
    void setGravity(Gravity gravity);
    Gravity getGravity() const { return _gravity; }
    void setItemsMargin(float margin);
    float getItemsMargin() const { return _itemsMargin; }
    /// VERTICAL or HORIZONTAL; NONE and BOTH are ignored.
    void setDirection(Direction direction) override;
    /// Numbers the items, fixes their parameters and sizes the inner container.
    void refreshView();
    std::ptrdiff_t getCurSelectedIndex() const { return _curSelectedIndex; }
    /// Called when a touch starts and ends on an item.
    void addEventListener(const ListViewCallback& callback) { _eventCallback = callback; }
    using ScrollView::addEventListener;

    void doLayout() override;
    void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) override;
    bool init() override;

protected:
    ListView() = default;
    ~ListView() override;

    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void copyClonedWidgetChildren(Widget* model) override;

    /// Gives the item the gravity and the gap of its place in the list.
    void remedyLayoutParameter(Widget* item);
    void updateInnerContainerSize();
    void selectedItemEvent(TouchEventType event);

    Widget* _model = nullptr;
    Vector<Widget*> _items;
    Gravity _gravity = Gravity::CENTER_VERTICAL;
    float _itemsMargin = 0.0f;
    std::ptrdiff_t _curSelectedIndex = 0;
    bool _refreshViewDirty = true;
    ListViewCallback _eventCallback;
};

}  // namespace kumo::ui
