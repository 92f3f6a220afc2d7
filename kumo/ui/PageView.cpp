/*
 * Lays pages side by side, lets a finger shift the whole row and then slides it until one page
 * fills the view. Touches arrive either directly or through interceptTouchEvent from a widget on a
 * page, and both routes share handleMoveLogic and handleReleaseLogic. A release only picks the
 * target through scrollToPage; the movement itself happens in update, frame by frame, and ends
 * with the turning event. Page positions are relative to the view, so the settled page is the one
 * at x 0.
 */
#include "kumo/ui/PageView.h"

#include "kumo/foundation/Touch.h"
#include "kumo/ui/KeepAlive.h"

#include <cmath>
#include <new>

namespace kumo::ui {

namespace {

constexpr float kSettleTime = 0.2f;
constexpr int kTowardLeft = 0;
constexpr int kTowardRight = 1;

}  // namespace

PageView::PageView() { setTouchEnabled(true); }

PageView* PageView::create() {
    auto* view = new (std::nothrow) PageView();
    if (view != nullptr && view->init()) {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

bool PageView::init() {
    if (!Layout::init()) {
        return false;
    }
    setClippingEnabled(true);
    return true;
}

std::string PageView::getDescription() const { return "PageView"; }

void PageView::onEnter() {
    Layout::onEnter();
    // Settling is driven from update, so the view needs a call each frame while it is on stage.
    scheduleUpdate();
}

// Pages

void PageView::addPage(Layout* page) {
    if (page == nullptr || _pages.contains(page)) {
        return;
    }
    // The page is kept both as a child and in _pages; layout, dragging and cloning walk _pages
    // only. Its place and size are set later by doLayout, through the dirty flag.
    Layout::addChild(page);
    _pages.pushBack(page);
    _doLayoutDirty = true;
}

void PageView::onSizeChanged() {
    Layout::onSizeChanged();
    _rightBoundary = _contentSize.width;
    _doLayoutDirty = true;
}

void PageView::doLayout() {
    if (!_doLayoutDirty) {
        return;
    }
    updateAllPagesPosition();
    updateAllPagesSize();
    // The first and last page are remembered as the row's two ends, which scrollPages tests
    // against the view's edges. Until this has run with at least one page, scrollPages refuses to
    // move.
    _leftBoundaryChild = _pages.empty() ? nullptr : _pages.at(0);
    _rightBoundaryChild = _pages.empty() ? nullptr : _pages.at(_pages.size() - 1);
    _doLayoutDirty = false;
}

void PageView::updateAllPagesPosition() {
    const auto count = _pages.size();
    if (count == 0) {
        _curPageIdx = 0;
        return;
    }
    // Keeps the index valid for the position formula below and for the lookup on release.
    if (_curPageIdx >= count) {
        _curPageIdx = count - 1;
    }
    const float width = _contentSize.width;
    for (std::ptrdiff_t i = 0; i < count; ++i) {
        // Offsets count from the current page. In a view 400 wide with page 1 current, pages 0, 1
        // and 2 go to -400, 0 and 400.
        _pages.at(i)->setPosition(Vec2(width * static_cast<float>(i - _curPageIdx), 0.0f));
    }
}

void PageView::updateAllPagesSize() {
    for (Layout* page : _pages) {
        page->setContentSize(_contentSize);
    }
}

// Dragging

void PageView::movePages(float offset) {
    for (Layout* page : _pages) {
        page->setPosition(Vec2(page->getPositionX() + offset, page->getPositionY()));
    }
}

bool PageView::scrollPages(float touchOffset) {
    if (_pages.empty() || _leftBoundaryChild == nullptr || _rightBoundaryChild == nullptr) {
        return false;
    }
    if (_touchMoveDirection == TouchDirection::LEFT) {
        const float right = _rightBoundaryChild->getRightBoundary();
        // Moves only as far as the edge when the full step would pass it. With the last page's
        // right side at 450, a view 400 wide and a step of -80, the result would be 370, so the
        // row moves by -50 and ends flush.
        if (right + touchOffset <= _rightBoundary) {
            movePages(_rightBoundary - right);
            return false;
        }
    } else {
        const float left = _leftBoundaryChild->getLeftBoundary();
        if (left + touchOffset >= _leftBoundary) {
            movePages(_leftBoundary - left);
            return false;
        }
    }
    movePages(touchOffset);
    return true;
}

void PageView::handleMoveLogic(Touch* touch) {
    const float offset = touch->getLocation().x - touch->getPreviousLocation().x;
    // A move with no sideways part keeps the previous direction, which decides the end of the row
    // scrollPages checks.
    if (offset < 0.0f) {
        _touchMoveDirection = TouchDirection::LEFT;
    } else if (offset > 0.0f) {
        _touchMoveDirection = TouchDirection::RIGHT;
    }
    scrollPages(offset);
}

void PageView::handleReleaseLogic(Touch* /*touch*/) {
    if (_pages.empty()) {
        return;
    }
    const float x = _pages.at(_curPageIdx)->getPositionX();
    const float width = _contentSize.width;
    const auto count = _pages.size();
    // Half a page is the turning point. In a view 400 wide, a current page at -200 or further left
    // gives way to the next one, while at -150 it slides back.
    if (x <= -width / 2.0f) {
        if (_curPageIdx >= count - 1) {
            scrollPages(-x);
        } else {
            scrollToPage(_curPageIdx + 1);
        }
    } else if (x >= width / 2.0f) {
        if (_curPageIdx <= 0) {
            scrollPages(-x);
        } else {
            scrollToPage(_curPageIdx - 1);
        }
    } else {
        scrollToPage(_curPageIdx);
    }
}

void PageView::onTouchMoved(Touch* touch, Event* /*event*/) {
    const KeepAlive keepAlive(this);
    handleMoveLogic(touch);
    if (Widget* parent = getWidgetParent()) {
        parent->interceptTouchEvent(TouchEventType::MOVED, this, touch);
    }
    fireTouchEvent(TouchEventType::MOVED);
}

void PageView::onTouchEnded(Touch* touch, Event* event) {
    // Declared first so that it lasts until the method returns: members are still used after the
    // base class has handled the touch.
    const KeepAlive keepAlive(this);
    Layout::onTouchEnded(touch, event);
    handleReleaseLogic(touch);
}

void PageView::onTouchCancelled(Touch* touch, Event* event) {
    const KeepAlive keepAlive(this);
    Layout::onTouchCancelled(touch, event);
    handleReleaseLogic(touch);
}

void PageView::interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) {
    switch (event) {
        case TouchEventType::BEGAN:
            _childTouchTaken = false;
            break;
        case TouchEventType::MOVED: {
            const float offset = std::fabs(sender->getTouchBeganPosition().x - touch->getLocation().x);
            // The distance is measured from where the touch began, not from the last move. A touch
            // begun at x 100 is taken at 106, and stays taken if the finger returns to 102, until
            // the next BEGAN clears the flag.
            if (_childTouchTaken || offset > _childFocusCancelOffset) {
                // The drag is the page view's from now on: the child's touch is cancelled.
                _childTouchTaken = true;
                sender->setHighlighted(false);
                handleMoveLogic(touch);
            }
            break;
        }
        case TouchEventType::ENDED:
        case TouchEventType::CANCELED:
            if (_childTouchTaken) {
                sender->setHighlighted(false);
            }
            handleReleaseLogic(touch);
            break;
    }
}

// Settling

void PageView::scrollToPage(std::ptrdiff_t index) {
    if (index < 0 || index >= _pages.size()) {
        return;
    }
    _curPageIdx = index;
    const float x = _pages.at(index)->getPositionX();
    // The distance is signed: positive moves the row right, negative moves it left. A page at x
    // 400 gives -400 and a speed of 2000 per second, so a frame of 0.05 s moves 100 and the fourth
    // such frame ends it. A page already at 0 ends on the next update and still reports a turn.
    _autoScrollDistance = -x;
    _autoScrollSpeed = std::fabs(_autoScrollDistance) / kSettleTime;
    _autoScrollDirection = x < 0.0f ? kTowardRight : kTowardLeft;
    _isAutoScrolling = true;
}

void PageView::update(float dt) {
    if (_isAutoScrolling) {
        autoScroll(dt);
    }
}

void PageView::autoScroll(float dt) {
    float step = _autoScrollSpeed * dt;
    bool ended = false;
    if (_autoScrollDirection == kTowardRight) {
        // The last step is cut to the distance left, so a long frame can't carry the page past its
        // place.
        if (_autoScrollDistance - step <= 0.0f) {
            step = _autoScrollDistance;
            _autoScrollDistance = 0.0f;
            ended = true;
        } else {
            _autoScrollDistance -= step;
        }
        scrollPages(step);
    } else {
        if (_autoScrollDistance + step >= 0.0f) {
            step = -_autoScrollDistance;
            _autoScrollDistance = 0.0f;
            ended = true;
        } else {
            _autoScrollDistance += step;
        }
        scrollPages(-step);
    }
    if (ended) {
        // Cleared before the event, so a listener that calls scrollToPage starts a new slide that
        // is not switched off again here.
        _isAutoScrolling = false;
        pageTurningEvent();
    }
}

void PageView::pageTurningEvent() {
    if (_eventCallback) {
        // Runs a copy, because the listener may call addEventListener and replace the stored
        // function while it is still running.
        const PageViewCallback callback = _eventCallback;
        callback(this, EventType::TURNING);
    }
}

// Clone

Widget* PageView::createCloneInstance() { return PageView::create(); }

void PageView::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<PageView*>(widget);
    if (model == nullptr) {
        return;
    }
    Layout::copySpecialProperties(widget);
    _eventCallback = model->_eventCallback;
}

void PageView::copyClonedWidgetChildren(Widget* widget) {
    auto* model = dynamic_cast<PageView*>(widget);
    if (model == nullptr) {
        return;
    }
    for (Layout* page : model->_pages) {
        // A clone that is not a Layout becomes null here, and addPage ignores null.
        addPage(dynamic_cast<Layout*>(page->clone()));
    }
}

}  // namespace kumo::ui
