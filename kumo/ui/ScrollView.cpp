/*
 * Drags an oversized inner container behind a clipping view, and moves it on by itself after the
 * finger lifts. Direct touches and touches passed up from children meet in the press, move and
 * release handlers. A move goes through scrollChildren to moveChildren; a release starts either a
 * bounce back to the edges or an inertia run, and update() advances these frame by frame. The
 * limits are in the view's own coordinates with y pointing up, and onSizeChanged recomputes them,
 * so they match the view only after a size has been set. Pressing stops automatic movement before
 * a new drag is timed.
 */
#include "kumo/ui/ScrollView.h"

#include "kumo/foundation/Touch.h"
#include "kumo/ui/KeepAlive.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace kumo::ui {

namespace {

// Directions in which the content moves, not the viewer: up raises the container and so reveals
// what lies lower in it.
const Vec2 kScrollUp(0.0f, 1.0f);
const Vec2 kScrollDown(0.0f, -1.0f);
const Vec2 kScrollLeft(-1.0f, 0.0f);
const Vec2 kScrollRight(1.0f, 0.0f);

// Speeds are in points per second and times in seconds. With the deceleration of 1000 set in
// endRecordSlidAction, a run at this top speed lasts one second and covers 500 points.
constexpr float kMaxInertiaSpeed = 1000.0f;
// A press of this length or shorter gives no inertia, which also keeps the division by _slidTime
// away from zero.
constexpr float kShortestFlick = 0.016f;
// A bounce takes this long whatever the distance, because its speed is derived from the distance.
constexpr float kBounceTime = 0.2f;

}  // namespace

ScrollView::ScrollView() { setTouchEnabled(true); }

ScrollView* ScrollView::create() {
    auto* view = new (std::nothrow) ScrollView();
    if (view != nullptr && view->init()) {
        view->autorelease();
        return view;
    }
    // Reached when allocation or init() failed; deleting a null pointer does nothing, so both
    // cases share this exit.
    delete view;
    return nullptr;
}

// Layout::init() has to succeed first: _innerContainer starts as null and is set in initRenderer,
// yet it is used here straight afterwards.
bool ScrollView::init() {
    if (!Layout::init()) {
        return false;
    }
    setClippingEnabled(true);
    // The inner container covers at least the whole view, so it must not take the touches meant
    // for the scroll view.
    _innerContainer->setTouchEnabled(false);
    return true;
}

std::string ScrollView::getDescription() const { return "ScrollView"; }

void ScrollView::initRenderer() {
    Layout::initRenderer();
    _innerContainer = Layout::create();
    // Added as a protected child because the addChild overrides below forward to _innerContainer;
    // going through them would add the container to itself.
    addProtectedChild(_innerContainer, 1, 1);
}

void ScrollView::onEnter() {
    Layout::onEnter();
    // Inertia, bounce and the timing of a press all advance in update(), so without this call a
    // flick would never move and _slidTime would stay at zero.
    scheduleUpdate();
}

// Children

void ScrollView::addChild(Node* child) { _innerContainer->addChild(child); }

void ScrollView::addChild(Node* child, int localZOrder) { _innerContainer->addChild(child, localZOrder); }

void ScrollView::addChild(Node* child, int localZOrder, int tag) { _innerContainer->addChild(child, localZOrder, tag); }

void ScrollView::addChild(Node* child, int localZOrder, const std::string& name) {
    _innerContainer->addChild(child, localZOrder, name);
}

// Looks among the inner container's children, matching addChild. The container itself is a
// protected child of the view and is not removed this way.
void ScrollView::removeChild(Node* child, bool cleanup) { _innerContainer->removeChild(child, cleanup); }

void ScrollView::removeAllChildren() { removeAllChildrenWithCleanup(true); }

void ScrollView::removeAllChildrenWithCleanup(bool cleanup) { _innerContainer->removeAllChildrenWithCleanup(cleanup); }

// Gives the inner container's own list, so changes made through this reference act on the content
// and not on the view's protected children.
Vector<Node*>& ScrollView::getChildren() { return _innerContainer->getChildren(); }

