/*
 * Fits the design resolution into the frame and feeds platform touches to the engine.
 * setDesignResolutionSize derives the two scales and the centred viewport, and the viewport,
 * scissor and touch conversions all work from those values. A finger's begin call takes a slot and
 * creates its Touch, move calls find that Touch through the id map, and the end or cancel call
 * frees the slot and releases the Touch.
 */
#include "kumo/platform/GLViewProtocol.h"

#include "kumo/foundation/Director.h"
#include "kumo/foundation/EventDispatcher.h"
#include "kumo/foundation/Touch.h"
#include "kumo/platform/GLES.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

namespace kumo {

namespace {

// Touch bookkeeping shared by every view: the platform delivers one set of fingers.
Touch* g_touches[GLViewProtocol::MAX_TOUCHES] = {};
// Bit i is set while slot i is taken. It changes together with g_touches and the id map: a bit
// left set would lose its slot for good.
unsigned int g_indexBitsUsed = 0;
// Platform finger id to slot index. An entry exists from the finger's accepted begin until its end
// or cancel.
std::map<intptr_t, int> g_touchIdReorderMap;

/// The lowest free slot, taken; -1 when all are in use.
int getUnusedIndex() {
    // Lowest first, so indices are reused: with slots 0 and 1 taken, lifting finger 0 leaves only
    // bit 1 set and the next finger gets 0 again.
    for (int i = 0; i < GLViewProtocol::MAX_TOUCHES; ++i) {
        const unsigned int bit = 1u << i;
        if ((g_indexBitsUsed & bit) == 0) {
            g_indexBitsUsed |= bit;
            return i;
        }
    }
    return -1;
}

void removeUsedIndexBit(int index) {
    // The range test keeps the shift defined for an index such as -1.
    if (index >= 0 && index < GLViewProtocol::MAX_TOUCHES) {
        g_indexBitsUsed &= ~(1u << index);
    }
}

void dispatchTouchEvent(EventTouch& event) {
    // Without a dispatcher the event is dropped. The event lives on the caller's stack, so its
    // address is good only during this call.
    if (EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher()) {
        dispatcher->dispatchEvent(&event);
    }
}

/// Truncation toward zero, as GL boxes take integers; out-of-range values are clamped.
GLint toGLint(float value) {
    // Only NaN differs from itself. It has to be caught before the clamp, which would pass it
    // through to a cast with undefined behaviour.
    if (!(value == value)) {
        return 0;
    }
    const float limit = 2147483520.0f;  // largest float below 2^31
    return static_cast<GLint>(std::clamp(value, -limit, limit));
}

}  // namespace

GLViewProtocol::GLViewProtocol() = default;

GLViewProtocol::~GLViewProtocol() = default;

void GLViewProtocol::pollEvents() {}

const Size& GLViewProtocol::getFrameSize() const { return screenSize; }

void GLViewProtocol::setFrameSize(float width, float height) {
    screenSize = Size(width, height);
    // Scales and viewport keep their earlier values here, so a design resolution has to be set
    // again after the frame size changes.
    designResolutionSize = screenSize;
}

Size GLViewProtocol::getVisibleSize() const {
    // Under NO_BORDER the frame shows only part of the design. A 1000 x 500 frame with a 500 x 500
    // design has scale 2, so 500 x 250 design units are visible.
    if (resolutionPolicy == ResolutionPolicy::NO_BORDER) {
        return Size(screenSize.width / scaleX, screenSize.height / scaleY);
    }
    return designResolutionSize;
}

Vec2 GLViewProtocol::getVisibleOrigin() const {
    if (resolutionPolicy == ResolutionPolicy::NO_BORDER) {
        // Half of the hidden part on each axis. In the same 1000 x 500 example the origin is (0,
        // (500 - 250) / 2) = (0, 125).
        return Vec2((designResolutionSize.width - screenSize.width / scaleX) / 2,
                    (designResolutionSize.height - screenSize.height / scaleY) / 2);
    }
    return Vec2::ZERO;
}

Rect GLViewProtocol::getVisibleRect() const {
    const Vec2 origin = getVisibleOrigin();
    const Size size = getVisibleSize();
    return Rect(origin.x, origin.y, size.width, size.height);
}

void GLViewProtocol::setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
    if (width == 0.0f || height == 0.0f) {
        return;
    }
    designResolutionSize = Size(width, height);
    resolutionPolicy = policy;
    updateDesignResolutionSize();
}

