/*
 * Gives a scene node a size and position that can be absolute or a fraction of its parent, and
 * turns touches into a highlight, notices to parent widgets and a user callback. Size changes meet
 * in applyContentSize, which picks the size in force and then has onSizeChanged refit the child
 * widgets. Fractions and absolute values are kept in step while the widget runs; what was set
 * earlier is settled in onEnter. A touch passes the reach, hit and clipping tests in onTouchBegan
 * before the later touch handlers matter. Layout parameters are reference counted, one per type.
 */
#include "kumo/ui/Widget.h"

#include "kumo/foundation/EventDispatcher.h"
#include "kumo/foundation/EventListenerTouchOneByOne.h"
#include "kumo/foundation/Touch.h"
#include "kumo/ui/FocusNavigationController.h"
#include "kumo/ui/KeepAlive.h"
#include "kumo/ui/Layout.h"

#include <new>

namespace kumo::ui {

namespace {

/// A fraction of a parent side; 0 against a side that is not positive.
float fractionOf(float value, float side) { return side > 0.0f ? value / side : 0.0f; }

}  // namespace

Widget::Widget() = default;

Widget::~Widget() {
    cleanupWidget();
    for (auto& [type, parameter] : _layoutParameterDictionary) {
        // Ownership ends before the release: a parameter that is also held elsewhere outlives this
        // widget and must not go on naming it as an owner.
        parameter->removeOwner(this);
        parameter->release();
    }
}

void Widget::cleanupWidget() {
    // Balances the retain in setTouchEnabled. The listener's callbacks capture this widget, so it
    // has to leave the dispatcher before the widget is gone.
    if (_touchListener != nullptr) {
        _eventDispatcher->removeEventListener(_touchListener);
        _touchListener->release();
        _touchListener = nullptr;
    }
    // The navigation controller is shared by all widgets and goes with the focused one; both
    // pointers are cleared so that nothing reaches a destroyed object.
    if (s_focusedWidget == this) {
        delete s_focusNavigationController;
        s_focusNavigationController = nullptr;
        s_focusedWidget = nullptr;
    }
}

Widget* Widget::create() {
    auto* widget = new (std::nothrow) Widget();
    if (widget != nullptr && widget->init()) {
        widget->autorelease();
        return widget;
    }
    delete widget;
    return nullptr;
}

bool Widget::init() {
    if (!ProtectedNode::init()) {
        return false;
    }
    // Comes before the calls below, which reach into the renderer: setBright runs a press-state
    // handler and ignoreContentAdaptWithSize may ask for the renderer's size.
    initRenderer();
    setBright(true);
    onFocusChanged = [this](Widget* lost, Widget* got) { onFocusChange(lost, got); };
    onNextFocusedWidget = nullptr;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    ignoreContentAdaptWithSize(true);
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

std::string Widget::getDescription() const { return "Widget"; }

// State

void Widget::setEnabled(bool enabled) { _enabled = enabled; }

void Widget::setBright(bool bright) {
    _bright = bright;
    if (_bright) {
        // Resetting to NONE gets past the early return in setBrightStyle, so the normal handler
        // runs even if the style was NORMAL before, as after a disabled look.
        _brightStyle = BrightStyle::NONE;
        setBrightStyle(BrightStyle::NORMAL);
    } else {
        onPressStateChangedToDisabled();
    }
}

void Widget::setBrightStyle(BrightStyle style) {
    if (_brightStyle == style) {
        return;
    }
    _brightStyle = style;
    switch (_brightStyle) {
        case BrightStyle::NORMAL:
            onPressStateChangedToNormal();
            break;
        case BrightStyle::HIGHLIGHT:
            onPressStateChangedToPressed();
            break;
        default:
            break;
    }
}

void Widget::setHighlighted(bool highlighted) {
    if (highlighted == _highlight) {
        return;
    }
    // The flag is kept even while the widget is not bright and its look stays disabled, because
    // onTouchEnded decides by it between a release and a cancel.
    _highlight = highlighted;
    if (_bright) {
        setBrightStyle(_highlight ? BrightStyle::HIGHLIGHT : BrightStyle::NORMAL);
    } else {
        onPressStateChangedToDisabled();
    }
}

void Widget::setTouchEnabled(bool enabled) {
    // The listener exists exactly while touch is enabled. Without this return a second enable
    // would overwrite the pointer to a registered listener, and a second disable would use a null
    // one.
    if (enabled == _touchEnabled) {
        return;
    }
    _touchEnabled = enabled;
    if (_touchEnabled) {
        _touchListener = EventListenerTouchOneByOne::create();
        // The widget's own reference keeps the pointer valid until touch is disabled or
        // cleanupWidget runs.
        _touchListener->retain();
        _touchListener->setSwallowTouches(true);
        _touchListener->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
        _touchListener->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
        _touchListener->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
        _touchListener->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchCancelled(touch, event); };
        _eventDispatcher->addEventListenerWithSceneGraphPriority(_touchListener, this);
    } else {
        _eventDispatcher->removeEventListener(_touchListener);
        _touchListener->release();
        _touchListener = nullptr;
    }
}

void Widget::setVisible(bool visible) {
    if (visible == _visible) {
        return;
    }
    ProtectedNode::setVisible(visible);
    requestParentLayout();
}

void Widget::setFlippedX(bool flippedX) {
    _flippedX = flippedX;
    updateFlippedX();
}

void Widget::setFlippedY(bool flippedY) {
    _flippedY = flippedY;
    updateFlippedY();
}

// Size

Size Widget::parentContentSize() const {
    return _parent != nullptr ? _parent->getContentSize() : Size::ZERO;
}

void Widget::applyContentSize(bool updatePercent, const Size& before) {
    // When the size is ignored the renderer decides; otherwise the size asked for does. A custom
    // size set meanwhile is kept and takes effect once ignoring ends.
    ProtectedNode::setContentSize(_ignoreSize ? getVirtualRendererSize() : _customSize);
    // Until the user asks for a size, the renderer's is the one to keep.
    if (_ignoreSize && !_customSizeSet) {
        _customSize = _contentSize;
    }
    // Callers that start from the fraction pass false, so it is not recomputed from its own
    // result. Otherwise a width of 200 in a parent 800 wide gives 0.25.
    if (updatePercent && _running) {
        const Size parentSize = parentContentSize();
        _sizePercent = Vec2(fractionOf(_customSize.width, parentSize.width),
                            fractionOf(_customSize.height, parentSize.height));
    }
    onSizeChanged();
    if (!before.equals(_contentSize)) {
        requestParentLayout();
    }
}

void Widget::setContentSize(const Size& contentSize) {
    // Copied before the base class changes the size, so that applyContentSize can tell whether the
    // parent has to lay out again.
    const Size before = _contentSize;
    _customSize = contentSize;
    _customSizeSet = true;
    // A plain widget's renderer is the widget itself: its size is the one asked for.
    ProtectedNode::setContentSize(contentSize);
    applyContentSize(true, before);
}

void Widget::setSize(const Size& size) { setContentSize(size); }

void Widget::setSizePercent(const Vec2& percent) {
    _sizePercent = percent;
    // Outside a running scene the fraction is just stored. While running, (0.5, 0.2) in a 400 by
    // 300 parent asks for 200 by 60.
    if (_running) {
        const Size parentSize = parentContentSize();
        _customSize = Size(parentSize.width * percent.x, parentSize.height * percent.y);
        _customSizeSet = true;
    }
    applyContentSize(false, _contentSize);
}

void Widget::updateContentSizeWithTextureSize(const Size& size) {
    // Taken before the new size is set; afterwards the comparison in applyContentSize would see no
    // change.
    const Size before = _contentSize;
    if (_ignoreSize) {
        ProtectedNode::setContentSize(size);
    }
    applyContentSize(true, before);
}

void Widget::ignoreContentAdaptWithSize(bool ignore) {
    if (ignore == _ignoreSize) {
        return;
    }
    _ignoreSize = ignore;
    applyContentSize(true, _contentSize);
}

void Widget::adaptSizeToScale9(bool scale9Enabled) {
    if (scale9Enabled) {
        // Read first, since the next call overwrites it. The saved value comes back when scale9 is
        // turned off.
        const bool ignoreBefore = _ignoreSize;
        ignoreContentAdaptWithSize(false);
        _prevIgnoreSize = ignoreBefore;
    } else {
        ignoreContentAdaptWithSize(_prevIgnoreSize);
    }
}

void Widget::updateSizeAndPosition() { updateSizeAndPosition(parentContentSize()); }

void Widget::updateSizeAndPosition(const Size& parentSize) {
    // The size type says which value is the source: for PERCENT the size follows from the
    // fraction, otherwise the fraction follows from the size. Size goes before position.
    if (_sizeType == SizeType::PERCENT) {
        _customSize = Size(_sizePercent.x * parentSize.width, _sizePercent.y * parentSize.height);
        _customSizeSet = true;
        applyContentSize(false, _contentSize);
    } else {
        applyContentSize(false, _contentSize);
        _sizePercent = Vec2(fractionOf(_customSize.width, parentSize.width),
                            fractionOf(_customSize.height, parentSize.height));
    }

    Vec2 position = _position;
    // The same choice for the position: (0.5, 0.5) in a 400 by 300 parent gives (200, 150), and an
    // absolute position gives the fraction instead.
    if (_positionType == PositionType::PERCENT) {
        position = Vec2(_positionPercent.x * parentSize.width, _positionPercent.y * parentSize.height);
    } else if (parentSize.width <= 0.0f || parentSize.height <= 0.0f) {
        // One side that is not positive zeroes both fractions here, while fractionOf judges each
        // side by itself.
        _positionPercent = Vec2::ZERO;
    } else {
        _positionPercent = Vec2(position.x / parentSize.width, position.y / parentSize.height);
    }
    setPosition(position);
}

void Widget::onSizeChanged() {
    // The node's own children: a scroll view's inner container resizes its items itself.
    for (Node* child : _children) {
        // The child's update ends in its own onSizeChanged, so a new size travels down through
        // nested widgets. A child that is a plain node ends the walk on its branch.
        if (auto* widget = dynamic_cast<Widget*>(child)) {
            widget->updateSizeAndPosition(_contentSize);
        }
    }
}

// Position

void Widget::setPosition(const Vec2& position) {
    // Keeps the fraction true to a position set while running under a parent widget: (100, 75) in
    // 400 by 300 gives (0.25, 0.25). Before that, updateSizeAndPosition derives it on entering.
    if (_running) {
        if (Widget* parent = getWidgetParent()) {
            const Size& parentSize = parent->getContentSize();
            if (parentSize.width <= 0.0f || parentSize.height <= 0.0f) {
                _positionPercent = Vec2::ZERO;
            } else {
                _positionPercent = Vec2(position.x / parentSize.width, position.y / parentSize.height);
            }
        }
    }
    ProtectedNode::setPosition(position);
}

void Widget::setPositionPercent(const Vec2& percent) {
    _positionPercent = percent;
    // Before the widget runs, the fraction is just stored; onEnter turns it into a position if the
    // position type is PERCENT.
    if (_running) {
        if (Widget* parent = getWidgetParent()) {
            const Size& parentSize = parent->getContentSize();
            setPosition(Vec2(parentSize.width * percent.x, parentSize.height * percent.y));
        }
    }
}

// Boundaries are in the parent's coordinates and leave out scale and rotation. At x 100 with
// anchor 0.5 and width 40, the left is 80 and the right 120.
float Widget::getLeftBoundary() const { return _position.x - _anchorPoint.x * _contentSize.width; }

float Widget::getBottomBoundary() const { return _position.y - _anchorPoint.y * _contentSize.height; }

float Widget::getRightBoundary() const { return getLeftBoundary() + _contentSize.width; }

float Widget::getTopBoundary() const { return getBottomBoundary() + _contentSize.height; }

// Lifecycle and drawing

void Widget::onEnter() {
    // Sizes and positions given as fractions before entering were only stored, so they are
    // resolved against the present parent before the base class enters.
    updateSizeAndPosition(parentContentSize());
    ProtectedNode::onEnter();
}

void Widget::onExit() {
    // A per-frame update does not outlast leaving the scene; a subclass that needs one has to
    // schedule it each time it enters.
    unscheduleUpdate();
    ProtectedNode::onExit();
}

void Widget::visit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags) {
    if (!_visible) {
        return;
    }
    // Renderers are refitted just before drawing, so several size changes in a frame can share one
    // refit. A hidden widget puts it off until it is shown.
    adaptRenderers();
    ProtectedNode::visit(renderer, parentTransform, parentFlags);
}

