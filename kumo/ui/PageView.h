#pragma once

#include "kumo/ui/Layout.h"

#include <functional>

namespace kumo::ui {

/// A clipping row of full-size pages the finger drags sideways; on release the view
/// settles on the next, previous or same page in 0.2 s and reports the turn. A sideways
/// move of more than 5 points takes the drag from a widget on a page.
class PageView : public Layout {
public:
    enum class EventType : std::int32_t { TURNING };
    enum class TouchDirection : std::int32_t { LEFT, RIGHT };
    using PageViewCallback = std::function<void(Ref*, EventType)>;

    static PageView* create();

    std::string getDescription() const override;

    /// Null or a page already here is ignored.
    void addPage(Layout* page);
    const Vector<Layout*>& getPages() const { return _pages; }
    /// Settles on the page; an index out of range is ignored.
    void scrollToPage(std::ptrdiff_t index);
    std::ptrdiff_t getCurPageIndex() const { return _curPageIdx; }
    /// Called when the view has settled on a page.
    void addEventListener(const PageViewCallback& callback) { _eventCallback = callback; }

    /// Pages are always placed side by side.
    void setLayoutType(Type /*type*/) override {}
    Type getLayoutType() const override { return Type::ABSOLUTE; }
    void doLayout() override;

    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;
    void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) override;

    bool init() override;
    void onEnter() override;
    void update(float dt) override;

protected:
    PageView();

    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void copyClonedWidgetChildren(Widget* model) override;

    /// Moves the pages, kept from leaving the view at the first and last page; false when
    /// a page edge stopped them.
    virtual bool scrollPages(float touchOffset);
    virtual void handleMoveLogic(Touch* touch);
    virtual void handleReleaseLogic(Touch* touch);

    void movePages(float offset);
    void updateAllPagesPosition();
    void updateAllPagesSize();
    void autoScroll(float dt);
    void pageTurningEvent();

    bool _isAutoScrolling = false;
    float _autoScrollDistance = 0.0f;
    float _autoScrollSpeed = 0.0f;
    int _autoScrollDirection = 0;
    std::ptrdiff_t _curPageIdx = 0;
    Vector<Layout*> _pages;
    TouchDirection _touchMoveDirection = TouchDirection::LEFT;
    Widget* _leftBoundaryChild = nullptr;
    Widget* _rightBoundaryChild = nullptr;
    float _leftBoundary = 0.0f;
    float _rightBoundary = 0.0f;
    float _childFocusCancelOffset = 5.0f;
    /// This touch's drag was taken from a widget on a page: it stays cancelled.
    bool _childTouchTaken = false;
    PageViewCallback _eventCallback;
};

}  // namespace kumo::ui
