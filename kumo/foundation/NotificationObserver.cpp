/*
 * Stores one registration and makes its call; the notification centre does the matching through
 * the getters before it uses performSelector.
 */
#include "kumo/foundation/NotificationObserver.h"

namespace kumo {

NotificationObserver::NotificationObserver(Ref* target, SEL_CallFuncO selector, const std::string& name,
                                           Ref* sender)
    : _target(target), _selector(selector), _name(name), _sender(sender) {}

NotificationObserver::~NotificationObserver() = default;

void NotificationObserver::performSelector(Ref* sender) {
    // When both senders are null, the selector receives null.
    if (_target == nullptr || _selector == nullptr) {
        return;
    }
    (_target->*_selector)(sender != nullptr ? sender : _sender);
}

}  // namespace kumo