// Touches

bool Widget::isReachableByTouch() const {
    if (!_visible || !_enabled) {
        return false;
    }
    // Every ancestor counts, also one above a plain node: a hidden panel or a disabled
    // dialog blocks all it holds.
    for (const Node* node = _parent; node != nullptr; node = node->getParent()) {
        if (!node->isVisible()) {
            return false;
        }
        // setEnabled changes just the widget's own flag and tells no child, so a disabled ancestor
        // has to be looked for at each touch.
        if (const auto* widget = dynamic_cast<const Widget*>(node); widget != nullptr && !widget->isEnabled()) {
            return false;
        }
    }
    return true;
}

bool Widget::hitTest(const Vec2& worldPoint) {
    // In node space the widget's position, scale and rotation are already undone, so the rectangle
    // starts at the origin whatever the anchor point is.
    const Vec2 point = convertToNodeSpace(worldPoint);
    return Rect(0.0f, 0.0f, _contentSize.width, _contentSize.height).containsPoint(point);
}

bool Widget::isClippingParentContainsPoint(const Vec2& worldPoint) {
    _affectByClipping = false;
    Layout* clippingParent = nullptr;
    // Finds the nearest clipping layout. The walk follows parent widgets and ends at the first
    // parent that is a plain node.
    for (Widget* parent = getWidgetParent(); parent != nullptr; parent = parent->getWidgetParent()) {
        auto* layout = dynamic_cast<Layout*>(parent);
        if (layout != nullptr && layout->isClippingEnabled()) {
            clippingParent = layout;
            break;
        }
    }
    if (clippingParent == nullptr) {
        return true;
    }
    _affectByClipping = true;
    if (!clippingParent->hitTest(worldPoint)) {
        return false;
    }
    // The clipping layout may itself be clipped, so it asks the same question in turn: with nested
    // clipping areas the point must lie inside each one found.
    return clippingParent->isClippingParentContainsPoint(worldPoint);
}

