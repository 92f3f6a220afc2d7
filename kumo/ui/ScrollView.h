#pragma once

#include "kumo/ui/Layout.h"

#include <functional>

namespace kumo::ui {

/// A clipping window onto a larger inner container that the finger drags vertically,
/// horizontally or both, with inertia after a flick and an optional elastic overscroll.
/// Children go into the inner container. A touch that starts on a child is passed up here,
/// and a move of more than 5 points hands the drag to the scroll view: the child's touch
/// then ends as CANCELED, even if the finger comes back.
class ScrollView : public Layout {
public:
    enum class Direction : std::int32_t { NONE, VERTICAL, HORIZONTAL, BOTH };
    enum class EventType : std::int32_t {
        SCROLL_TO_TOP,
        SCROLL_TO_BOTTOM,
        SCROLL_TO_LEFT,
        SCROLL_TO_RIGHT,
        SCROLLING,
        BOUNCE_TOP,
        BOUNCE_BOTTOM,
        BOUNCE_LEFT,
        BOUNCE_RIGHT,
    };
    using ScrollViewCallback = std::function<void(Ref*, EventType)>;

    static ScrollView* create();

    std::string getDescription() const override;

    // Children live in the inner container.

    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    Vector<Node*>& getChildren() override;
    const Vector<Node*>& getChildren() const override;
    std::ptrdiff_t getChildrenCount() const override;
    Node* getChildByTag(int tag) const override;
    Node* getChildByName(const std::string& name) const override;

    Layout* getInnerContainer() const { return _innerContainer; }
    /// Each side at least the view's; the top-left corner of the content stays in place.
    void setInnerContainerSize(const Size& size);
    const Size& getInnerContainerSize() const;
    virtual void setDirection(Direction direction) { _direction = direction; }
    Direction getDirection() const { return _direction; }
    void addEventListener(const ScrollViewCallback& callback) { _eventCallback = callback; }
    void setBounceEnabled(bool enabled) { _bounceEnabled = enabled; }
    bool isBounceEnabled() const { return _bounceEnabled; }
    void setInertiaScrollEnabled(bool enabled) { _inertiaScrollEnabled = enabled; }
    bool isInertiaScrollEnabled() const { return _inertiaScrollEnabled; }

    /// Puts the inner container at the point at once, kept from leaving the view at the
    /// bottom and right; sends no events.
    void jumpToDestination(const Vec2& destination);
    void jumpToTop();

    /// Moves the content; false when a scroll limit was reached.
    virtual bool scrollChildren(float touchOffsetX, float touchOffsetY);

    void setLayoutType(Type type) override;
    Type getLayoutType() const override;
    /// The inner container lays out its own children.
    void doLayout() override;

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;
    void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) override;
    Widget* findNextFocusedWidget(FocusDirection direction, Widget* current) override;

    bool init() override;
    void onEnter() override;
    void update(float dt) override;

protected:
    ScrollView();

    void onSizeChanged() override;
    void initRenderer() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void copyClonedWidgetChildren(Widget* model) override;

    virtual void endRecordSlidAction();
    virtual void handlePressLogic(Touch* touch);
    virtual void handleMoveLogic(Touch* touch);
    virtual void handleReleaseLogic(Touch* touch);

    void autoScrollChildren(float dt);
    /// Cuts a constant-speed step at the destination; false when it was cut.
    bool checkCustomScrollDestination(float* touchOffsetX, float* touchOffsetY);
    bool scrollChildrenVertical(float touchOffsetY);
    bool scrollChildrenHorizontal(float touchOffsetX);
    bool scrollChildrenBoth(float touchOffsetX, float touchOffsetY);
    void moveChildren(float offsetX, float offsetY);
    bool checkNeedBounce();
    void checkBounceBoundary();
    void bounceChildren(float dt);
    bool bounceScrollChildren(float touchOffsetX, float touchOffsetY);
    void stopAutoScrollChildren();
    void stopBounceChildren();

    void scrollToTopEvent() { sendEvent(EventType::SCROLL_TO_TOP); }
    void scrollToBottomEvent() { sendEvent(EventType::SCROLL_TO_BOTTOM); }
    void scrollToLeftEvent() { sendEvent(EventType::SCROLL_TO_LEFT); }
    void scrollToRightEvent() { sendEvent(EventType::SCROLL_TO_RIGHT); }
    void scrollingEvent() { sendEvent(EventType::SCROLLING); }
    void bounceTopEvent() { sendEvent(EventType::BOUNCE_TOP); }
    void bounceBottomEvent() { sendEvent(EventType::BOUNCE_BOTTOM); }
    void bounceLeftEvent() { sendEvent(EventType::BOUNCE_LEFT); }
    void bounceRightEvent() { sendEvent(EventType::BOUNCE_RIGHT); }
    void sendEvent(EventType type);

    Layout* _innerContainer = nullptr;
    Direction _direction = Direction::VERTICAL;
    Vec2 _autoScrollDir;
    float _topBoundary = 0.0f;
    float _bottomBoundary = 0.0f;
    float _leftBoundary = 0.0f;
    float _rightBoundary = 0.0f;
    float _bounceTopBoundary = 0.0f;
    float _bounceBottomBoundary = 0.0f;
    float _bounceLeftBoundary = 0.0f;
    float _bounceRightBoundary = 0.0f;
    bool _autoScroll = false;
    float _autoScrollAddUpTime = 0.0f;
    float _autoScrollOriginalSpeed = 0.0f;
    float _autoScrollAcceleration = -1000.0f;
    bool _isAutoScrollSpeedAttenuated = false;
    bool _needCheckAutoScrollDestination = false;
    Vec2 _autoScrollDestination;
    bool _bePressed = false;
    float _slidTime = 0.0f;
    Vec2 _moveChildPoint;
    float _childFocusCancelOffset = 5.0f;
    bool _leftBounceNeeded = false;
    bool _topBounceNeeded = false;
    bool _rightBounceNeeded = false;
    bool _bottomBounceNeeded = false;
    bool _bounceEnabled = false;
    bool _bouncing = false;
    Vec2 _bounceDir;
    float _bounceOriginalSpeed = 0.0f;
    bool _inertiaScrollEnabled = true;
    /// This touch's drag was taken from a child: the child stays cancelled.
    bool _childTouchTaken = false;
    ScrollViewCallback _eventCallback;
};

}  // namespace kumo::ui