const Vector<Node*>& ScrollView::getChildren() const {
    // The cast to const picks the const overload of getChildren; the pointer member alone would
    // lead to the mutable one.
    return static_cast<const Layout*>(_innerContainer)->getChildren();
}

std::ptrdiff_t ScrollView::getChildrenCount() const { return _innerContainer->getChildrenCount(); }

Node* ScrollView::getChildByTag(int tag) const { return _innerContainer->getChildByTag(tag); }

Node* ScrollView::getChildByName(const std::string& name) const { return _innerContainer->getChildByName(name); }

void ScrollView::setLayoutType(Type type) { _innerContainer->setLayoutType(type); }

Layout::Type ScrollView::getLayoutType() const { return _innerContainer->getLayoutType(); }

// Only clears the flag. Arranging anything here would compete with the inner container, which
// holds the layout type and the children.
void ScrollView::doLayout() { _doLayoutDirty = false; }

// Size

void ScrollView::onSizeChanged() {
    Layout::onSizeChanged();
    const float width = _contentSize.width;
    const float height = _contentSize.height;
    // Resting limits: the content's edges may not come inside these while bounce is off, and a
    // bounce returns to them.
    _topBoundary = height;
    _rightBoundary = width;
    _bottomBoundary = 0.0f;
    _leftBoundary = 0.0f;
    // Overscroll limits, a third of the view inwards from each edge. In a view 300 high the
    // content's top edge can be pulled down to 200 and its bottom edge up to 100.
    _bounceTopBoundary = height - height / 3.0f;
    _bounceBottomBoundary = height / 3.0f;
    _bounceLeftBoundary = width / 3.0f;
    _bounceRightBoundary = width - width / 3.0f;
    const Size& inner = _innerContainer->getContentSize();
    // Grows the content where needed so that it is never smaller than the view on either axis; the
    // limit checks rely on this to have a position that satisfies both edges.
    _innerContainer->setContentSize(Size(std::max(width, inner.width), std::max(height, inner.height)));
    // Lines up the top edges and returns x to 0, so a resize drops the current scroll position. A
    // view 300 high with content 500 high gives y = -200.
    _innerContainer->setPosition(Vec2(0.0f, height - _innerContainer->getContentSize().height));
}

const Size& ScrollView::getInnerContainerSize() const { return _innerContainer->getContentSize(); }

void ScrollView::setInnerContainerSize(const Size& size) {
    const float width = _contentSize.width;
    const float height = _contentSize.height;
    // Copied by value, since the container's size is about to change and the difference between
    // old and new is needed below.
    const Size old = _innerContainer->getContentSize();
    _innerContainer->setContentSize(Size(std::max(size.width, width), std::max(size.height, height)));
    const Size now = _innerContainer->getContentSize();

    // The top-left corner of the content stays where it was.
    const bool rightInView = _innerContainer->getRightBoundary() <= width;
    // Growth from a bottom-left anchor pushes the top edge up, so the content is moved down by the
    // same amount: from 400 to 600 high gives an offset of -200. The move goes through
    // scrollChildren, so it obeys the scroll limits and sends SCROLLING to the listener.
    switch (_direction) {
        case Direction::VERTICAL:
            scrollChildren(0.0f, old.height - now.height);
            break;
        case Direction::HORIZONTAL:
            if (rightInView) {
                scrollChildren(old.width - now.width, 0.0f);
            }
            break;
        case Direction::BOTH:
            scrollChildren(rightInView ? old.width - now.width : 0.0f, old.height - now.height);
            break;
        default:
            break;
    }

    // Never a gap between the content and the view's edges.
    const Vec2& anchor = _innerContainer->getAnchorPoint();
    // These corrections set the position directly and send no events. The anchor enters because
    // the position is that of the anchor point: a left edge at 0 needs x = anchor.x * width.
    if (_innerContainer->getLeftBoundary() > 0.0f) {
        _innerContainer->setPosition(Vec2(anchor.x * now.width, _innerContainer->getPositionY()));
    }
    // Puts the right edge on the view's right edge. With a view 200 wide, content 500 wide and
    // anchor.x 0, x becomes -300.
    if (_innerContainer->getRightBoundary() < width) {
        _innerContainer->setPosition(Vec2(width - (1.0f - anchor.x) * now.width, _innerContainer->getPositionY()));
    }
    if (_innerContainer->getPositionY() > 0.0f) {
        _innerContainer->setPosition(Vec2(_innerContainer->getPositionX(), anchor.y * now.height));
    }
    if (_innerContainer->getTopBoundary() < height) {
        _innerContainer->setPosition(
            Vec2(_innerContainer->getPositionX(), height - (1.0f - anchor.y) * now.height));
    }
}