bool Widget::onTouchBegan(Touch* touch, Event* /*event*/) {
    // The parent and the callback run user code that may let go of this widget, while members are
    // still used after some of those calls.
    const KeepAlive keepAlive(this);
    _hitted = false;
    if (!isReachableByTouch()) {
        return false;
    }
    _touchBeganPosition = touch->getLocation();
    // Clipping is checked after a hit only, so a part of the widget scrolled out of its
    // container's view takes no touch.
    _hitted = hitTest(_touchBeganPosition) && isClippingParentContainsPoint(_touchBeganPosition);
    if (!_hitted) {
        return false;
    }
    setHighlighted(true);
    // The parent widget hears of the touch before the user's callback does, in the same order as
    // for moves and the end.
    if (Widget* parent = getWidgetParent()) {
        parent->interceptTouchEvent(TouchEventType::BEGAN, this, touch);
    }
    fireTouchEvent(TouchEventType::BEGAN);
    return true;
}

void Widget::onTouchMoved(Touch* touch, Event* /*event*/) {
    const KeepAlive keepAlive(this);
    _touchMovePosition = touch->getLocation();
    // The highlight follows the finger: dragging off the widget clears it and coming back sets it
    // again, so what counts is where the finger was last.
    setHighlighted(hitTest(_touchMovePosition));
    if (Widget* parent = getWidgetParent()) {
        parent->interceptTouchEvent(TouchEventType::MOVED, this, touch);
    }
    fireTouchEvent(TouchEventType::MOVED);
}

