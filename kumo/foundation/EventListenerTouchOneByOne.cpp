/*
 * Builds listeners that follow single touches and remember which ones they have claimed. The
 * claimed list is plain bookkeeping: the code here neither fills it when a touch begins nor
 * empties it when one ends, so the caller must pair addClaimedTouch with removeClaimedTouch.
 * Touches are compared by pointer and are not retained.
 */
#include "kumo/foundation/EventListenerTouchOneByOne.h"

#include <algorithm>

namespace kumo {

const EventListener::ListenerID EventListenerTouchOneByOne::LISTENER_ID = "__km_touch_one_by_one";

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create() {
    auto* listener = new EventListenerTouchOneByOne();
    if (!listener->init()) {
        delete listener;
        return nullptr;
    }
    listener->autorelease();
    return listener;
}

EventListenerTouchOneByOne::EventListenerTouchOneByOne() = default;

EventListenerTouchOneByOne::~EventListenerTouchOneByOne() = default;

bool EventListenerTouchOneByOne::init() {
    // No generic entry: the dispatcher calls the four callbacks itself.
    return EventListener::init(Type::TOUCH_ONE_BY_ONE, LISTENER_ID, nullptr);
}

void EventListenerTouchOneByOne::setSwallowTouches(bool swallow) {
    needSwallow = swallow;
}

// Appends without looking for a duplicate: a touch added twice needs two removals before
// hasClaimedTouch answers false.
void EventListenerTouchOneByOne::addClaimedTouch(Touch* touch) {
    claimedTouches.push_back(touch);
}

bool EventListenerTouchOneByOne::removeClaimedTouch(Touch* touch) {
    const auto found = std::find(claimedTouches.begin(), claimedTouches.end(), touch);
    if (found == claimedTouches.end()) {
        return false;
    }
    // Erases the first match and keeps the order of the remaining touches.
    claimedTouches.erase(found);
    return true;
}

bool EventListenerTouchOneByOne::hasClaimedTouch(const Touch* touch) const {
    return std::find(claimedTouches.begin(), claimedTouches.end(), touch) != claimedTouches.end();
}

bool EventListenerTouchOneByOne::checkAvailable() const {
    return static_cast<bool>(onTouchBegan);
}

EventListenerTouchOneByOne* EventListenerTouchOneByOne::clone() const {
    EventListenerTouchOneByOne* copy = create();
    if (copy == nullptr) {
        return nullptr;
    }
    copy->onTouchBegan = onTouchBegan;
    copy->onTouchMoved = onTouchMoved;
    copy->onTouchEnded = onTouchEnded;
    copy->onTouchCancelled = onTouchCancelled;
    // The copy also takes over touches in progress; from here on the two lists change
    // independently.
    copy->claimedTouches = claimedTouches;
    copy->needSwallow = needSwallow;
    return copy;
}

}  // namespace kumo
