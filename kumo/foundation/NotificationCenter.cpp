/*
 * Keeps registrations in one array and delivers a posted name to those that match. addObserver
 * appends unless the same registration exists, so array order is call order. postNotification
 * filters a snapshot by name, sender and handler, then checks the live array before each call,
 * which is how removals made during a post take effect.
 */
#include "kumo/foundation/NotificationCenter.h"

#include "kumo/scene/nodes/Array.h"

namespace kumo {

__NotificationCenter* __NotificationCenter::getInstance() {
    static __NotificationCenter* center = new __NotificationCenter();
    return center;
}

__NotificationCenter::__NotificationCenter() : _observers(__Array::createWithCapacity(3)) {
    _observers->retain();
}

__NotificationCenter::~__NotificationCenter() { _observers->release(); }

bool __NotificationCenter::observerExisted(Ref* target, const std::string& name, Ref* sender) const {
    for (Ref* member : *_observers) {
        auto* observer = static_cast<NotificationObserver*>(member);
        // A null sender counts as its own value here: one target registered for both null and A is
        // called twice when A posts.
        if (observer->getTarget() == target && observer->getName() == name && observer->getSender() == sender) {
            return true;
        }
    }
    return false;
}

void __NotificationCenter::addObserver(Ref* target, SEL_CallFuncO selector, const std::string& name, Ref* sender) {
    if (observerExisted(target, name, sender)) {
        return;
    }
    auto* observer = new NotificationObserver(target, selector, name, sender);
    // Hands the count of 1 from new to the pool, so no release is owed here.
    observer->autorelease();
    _observers->addObject(observer);
}

int32_t __NotificationCenter::removeAllObservers(Ref* target) {
    __Array* toRemove = __Array::create();
    for (Ref* member : *_observers) {
        if (static_cast<NotificationObserver*>(member)->getTarget() == target) {
            toRemove->addObject(member);
        }
    }
    // Matches are gathered first because removing them inside the loop would change the array
    // being walked.
    _observers->removeObjectsInArray(toRemove);
    return static_cast<int32_t>(toRemove->count());
}

void __NotificationCenter::postNotification(const std::string& name, Ref* sender) {
    // Walk a retained copy: observers may add or remove observers while being called.
    __Array* snapshot = __Array::createWithCapacity(_observers->count());
    snapshot->addObjectsFromArray(_observers);
    for (Ref* member : *snapshot) {
        auto* observer = static_cast<NotificationObserver*>(member);
        if (observer->getName() != name) {
            continue;
        }
        // Skips only two different non-null senders: an observer of A misses a post from B but
        // gets one from null.
        if (observer->getSender() != sender && observer->getSender() != nullptr && sender != nullptr) {
            continue;
        }
        if (observer->getHandler() != 0) {
            continue;
        }
        // Removed by an earlier observer of this post: no longer registered, not called.
        if (!_observers->containsObject(observer)) {
            continue;
        }
        observer->performSelector(sender);
    }
}

void __NotificationCenter::postNotification(const std::string& name) { postNotification(name, nullptr); }

}  // namespace kumo