void Widget::onTouchEnded(Touch* touch, Event* /*event*/) {
    const KeepAlive keepAlive(this);
    _touchEndPosition = touch->getLocation();
    if (Widget* parent = getWidgetParent()) {
        parent->interceptTouchEvent(TouchEventType::ENDED, this, touch);
    }
    // Read before it is cleared, and after the parent's turn: a finger lifted off the widget, or a
    // container that dropped the highlight, makes this a CANCELED instead of an ENDED.
    const bool highlighted = _highlight;
    setHighlighted(false);
    if (highlighted) {
        releaseUpEvent();
    } else {
        cancelUpEvent();
    }
}

void Widget::onTouchCancelled(Touch* touch, Event* /*event*/) {
    const KeepAlive keepAlive(this);
    setHighlighted(false);
    // The container that follows this touch must settle too (a scroll or page view).
    if (Widget* parent = getWidgetParent()) {
        parent->interceptTouchEvent(TouchEventType::CANCELED, this, touch);
    }
    cancelUpEvent();
}

void Widget::interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) {
    // Does nothing but pass the touch upward, with the first sender unchanged, until a container
    // that overrides this acts on it or the chain of parent widgets ends.
    if (Widget* parent = getWidgetParent()) {
        parent->interceptTouchEvent(event, sender, touch);
    }
}

void Widget::releaseUpEvent() { fireTouchEvent(TouchEventType::ENDED); }

void Widget::cancelUpEvent() { fireTouchEvent(TouchEventType::CANCELED); }

void Widget::fireTouchEvent(TouchEventType type) {
    if (_touchEventCallback) {
        // A copy: the callback may replace itself or let go of this widget.
        const WidgetTouchCallback callback = _touchEventCallback;
        callback(this, type);
    }
}

// Layout parameters

