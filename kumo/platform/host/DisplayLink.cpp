/*
 * Counts display refreshes and runs a callback on every nth one; adding and invalidating go
 * through the run loop, and loop_ is read here but not set.
 */
#include "kumo/platform/host/DisplayLink.h"

#include "kumo/platform/host/RunLoop.h"

#include <utility>

namespace host {

DisplayLink::DisplayLink(Callback callback) : callback_(std::move(callback)) {}

DisplayLink::~DisplayLink() = default;

std::shared_ptr<DisplayLink> DisplayLink::create(Callback callback) {
    return std::shared_ptr<DisplayLink>(new DisplayLink(std::move(callback)));
}

void DisplayLink::setFrameInterval(int interval) { frameInterval_ = interval < 1 ? 1 : interval; }

void DisplayLink::addToRunLoop(RunLoop& loop) {
    if (!valid_ || loop_ == &loop) {
        return;
    }
    if (loop_ != nullptr) {
        loop_->remove(this);
    }
    loop.add(this);
}

void DisplayLink::invalidate() {
    valid_ = false;
    if (loop_ != nullptr) {
        loop_->remove(this);
    }
}

void DisplayLink::refresh(double timestamp) {
    // With an interval of 3, the first two refreshes raise the counter to 1 and 2 and return; the
    // third reaches 3, resets it and calls.
    if (!valid_ || ++refreshesSinceCall_ < frameInterval_) {
        return;
    }
    refreshesSinceCall_ = 0;
    timestamp_ = timestamp;
    ++calls_;
    if (callback_) {
        // The call may invalidate this link, and with it drop the last reference.
        Callback callback = callback_;
        callback(*this);
    }
}

}  // namespace host