// Jumps

void ScrollView::jumpToDestination(const Vec2& destination) {
    const Size& inner = _innerContainer->getContentSize();
    float x = destination.x;
    float y = destination.y;
    // Only zero or negative coordinates on a scrollable axis are limited; positive ones and those
    // on the other axis pass unchanged. For a view 300 high and content 500 high, y = -400 becomes
    // -200, the position where the top edges meet.
    if ((_direction == Direction::VERTICAL || _direction == Direction::BOTH) && y <= 0.0f) {
        y = std::max(y, _contentSize.height - inner.height);
    }
    if ((_direction == Direction::HORIZONTAL || _direction == Direction::BOTH) && x <= 0.0f) {
        x = std::max(x, _contentSize.width - inner.width);
    }
    _innerContainer->setPosition(Vec2(x, y));
}

void ScrollView::jumpToTop() {
    // Keeps x and asks for the lowest y that jumpToDestination lets through, so its limit leaves
    // the value as it is.
    jumpToDestination(
        Vec2(_innerContainer->getPositionX(), _contentSize.height - _innerContainer->getContentSize().height));
}

// Scrolling

bool ScrollView::scrollChildren(float touchOffsetX, float touchOffsetY) {
    // Sent before anything moves, so a listener that reads the container's position here still
    // sees the old one. It is also sent for direction NONE, where nothing moves and the result is
    // true.
    scrollingEvent();
    switch (_direction) {
        case Direction::VERTICAL:
            return scrollChildrenVertical(touchOffsetY);
        case Direction::HORIZONTAL:
            return scrollChildrenHorizontal(touchOffsetX);
        case Direction::BOTH:
            return scrollChildrenBoth(touchOffsetX, touchOffsetY);
        default:
            return true;
    }
}

bool ScrollView::scrollChildrenVertical(float touchOffsetY) {
    // With bounce on, the limit lies inside the view, which lets the content be dragged past its
    // edge; checkNeedBounce later brings it back.
    const float bottomLimit = _bounceEnabled ? _bounceBottomBoundary : _bottomBoundary;
    const float topLimit = _bounceEnabled ? _bounceTopBoundary : _topBoundary;
    float realOffset = touchOffsetY;
    bool scrolled = true;
    // The step is shortened to end exactly on the limit. With the limit at 0, the bottom edge at
    // -10 and an offset of 25, the content moves 10 and the result is false. The comparison
    // includes equality, so content already resting on the limit reports it again even for a zero
    // offset.
    if (_innerContainer->getBottomBoundary() + touchOffsetY >= bottomLimit) {
        realOffset = bottomLimit - _innerContainer->getBottomBoundary();
        scrollToBottomEvent();
        scrolled = false;
    }
    // Tested independently of the bottom. When the content is exactly as high as the view and
    // bounce is off, a zero offset meets both limits and sends both events.
    if (_innerContainer->getTopBoundary() + touchOffsetY <= topLimit) {
        realOffset = topLimit - _innerContainer->getTopBoundary();
        scrollToTopEvent();
        scrolled = false;
    }
    moveChildren(0.0f, realOffset);
    return scrolled;
}

