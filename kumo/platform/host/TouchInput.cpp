/*
 * Keeps a map of the fingers that are down and passes each touch report to the current target, if
 * there is one. The map follows the reports even without a target, and cancelling everything goes
 * through the same delivery path, which empties it.
 */
#include "kumo/platform/host/TouchInput.h"

namespace host {

TouchInput& TouchInput::shared() {
    // Never destroyed: views and display links may still talk to it while the process ends.
    static TouchInput* input = new TouchInput();
    return *input;
}

void TouchInput::removeTarget(TouchTarget* target) {
    // A view that goes away late must not detach the one that has replaced it.
    if (target_ == target) {
        target_ = nullptr;
    }
}

bool TouchInput::deliver(TouchPhase phase, const std::vector<TouchEvent>& touches) {
    for (const TouchEvent& touch : touches) {
        if (phase == TouchPhase::Began || phase == TouchPhase::Moved) {
            down_[touch.id] = touch;
        } else {
            down_.erase(touch.id);
        }
    }
    if (target_ == nullptr || touches.empty()) {
        return false;
    }
    switch (phase) {
        case TouchPhase::Began:
            target_->touchesBegan(touches);
            break;
        case TouchPhase::Moved:
            target_->touchesMoved(touches);
            break;
        case TouchPhase::Ended:
            target_->touchesEnded(touches);
            break;
        case TouchPhase::Cancelled:
            target_->touchesCancelled(touches);
            break;
    }
    return true;
}

bool TouchInput::cancelAll() {
    if (down_.empty()) {
        return false;
    }
    // Copied out first, because deliver erases these entries from down_ as it goes.
    std::vector<TouchEvent> touches;
    touches.reserve(down_.size());
    for (const auto& [id, touch] : down_) {
        touches.push_back(touch);
    }
    deliver(TouchPhase::Cancelled, touches);
    return true;
}

void TouchInput::reset() {
    target_ = nullptr;
    down_.clear();
}

}  // namespace host