void Widget::setLayoutParameter(LayoutParameter* parameter) {
    if (parameter == nullptr) {
        return;
    }
    const int type = static_cast<int>(parameter->getLayoutType());
    auto found = _layoutParameterDictionary.find(type);
    // The one already stored under the type stays as it is: releasing it first could free it.
    if (found == _layoutParameterDictionary.end() || found->second != parameter) {
        // The new parameter is retained and owned before the old one of its type is let go. The
        // map holds one reference to each parameter, given back in the destructor.
        parameter->retain();
        parameter->addOwner(this);
        if (found != _layoutParameterDictionary.end()) {
            found->second->removeOwner(this);
            found->second->release();
            found->second = parameter;
        } else {
            _layoutParameterDictionary.emplace(type, parameter);
        }
    }
    // The type set last becomes the current one; parameters of other types stay stored and can
    // still be fetched by type.
    _layoutParameterType = parameter->getLayoutType();
    requestParentLayout();
}

LayoutParameter* Widget::getLayoutParameter() const { return getLayoutParameter(_layoutParameterType); }

LayoutParameter* Widget::getLayoutParameter(LayoutParameter::Type type) const {
    auto found = _layoutParameterDictionary.find(static_cast<int>(type));
    return found != _layoutParameterDictionary.end() ? found->second : nullptr;
}

void Widget::requestParentLayout() {
    // Asks the direct parent alone. Without a parent, or under a plain node, the request is
    // dropped.
    if (auto* parent = dynamic_cast<Widget*>(_parent)) {
        parent->childLayoutChanged();
    }
}

// Tree

Widget* Widget::getWidgetParent() const { return dynamic_cast<Widget*>(_parent); }

Widget* Widget::getAncestorWidget(Node* node) {
    if (node == nullptr) {
        return nullptr;
    }
    Node* parent = node->getParent();
    if (parent == nullptr) {
        return nullptr;
    }
    if (auto* widget = dynamic_cast<Widget*>(parent)) {
        return widget;
    }
    return getAncestorWidget(parent->getParent());
}

// Clone

Widget* Widget::clone() {
    // The virtual call makes an object of the subclass's own type. Properties are copied before
    // the children, so the copy has its size when they join; a failed creation gives null.
    Widget* copy = createCloneInstance();
    if (copy != nullptr) {
        copy->copyProperties(this);
        copy->copyClonedWidgetChildren(this);
    }
    return copy;
}

Widget* Widget::createCloneInstance() { return Widget::create(); }

void Widget::copyClonedWidgetChildren(Widget* model) {
    for (Node* child : model->getChildren()) {
        // Children that are plain nodes are not cloned.
        if (auto* widget = dynamic_cast<Widget*>(child)) {
            addChild(widget->clone());
        }
    }
}

void Widget::copyProperties(Widget* model) {
    setEnabled(model->isEnabled());
    setVisible(model->isVisible());
    setBright(model->isBright());
    // Goes through the setter so that the copy registers a listener of its own, bound to itself.
    setTouchEnabled(model->isTouchEnabled());
    setLocalZOrder(model->getLocalZOrder());
    setTag(model->getTag());
    setName(model->getName());
    setActionTag(model->getActionTag());
    // Set directly, as ignoreContentAdaptWithSize would resize the copy at once; setContentSize
    // below already works by this flag.
    _ignoreSize = model->_ignoreSize;
    setContentSize(model->_contentSize);
    // setContentSize has just stored the content size as the custom one and marked it as asked
    // for. A model showing 80 by 20 with a custom 200 by 50 needs its 200 by 50 put back.
    _customSize = model->_customSize;
    _customSizeSet = model->_customSizeSet;
    _sizeType = model->_sizeType;
    _sizePercent = model->_sizePercent;
    _positionType = model->_positionType;
    _positionPercent = model->_positionPercent;
    setPosition(model->getPosition());
    setAnchorPoint(model->getAnchorPoint());
    setScaleX(model->getScaleX());
    setScaleY(model->getScaleY());
    setRotation(model->getRotation());
    setRotationSkewX(model->getRotationSkewX());
    setRotationSkewY(model->getRotationSkewY());
    setFlippedX(model->isFlippedX());
    setFlippedY(model->isFlippedY());
    setColor(model->getColor());
    setOpacity(model->getOpacity());
    _touchEventCallback = model->_touchEventCallback;
    _focused = model->_focused;
    _focusEnabled = model->_focusEnabled;

    // The subclass part runs once the common properties are in place, and before the final
    // onSizeChanged.
    copySpecialProperties(model);

    for (auto& [type, parameter] : model->_layoutParameterDictionary) {
        // Each widget gets its own clone, so a later change to one widget's parameter leaves the
        // other's alone.
        setLayoutParameter(parameter->clone());
    }
    // The map is walked by type: the model's current one stays current.
    _layoutParameterType = model->_layoutParameterType;
    // The call made inside setContentSize came before the fractions, size types and special
    // properties were copied, so the fitting is done again with the final values.
    onSizeChanged();
}

}  // namespace kumo::ui