bool ScrollView::scrollChildrenHorizontal(float touchOffsetX) {
    const float rightLimit = _bounceEnabled ? _bounceRightBoundary : _rightBoundary;
    const float leftLimit = _bounceEnabled ? _bounceLeftBoundary : _leftBoundary;
    float realOffset = touchOffsetX;
    bool scrolled = true;
    // Moving left brings the right edge towards its limit, so negative offsets are stopped here
    // and positive ones by the left edge below.
    if (_innerContainer->getRightBoundary() + touchOffsetX <= rightLimit) {
        realOffset = rightLimit - _innerContainer->getRightBoundary();
        scrollToRightEvent();
        scrolled = false;
    }
    if (_innerContainer->getLeftBoundary() + touchOffsetX >= leftLimit) {
        realOffset = leftLimit - _innerContainer->getLeftBoundary();
        scrollToLeftEvent();
        scrolled = false;
    }
    moveChildren(realOffset, 0.0f);
    return scrolled;
}

bool ScrollView::scrollChildrenBoth(float touchOffsetX, float touchOffsetY) {
    const float leftLimit = _bounceEnabled ? _bounceLeftBoundary : _leftBoundary;
    const float rightLimit = _bounceEnabled ? _bounceRightBoundary : _rightBoundary;
    const float bottomLimit = _bounceEnabled ? _bounceBottomBoundary : _bottomBoundary;
    const float topLimit = _bounceEnabled ? _bounceTopBoundary : _topBoundary;
    float x = touchOffsetX;
    float y = touchOffsetY;
    bool scrolled = true;
    // Unlike the single-axis versions, the sign of the offset selects the edge to test. An axis
    // that does not move therefore sends no limit event, and a drag along one axis is not reported
    // as stopped by the other.
    if (touchOffsetX > 0.0f && _innerContainer->getLeftBoundary() + touchOffsetX >= leftLimit) {
        x = leftLimit - _innerContainer->getLeftBoundary();
        scrollToLeftEvent();
        scrolled = false;
    } else if (touchOffsetX < 0.0f && _innerContainer->getRightBoundary() + touchOffsetX <= rightLimit) {
        x = rightLimit - _innerContainer->getRightBoundary();
        scrollToRightEvent();
        scrolled = false;
    }
    if (touchOffsetY > 0.0f && _innerContainer->getBottomBoundary() + touchOffsetY >= bottomLimit) {
        y = bottomLimit - _innerContainer->getBottomBoundary();
        scrollToBottomEvent();
        scrolled = false;
    } else if (touchOffsetY < 0.0f && _innerContainer->getTopBoundary() + touchOffsetY <= topLimit) {
        y = topLimit - _innerContainer->getTopBoundary();
        scrollToTopEvent();
        scrolled = false;
    }
    // Each axis is shortened on its own, so content that has hit a side limit still slides along
    // the other axis, although the result is false.
    moveChildren(x, y);
    return scrolled;
}

void ScrollView::moveChildren(float offsetX, float offsetY) {
    _moveChildPoint = Vec2(_innerContainer->getPositionX() + offsetX, _innerContainer->getPositionY() + offsetY);
    _innerContainer->setPosition(_moveChildPoint);
}

// Inertia

void ScrollView::stopAutoScrollChildren() {
    // Leaves the container where it is. Callers that must not leave it beyond an edge call
    // checkNeedBounce afterwards.
    _autoScroll = false;
    _autoScrollOriginalSpeed = 0.0f;
    _autoScrollAddUpTime = 0.0f;
}

void ScrollView::endRecordSlidAction() {
    // Content left beyond an edge goes back first; inertia on top of that would work against the
    // bounce.
    if (checkNeedBounce()) {
        return;
    }
    if (!_inertiaScrollEnabled || _slidTime <= kShortestFlick) {
        return;
    }
    // Stays zero for direction NONE. The run then starts with speed 0, and the next
    // autoScrollChildren ends it without moving anything.
    float distance = 0.0f;
    Vec2 direction;
    switch (_direction) {
        case Direction::VERTICAL:
            distance = _touchEndPosition.y - _touchBeganPosition.y;
            direction = distance < 0.0f ? kScrollDown : kScrollUp;
            break;
        case Direction::HORIZONTAL:
            distance = _touchEndPosition.x - _touchBeganPosition.x;
            direction = distance < 0.0f ? kScrollLeft : kScrollRight;
            break;
        case Direction::BOTH: {
            const Vec2 movement(_touchEndPosition.x - _touchBeganPosition.x, _touchEndPosition.y - _touchBeganPosition.y);
            distance = movement.length();
            direction = movement.getNormalized();
            break;
        }
        default:
            break;
    }
    // Average speed over the whole press: 60 points in 0.2 s give 300 per second, while 300 points
    // in 0.2 s would give 1500 and are capped at 1000.
    const float speed = std::min(std::fabs(distance) / _slidTime, kMaxInertiaSpeed);
    _autoScrollAddUpTime = 0.0f;
    _autoScrollDir = direction;
    _isAutoScrollSpeedAttenuated = true;
    _autoScrollOriginalSpeed = speed;
    _autoScroll = true;
    // Negative because it is added to the speed: a start at 500 per second runs out after 0.5 s
    // and 125 points.
    _autoScrollAcceleration = -1000.0f;
    _slidTime = 0.0f;
}