const Size& GLViewProtocol::getDesignResolutionSize() const { return designResolutionSize; }

void GLViewProtocol::updateDesignResolutionSize() {
    // Written so that NaN sizes fail the test as well.
    if (!(screenSize.width > 0 && screenSize.height > 0 && designResolutionSize.width > 0 &&
          designResolutionSize.height > 0)) {
        return;
    }
    scaleX = screenSize.width / designResolutionSize.width;
    scaleY = screenSize.height / designResolutionSize.height;

    switch (resolutionPolicy) {
    case ResolutionPolicy::NO_BORDER:
        // The larger scale covers the whole frame and lets the design overflow. Scales 2 and 1
        // become 2, and a 500 x 500 design gets a 1000 x 1000 viewport.
        scaleX = scaleY = std::max(scaleX, scaleY);
        break;
    case ResolutionPolicy::SHOW_ALL:
        // The smaller scale keeps the whole design on screen and leaves bars. Scales 2 and 1
        // become 1, so a 500 x 500 design sits in a 1000 x 500 frame with 250 pixels free on
        // either side.
        scaleX = scaleY = std::min(scaleX, scaleY);
        break;
    case ResolutionPolicy::FIXED_HEIGHT:
        scaleX = scaleY;
        // The design height stays and the width is replaced to fill the frame. Rounding up leaves
        // no uncovered strip: a frame 1001 wide at scale 2 gives 501 units, not 500.5.
        designResolutionSize.width = std::ceil(screenSize.width / scaleX);
        break;
    case ResolutionPolicy::FIXED_WIDTH:
        scaleY = scaleX;
        // The same with the axes swapped: a 1000 x 500 frame and a 400 x 250 design give scale 2.5
        // and a new height of 200.
        designResolutionSize.height = std::ceil(screenSize.height / scaleY);
        break;
    // Both scales stay independent, so the design is stretched to the exact frame.
    case ResolutionPolicy::EXACT_FIT:
    case ResolutionPolicy::UNKNOWN:
        break;
    }

    const float viewPortW = designResolutionSize.width * scaleX;
    const float viewPortH = designResolutionSize.height * scaleY;
    // Centred in the frame. The origin turns negative when the design overflows: a height of 1000
    // in a frame of 500 starts at -250.
    viewPortRect.setRect((screenSize.width - viewPortW) / 2, (screenSize.height - viewPortH) / 2, viewPortW,
                         viewPortH);

    // Comes last because the fixed policies above may have changed the design size.
    Director::getInstance()->updateWinSizeInPoints(designResolutionSize);
}

void GLViewProtocol::setViewPortInPoints(float x, float y, float w, float h) {
    glViewport(toGLint(x * scaleX + viewPortRect.origin.x), toGLint(y * scaleY + viewPortRect.origin.y),
               toGLint(w * scaleX), toGLint(h * scaleY));
}

void GLViewProtocol::setScissorInPoints(float x, float y, float w, float h) {
    // GL refuses a negative side and keeps the old box: an empty box clips everything instead.
    glScissor(toGLint(x * scaleX + viewPortRect.origin.x), toGLint(y * scaleY + viewPortRect.origin.y),
              std::max(toGLint(w * scaleX), 0), std::max(toGLint(h * scaleY), 0));
}

bool GLViewProtocol::isScissorEnabled() { return glIsEnabled(GL_SCISSOR_TEST) != GL_FALSE; }

Rect GLViewProtocol::getScissorRect() {
    GLfloat params[4] = {};
    glGetFloatv(GL_SCISSOR_BOX, params);
    // Undoes the conversion in setScissorInPoints, except for what truncation dropped: at scale 1
    // with no offset, an x of 0.7 reads back as 0.
    return Rect((params[0] - viewPortRect.origin.x) / scaleX, (params[1] - viewPortRect.origin.y) / scaleY,
                params[2] / scaleX, params[3] / scaleY);
}

void GLViewProtocol::setViewName(const std::string& viewname) { viewName = viewname; }

