#pragma once

#include "kumo/scene/nodes/ProtectedNode.h"
#include "kumo/ui/LayoutParameter.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace kumo {
class EventListenerTouchOneByOne;
class Event;
class Touch;
}  // namespace kumo

namespace kumo::ui {

/// The base of every UI control and container: a node with protected children (its
/// renderers) that takes touches through its own listener, shows a pressed look while the
/// finger is on it, reports each touch phase to one callback, sizes and places itself
/// absolutely or in percent of its parent, carries layout parameters for the layouts and
/// takes part in directional focus.
///
/// Subclasses keep their drawing nodes as protected children and fit them lazily: loaders
/// and size changes only mark them dirty, and adaptRenderers fits them before each draw.
class Widget : public ProtectedNode, public LayoutParameterProtocol {
public:
    enum class FocusDirection : std::int32_t { LEFT, RIGHT, UP, DOWN };
    enum class PositionType : std::int32_t { ABSOLUTE, PERCENT };
    enum class SizeType : std::int32_t { ABSOLUTE, PERCENT };
    enum class TouchEventType : std::int32_t { BEGAN, MOVED, ENDED, CANCELED };
    /// LOCAL: an image file; PLIST: a sprite frame already in the sprite-frame cache.
    enum class TextureResType : std::int32_t { LOCAL = 0, PLIST = 1 };
    enum class BrightStyle : std::int32_t { NONE = -1, NORMAL, HIGHLIGHT };

    using WidgetTouchCallback = std::function<void(Ref*, TouchEventType)>;

    /// Keyboard-style navigation between widgets; nothing here creates one.
    class FocusNavigationController;

    static Widget* create();
    ~Widget() override;

    std::string getDescription() const override;

    // State

    /// Stores the flag only; a disabled widget (or one under a disabled widget) takes no
    /// touches.
    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return _enabled; }
    /// False shows the disabled look.
    void setBright(bool bright);
    bool isBright() const { return _bright; }
    /// Registers (or drops) this widget's swallowing touch listener.
    virtual void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return _touchEnabled; }
    /// The pressed look follows the flag while bright.
    void setHighlighted(bool highlighted);
    bool isHighlighted() const { return _highlight; }
    /// Also makes the parent layout lay out again.
    void setVisible(bool visible) override;

    virtual void setFlippedX(bool flippedX);
    bool isFlippedX() const { return _flippedX; }
    virtual void setFlippedY(bool flippedY);
    bool isFlippedY() const { return _flippedY; }

    // Size and position

    /// The size the user asks for; the content size follows the renderer instead while the
    /// size is ignored, and the asked size is kept for when it is not.
    void setContentSize(const Size& contentSize) override;
    virtual void setSize(const Size& size);
    /// Fractions of the parent's content size (1 = 100 %).
    virtual void setSizePercent(const Vec2& percent);
    void setSizeType(SizeType type) { _sizeType = type; }
    SizeType getSizeType() const { return _sizeType; }
    const Vec2& getSizePercent() const { return _sizePercent; }
    const Size& getCustomSize() const { return _customSize; }
    virtual Size getLayoutSize() { return _contentSize; }
    /// Refits size and position to a parent of this size (percentages resolved).
    virtual void updateSizeAndPosition();
    virtual void updateSizeAndPosition(const Size& parentSize);
    virtual void ignoreContentAdaptWithSize(bool ignore);
    bool isIgnoreContentAdaptWithSize() const { return _ignoreSize; }
    virtual Node* getVirtualRenderer() { return this; }
    virtual Size getVirtualRendererSize() const { return _contentSize; }

    void setPosition(const Vec2& position) override;
    using ProtectedNode::setPosition;
    void setPositionPercent(const Vec2& percent);
    const Vec2& getPositionPercent() const { return _positionPercent; }
    void setPositionType(PositionType type) { _positionType = type; }
    PositionType getPositionType() const { return _positionType; }

    /// Edges in the parent's space.
    float getLeftBoundary() const;
    float getBottomBoundary() const;
    float getRightBoundary() const;
    float getTopBoundary() const;

    // Touches

    /// Replaces the touch callback; an empty one clears it.
    void addTouchEventListener(const WidgetTouchCallback& callback) { _touchEventCallback = callback; }
    /// Whether the world point lies on the widget (edges included).
    virtual bool hitTest(const Vec2& worldPoint);
    /// Whether every clipping layout among the widget ancestors contains the point.
    bool isClippingParentContainsPoint(const Vec2& worldPoint);
    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);
    /// A descendant's touch passed up; containers take drags over here.
    virtual void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch);
    const Vec2& getTouchBeganPosition() const { return _touchBeganPosition; }
    const Vec2& getTouchMovePosition() const { return _touchMovePosition; }
    const Vec2& getTouchEndPosition() const { return _touchEndPosition; }
    /// Whether the last touch began on the widget.
    bool isHit() const { return _hitted; }

    // Layout parameters

    /// Stored under its own type, which becomes the current one; null is ignored.
    void setLayoutParameter(LayoutParameter* parameter);
    /// The parameter of the current type, or null.
    LayoutParameter* getLayoutParameter() const override;
    /// The parameter stored under the type, or null.
    LayoutParameter* getLayoutParameter(LayoutParameter::Type type) const;
    /// Makes the parent layout place its children again.
    void requestParentLayout();

    void setActionTag(int tag) { _actionTag = tag; }
    int getActionTag() const { return _actionTag; }

    /// The parent when it is a Widget.
    Widget* getWidgetParent() const;
    /// The node's parent when it is a Widget; else the rule again on the grandparent's
    /// parent; null when a parent is missing.
    static Widget* getAncestorWidget(Node* node);

    Widget* clone();
    void copyProperties(Widget* model);

    // Focus

    bool isFocused() const { return _focused; }
    bool isFocusEnabled() const { return _focusEnabled; }
    void setFocusEnabled(bool enabled) { _focusEnabled = enabled; }
    static Widget* getCurrentFocusedWidget() { return s_focusedWidget; }
    virtual Widget* findNextFocusedWidget(FocusDirection direction, Widget* current);
    /// Moves the focus from `lost` to `got`: their hooks, then a focus event.
    void dispatchFocusEvent(Widget* lost, Widget* got);
    void onFocusChange(Widget* lost, Widget* got);

    /// Called when the focus moves from the first widget to the second.
    std::function<void(Widget*, Widget*)> onFocusChanged;
    /// Asked for the widget to focus next in a direction; empty by default.
    std::function<Widget*(FocusDirection)> onNextFocusedWidget;

    // Node

    bool init() override;
    void onEnter() override;
    void onExit() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags) override;
    using ProtectedNode::visit;