void ScrollView::autoScrollChildren(float dt) {
    // The time before this step is kept because the distance formula below needs both ends of the
    // step.
    const float previousTime = _autoScrollAddUpTime;
    _autoScrollAddUpTime += dt;
    if (_isAutoScrollSpeedAttenuated) {
        const float speedNow = _autoScrollOriginalSpeed + _autoScrollAcceleration * _autoScrollAddUpTime;
        // The speed would run out within this step, so the run ends here and the short remainder
        // is not travelled.
        if (speedNow <= 0.0f) {
            stopAutoScrollChildren();
            checkNeedBounce();
            return;
        }
        // The exact distance under constant deceleration over this step.
        const float offset =
            (_autoScrollOriginalSpeed + _autoScrollAcceleration * (2.0f * previousTime + dt) / 2.0f) * dt;
        // False means a limit was met, so the remaining speed is dropped. With bounce enabled the
        // content may now be past its resting edge, and checkNeedBounce starts the way back.
        if (!scrollChildren(_autoScrollDir.x * offset, _autoScrollDir.y * offset)) {
            stopAutoScrollChildren();
            checkNeedBounce();
        }
        return;
    }
    // Constant speed: the distance depends only on dt, and the run ends at a destination or a
    // scroll limit.
    float x = _autoScrollDir.x * dt * _autoScrollOriginalSpeed;
    float y = _autoScrollDir.y * dt * _autoScrollOriginalSpeed;
    // Has to come before scrollChildren, since it may shorten x and y. The shortened step is still
    // carried out, which puts the content on the destination before the run stops.
    const bool notCut = !_needCheckAutoScrollDestination || checkCustomScrollDestination(&x, &y);
    if (!scrollChildren(x, y) || !notCut) {
        stopAutoScrollChildren();
        checkNeedBounce();
    }
}

bool ScrollView::checkCustomScrollDestination(float* touchOffsetX, float* touchOffsetY) {
    bool scrollEnabled = true;
    const float bottom = _innerContainer->getBottomBoundary();
    const float left = _innerContainer->getLeftBoundary();
    switch (_direction) {
        case Direction::VERTICAL:
            // The destination is a position of the content's bottom edge here. With the edge at
            // -50, a step of 20 upwards and a destination of -40, the step becomes 10. A direction
            // of exactly zero falls into the downward case.
            if ((_autoScrollDir.y > 0.0f && bottom + *touchOffsetY >= _autoScrollDestination.y) ||
                (_autoScrollDir.y <= 0.0f && bottom + *touchOffsetY <= _autoScrollDestination.y)) {
                *touchOffsetY = _autoScrollDestination.y - bottom;
                scrollEnabled = false;
            }
            break;
        // The same test with the content's left edge.
        case Direction::HORIZONTAL:
            if ((_autoScrollDir.x > 0.0f && left + *touchOffsetX >= _autoScrollDestination.x) ||
                (_autoScrollDir.x <= 0.0f && left + *touchOffsetX <= _autoScrollDestination.x)) {
                *touchOffsetX = _autoScrollDestination.x - left;
                scrollEnabled = false;
            }
            break;
        case Direction::BOTH: {
            const float right = _innerContainer->getRightBoundary();
            const float top = _innerContainer->getTopBoundary();
            // The edge that is compared changes with the sign of the step: the left edge when
            // moving right, the right edge when moving left. The vertical axis below uses bottom
            // and top likewise, and a zero step is never cut.
            if (*touchOffsetX > 0.0f && left + *touchOffsetX >= _autoScrollDestination.x) {
                *touchOffsetX = _autoScrollDestination.x - left;
                scrollEnabled = false;
            } else if (*touchOffsetX < 0.0f && right + *touchOffsetX <= _autoScrollDestination.x) {
                *touchOffsetX = _autoScrollDestination.x - right;
                scrollEnabled = false;
            }
            if (*touchOffsetY > 0.0f && bottom + *touchOffsetY >= _autoScrollDestination.y) {
                *touchOffsetY = _autoScrollDestination.y - bottom;
                scrollEnabled = false;
            } else if (*touchOffsetY < 0.0f && top + *touchOffsetY <= _autoScrollDestination.y) {
                *touchOffsetY = _autoScrollDestination.y - top;
                scrollEnabled = false;
            }
            break;
        }
        default:
            break;
    }
    return scrollEnabled;
}