Vec2 GLViewProtocol::toDesignPoint(float x, float y) const {
    // Positions outside the viewport are not clipped. With the viewport starting at x = 250 and
    // scale 1, pixel 300 becomes 50 and pixel 100 becomes -150.
    return Vec2((x - viewPortRect.origin.x) / scaleX, (y - viewPortRect.origin.y) / scaleY);
}

void GLViewProtocol::handleTouchesBegin(int num, intptr_t ids[], float xs[], float ys[]) {
    EventTouch touchEvent;
    for (int i = 0; i < num; ++i) {
        const intptr_t id = ids[i];
        // A finger already tracked keeps its slot and Touch. Starting it again would take a second
        // slot that no end call could find.
        if (g_touchIdReorderMap.count(id) != 0) {
            continue;
        }
        // Every slot taken: this finger is ignored for its whole life.
        const int unusedIndex = getUnusedIndex();
        if (unusedIndex < 0) {
            continue;
        }
        // The reference from new belongs to the slot until the finger ends or is cancelled.
        Touch* touch = new Touch();
        g_touches[unusedIndex] = touch;
        const Vec2 point = toDesignPoint(xs[i], ys[i]);
        touch->setTouchInfo(unusedIndex, point.x, point.y);
        g_touchIdReorderMap.emplace(id, unusedIndex);
        touchEvent.addTouch(touch);
    }
    if (touchEvent.getTouches().empty()) {
        return;
    }
    touchEvent.setEventCode(EventTouch::EventCode::BEGAN);
    dispatchTouchEvent(touchEvent);
}

void GLViewProtocol::handleTouchesMove(int num, intptr_t ids[], float xs[], float ys[]) {
    EventTouch touchEvent;
    for (int i = 0; i < num; ++i) {
        auto found = g_touchIdReorderMap.find(ids[i]);
        // Fingers turned away at begin have no entry, so their moves end here.
        if (found == g_touchIdReorderMap.end()) {
            continue;
        }
        Touch* touch = g_touches[found->second];
        if (touch == nullptr) {
            continue;
        }
        const Vec2 point = toDesignPoint(xs[i], ys[i]);
        touch->setTouchInfo(found->second, point.x, point.y);
        touchEvent.addTouch(touch);
    }
    if (touchEvent.getTouches().empty()) {
        return;
    }
    touchEvent.setEventCode(EventTouch::EventCode::MOVED);
    dispatchTouchEvent(touchEvent);
}

void GLViewProtocol::handleTouchesOfEndOrCancel(EventTouch::EventCode eventCode, int num, intptr_t ids[],
                                                float xs[], float ys[]) {
    EventTouch touchEvent;
    for (int i = 0; i < num; ++i) {
        // Unknown fingers are skipped; the others still end.
        auto found = g_touchIdReorderMap.find(ids[i]);
        if (found == g_touchIdReorderMap.end()) {
            continue;
        }
        // Copied first, because erase invalidates the iterator.
        const int index = found->second;
        g_touchIdReorderMap.erase(found);
        Touch* touch = g_touches[index];
        // The slot is emptied before the dispatch, so a touch that begins while listeners run can
        // already use it. An id repeated in the same call finds no map entry and is skipped.
        g_touches[index] = nullptr;
        removeUsedIndexBit(index);
        if (touch == nullptr) {
            continue;
        }
        const Vec2 point = toDesignPoint(xs[i], ys[i]);
        touch->setTouchInfo(index, point.x, point.y);
        touchEvent.addTouch(touch);
    }
    if (touchEvent.getTouches().empty()) {
        return;
    }
    touchEvent.setEventCode(eventCode);
    dispatchTouchEvent(touchEvent);

    // The slots are already free; the touches live on only where a listener kept them.
    const std::vector<Touch*> touches = touchEvent.getTouches();
    // Released only after the dispatch, since listeners read these touches while it runs.
    for (Touch* touch : touches) {
        touch->release();
    }
}

void GLViewProtocol::handleTouchesEnd(int num, intptr_t ids[], float xs[], float ys[]) {
    handleTouchesOfEndOrCancel(EventTouch::EventCode::ENDED, num, ids, xs, ys);
}

void GLViewProtocol::handleTouchesCancel(int num, intptr_t ids[], float xs[], float ys[]) {
    handleTouchesOfEndOrCancel(EventTouch::EventCode::CANCELLED, num, ids, xs, ys);
}

}  // namespace kumo