protected:
    Widget();

    virtual void onSizeChanged();
    virtual void initRenderer() {}
    virtual void onPressStateChangedToNormal() {}
    virtual void onPressStateChangedToPressed() {}
    virtual void onPressStateChangedToDisabled() {}
    virtual void releaseUpEvent();
    virtual void cancelUpEvent();
    /// For widgets whose renderer can be nine-sliced: a nine-slice renderer always takes the
    /// size set for it, and turning it off restores the choice made before.
    void adaptSizeToScale9(bool scale9Enabled);
    virtual void updateFlippedX() {}
    virtual void updateFlippedY() {}
    virtual void adaptRenderers() {}
    virtual Widget* createCloneInstance();
    virtual void copySpecialProperties(Widget* /*model*/) {}
    virtual void copyClonedWidgetChildren(Widget* model);

    /// A container whose child changed size, visibility or layout parameter.
    virtual void childLayoutChanged() {}
    /// For subclasses whose renderer changed its size.
    void updateContentSizeWithTextureSize(const Size& size);
    /// Sends the touch event to the callback.
    void fireTouchEvent(TouchEventType type);
    /// The parent's content size (the Widget parent's, else the plain parent's).
    Size parentContentSize() const;

    void setBrightStyle(BrightStyle style);
    BrightStyle getBrightStyle() const { return _brightStyle; }

    bool _enabled = true;
    bool _bright = true;
    bool _touchEnabled = false;
    bool _highlight = false;
    bool _affectByClipping = false;
    bool _ignoreSize = false;
    bool _prevIgnoreSize = true;  // kept while a nine-slice renderer overrides _ignoreSize
    BrightStyle _brightStyle = BrightStyle::NONE;
    SizeType _sizeType = SizeType::ABSOLUTE;
    PositionType _positionType = PositionType::ABSOLUTE;
    int _actionTag = 0;
    Size _customSize;
    /// The user asked for a size: a new renderer size no longer replaces it.
    bool _customSizeSet = false;
    Vec2 _sizePercent;
    Vec2 _positionPercent;
    bool _hitted = false;
    EventListenerTouchOneByOne* _touchListener = nullptr;
    Vec2 _touchBeganPosition;
    Vec2 _touchMovePosition;
    Vec2 _touchEndPosition;
    bool _flippedX = false;
    bool _flippedY = false;
    std::map<int, LayoutParameter*> _layoutParameterDictionary;
    LayoutParameter::Type _layoutParameterType = LayoutParameter::Type::NONE;
    bool _focused = false;
    bool _focusEnabled = true;
    WidgetTouchCallback _touchEventCallback;

    static Widget* s_focusedWidget;
    static FocusNavigationController* s_focusNavigationController;

private:
    /// The content size: the renderer's while the size is ignored, else the custom size.
    /// The custom size is left alone; the parent lays out again when the size changed.
    void applyContentSize(bool updatePercent, const Size& before);
    /// Whether this widget and everything above it is visible, and every widget above it
    /// enabled.
    bool isReachableByTouch() const;
    void cleanupWidget();
};

}  // namespace kumo::ui