// Bounce

void ScrollView::checkBounceBoundary() {
    // Strict comparisons: content resting exactly on an edge needs no bounce. Each flag is
    // computed anew, and its event goes out before the bounce starts.
    _bottomBounceNeeded = _innerContainer->getBottomBoundary() > _bottomBoundary;
    if (_bottomBounceNeeded) {
        scrollToBottomEvent();
    }
    _topBounceNeeded = _innerContainer->getTopBoundary() < _topBoundary;
    if (_topBounceNeeded) {
        scrollToTopEvent();
    }
    _rightBounceNeeded = _innerContainer->getRightBoundary() < _rightBoundary;
    if (_rightBounceNeeded) {
        scrollToRightEvent();
    }
    _leftBounceNeeded = _innerContainer->getLeftBoundary() > _leftBoundary;
    if (_leftBounceNeeded) {
        scrollToLeftEvent();
    }
}

bool ScrollView::checkNeedBounce() {
    // Without bounce the drag limits equal the resting edges, so there is nothing to bring back.
    if (!_bounceEnabled) {
        return false;
    }
    checkBounceBoundary();
    const float width = _contentSize.width;
    const float height = _contentSize.height;
    const float innerLeft = _innerContainer->getLeftBoundary();
    const float innerRight = _innerContainer->getRightBoundary();
    const float innerTop = _innerContainer->getTopBoundary();
    const float innerBottom = _innerContainer->getBottomBoundary();
    Vec2 offset;
    // Corners come first so that one diagonal movement corrects both axes; testing single edges
    // first would repair only one of them.
    if (_topBounceNeeded && _leftBounceNeeded) {
        offset = Vec2(-innerLeft, height - innerTop);
    } else if (_topBounceNeeded && _rightBounceNeeded) {
        offset = Vec2(width - innerRight, height - innerTop);
    } else if (_bottomBounceNeeded && _leftBounceNeeded) {
        offset = Vec2(-innerLeft, -innerBottom);
    } else if (_bottomBounceNeeded && _rightBounceNeeded) {
        offset = Vec2(width - innerRight, -innerBottom);
    } else if (_topBounceNeeded) {
        offset = Vec2(0.0f, height - innerTop);
    } else if (_bottomBounceNeeded) {
        offset = Vec2(0.0f, -innerBottom);
    } else if (_leftBounceNeeded) {
        offset = Vec2(-innerLeft, 0.0f);
    } else if (_rightBounceNeeded) {
        offset = Vec2(width - innerRight, 0.0f);
    } else {
        return false;
    }
    _bounceDir = offset.getNormalized();
    // Covers the whole offset in kBounceTime: 60 points past the edge give 300 per second.
    _bounceOriginalSpeed = offset.length() / kBounceTime;
    _bouncing = true;
    return true;
}

// Clears the edge flags along with the motion. The container keeps its position, so a press can
// catch it in the middle of a bounce.
void ScrollView::stopBounceChildren() {
    _bouncing = false;
    _bounceOriginalSpeed = 0.0f;
    _leftBounceNeeded = false;
    _rightBounceNeeded = false;
    _topBounceNeeded = false;
    _bottomBounceNeeded = false;
}

void ScrollView::bounceChildren(float dt) {
    if (_bounceOriginalSpeed <= 0.0f) {
        stopBounceChildren();
    }
    // If the stop above ran, the speed is now 0 and this step moves nothing and sends no event.
    if (!bounceScrollChildren(_bounceDir.x * dt * _bounceOriginalSpeed, _bounceDir.y * dt * _bounceOriginalSpeed)) {
        stopBounceChildren();
    }
}

bool ScrollView::bounceScrollChildren(float touchOffsetX, float touchOffsetY) {
    bool scrolled = true;
    float x = touchOffsetX;
    float y = touchOffsetY;
    // Content moving right is returning from a gap on the right, so its right edge decides when it
    // has arrived. This is the reverse of dragging, where a move to the right is stopped by the
    // left edge.
    if (touchOffsetX > 0.0f) {
        const float right = _innerContainer->getRightBoundary();
        if (right + touchOffsetX >= _rightBoundary) {
            // Shortens the last step so that the edges meet exactly. With the edge 4 points short
            // and a step of 10, the content moves 4.
            x = _rightBoundary - right;
            bounceRightEvent();
            scrolled = false;
        }
    } else if (touchOffsetX < 0.0f) {
        const float left = _innerContainer->getLeftBoundary();
        if (left + touchOffsetX <= _leftBoundary) {
            x = _leftBoundary - left;
            bounceLeftEvent();
            scrolled = false;
        }
    }
    if (touchOffsetY > 0.0f) {
        const float top = _innerContainer->getTopBoundary();
        if (top + touchOffsetY >= _topBoundary) {
            y = _topBoundary - top;
            bounceTopEvent();
            scrolled = false;
        }
    } else if (touchOffsetY < 0.0f) {
        const float bottom = _innerContainer->getBottomBoundary();
        if (bottom + touchOffsetY <= _bottomBoundary) {
            y = _bottomBoundary - bottom;
            bounceBottomEvent();
            scrolled = false;
        }
    }
    // The result is false as soon as one axis arrives. A corner bounce follows the straight line
    // to its target, so both axes get there together apart from rounding.
    moveChildren(x, y);
    return scrolled;
}

// Frames and touches

void ScrollView::update(float dt) {
    // Inertia runs before bounce: if this call ends a run beyond an edge, the bounce takes its
    // first step in the same frame.
    if (_autoScroll) {
        autoScrollChildren(dt);
    }
    if (_bouncing) {
        bounceChildren(dt);
    }
    // Measures how long the finger has been down, which endRecordSlidAction uses as the divisor
    // for the flick speed.
    if (_bePressed) {
        _slidTime += dt;
    }
}

// Catches moving content under the finger, then restarts the press timer so that time from an
// earlier touch does not lower the next flick's speed.
void ScrollView::handlePressLogic(Touch* /*touch*/) {
    if (_autoScroll) {
        stopAutoScrollChildren();
    }
    if (_bouncing) {
        stopBounceChildren();
    }
    _slidTime = 0.0f;
    _bePressed = true;
}

void ScrollView::handleMoveLogic(Touch* touch) {
    const Vec2 delta = touch->getDelta();
    switch (_direction) {
        case Direction::VERTICAL:
            scrollChildren(0.0f, delta.y);
            break;
        case Direction::HORIZONTAL:
            scrollChildren(delta.x, 0.0f);
            break;
        case Direction::BOTH:
            scrollChildren(delta.x, delta.y);
            break;
        default:
            break;
    }
}

void ScrollView::handleReleaseLogic(Touch* /*touch*/) {
    // Decides on bounce or inertia while _slidTime still holds the length of this press.
    endRecordSlidAction();
    _bePressed = false;
}

bool ScrollView::onTouchBegan(Touch* touch, Event* event) {
    // Declared first so that it is destroyed last, after the final use of a member in this method.
    // The other touch handlers do the same.
    const KeepAlive keepAlive(this);
    const bool claimed = Layout::onTouchBegan(touch, event);
    if (claimed) {
        _childTouchTaken = false;
        handlePressLogic(touch);
    }
    return claimed;
}

void ScrollView::onTouchMoved(Touch* touch, Event* event) {
    const KeepAlive keepAlive(this);
    Layout::onTouchMoved(touch, event);
    handleMoveLogic(touch);
}

void ScrollView::onTouchEnded(Touch* touch, Event* event) {
    const KeepAlive keepAlive(this);
    Layout::onTouchEnded(touch, event);
    handleReleaseLogic(touch);
}

void ScrollView::onTouchCancelled(Touch* touch, Event* event) {
    const KeepAlive keepAlive(this);
    Layout::onTouchCancelled(touch, event);
    // Recorded here so that the flick distance is measured to the point of cancellation and not to
    // the end of an earlier touch.
    _touchEndPosition = touch->getLocation();
    handleReleaseLogic(touch);
}

void ScrollView::interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) {
    const Vec2 location = touch->getLocation();
    switch (event) {
        case TouchEventType::BEGAN:
            _childTouchTaken = false;
            // The touch began on a child, so the start point for the flick is recorded here, as
            // the view's own onTouchBegan does not handle it.
            _touchBeganPosition = location;
            handlePressLogic(touch);
            break;
        case TouchEventType::MOVED: {
            const Vec2& began = sender->getTouchBeganPosition();
            const float distance = Vec2(location.x - began.x, location.y - began.y).length();
            // Once set, the flag keeps the drag going even when the finger returns to within the
            // offset. Scrolling uses the touch's latest delta, so the content does not jump by the
            // distance covered before the takeover.
            if (_childTouchTaken || distance > _childFocusCancelOffset) {
                // The drag is the scroll view's from now on: the child's touch is cancelled.
                _childTouchTaken = true;
                sender->setHighlighted(false);
                _touchMovePosition = location;
                handleMoveLogic(touch);
            }
            break;
        }
        case TouchEventType::ENDED:
        case TouchEventType::CANCELED:
            if (_childTouchTaken) {
                sender->setHighlighted(false);
            }
            _touchEndPosition = location;
            // Runs for a plain tap on a child as well: BEGAN set _bePressed and may have stopped a
            // bounce halfway, which has to be started again.
            handleReleaseLogic(touch);
            break;
    }
}

void ScrollView::sendEvent(EventType type) {
    if (_eventCallback) {
        // A copy is called, because the listener may replace _eventCallback and would otherwise
        // destroy the function while it is running.
        const ScrollViewCallback callback = _eventCallback;
        callback(this, type);
    }
}

Widget* ScrollView::findNextFocusedWidget(FocusDirection direction, Widget* current) {
    // The layout type lives in the inner container, so for a vertical or horizontal arrangement
    // the search has to start there, among the widgets it arranges.
    const Type type = _innerContainer->getLayoutType();
    if (type == Type::VERTICAL || type == Type::HORIZONTAL) {
        return _innerContainer->findNextFocusedWidget(direction, current);
    }
    return Widget::findNextFocusedWidget(direction, current);
}

// Clone

Widget* ScrollView::createCloneInstance() { return ScrollView::create(); }

void ScrollView::copyClonedWidgetChildren(Widget* model) { Widget::copyClonedWidgetChildren(model); }

void ScrollView::copySpecialProperties(Widget* widget) {
    // A model of another type makes the cast null, and nothing is copied.
    auto* model = dynamic_cast<ScrollView*>(widget);
    if (model == nullptr) {
        return;
    }
    Layout::copySpecialProperties(widget);
    // Follows Layout's copy because the size is held to at least the view's own. It also runs
    // before setDirection, so its scroll adjustment uses the direction this view had until now.
    setInnerContainerSize(model->getInnerContainerSize());
    setDirection(model->_direction);
    setBounceEnabled(model->_bounceEnabled);
    setInertiaScrollEnabled(model->_inertiaScrollEnabled);
    _eventCallback = model->_eventCallback;
}

}  // namespace kumo::ui
