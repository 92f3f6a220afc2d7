#include "kumo/platform/host/RunLoop.h"

#include "kumo/platform/host/Clock.h"
#include "kumo/platform/host/DisplayLink.h"

#include <algorithm>
#include <cstdint>

namespace host {

RunLoop& RunLoop::main() {
    // Never destroyed: views and display links may still talk to it while the process ends.
    static RunLoop* loop = new RunLoop();
    return *loop;
}

RunLoop::RunLoop() = default;

RunLoop::~RunLoop() {
    for (const auto& link : links_) {
        link->loop_ = nullptr;
    }
}

void RunLoop::refresh() {
    ++refreshes_;
    Clock& clock = Clock::current();
    if (clock.isVirtual()) {
        clock.advanceFraction(1, DisplayLink::kRefreshRate);
    }
    if (suspended_) {
        return;
    }
    runDueTimers();
    const double timestamp = static_cast<double>(clock.steadyNanoseconds()) / 1e9;
    // A link's call may add or invalidate links: walk a snapshot; links added now wait for
    // the next refresh, links invalidated now are skipped.
    const std::vector<std::shared_ptr<DisplayLink>> snapshot = links_;
    for (const auto& link : snapshot) {
        if (link->isValid() && link->loop_ == this) {
            link->refresh(timestamp);
        }
    }
}

void RunLoop::performAfter(std::chrono::nanoseconds delay, std::function<void()> function) {
    if (!function) {
        return;
    }
    const std::int64_t now = Clock::current().steadyNanoseconds();
    const std::int64_t step = std::max<std::int64_t>(delay.count(), 0);
    const std::int64_t due = step > INT64_MAX - now ? INT64_MAX : now + step;
    timers_.push_back({due, timerOrder_++, std::move(function)});
}

void RunLoop::runDueTimers() {
    const std::int64_t now = Clock::current().steadyNanoseconds();
    // A timer may add timers: those wait for a later refresh.
    std::vector<Timer> due;
    for (auto it = timers_.begin(); it != timers_.end();) {
        if (it->due <= now) {
            due.push_back(std::move(*it));
            it = timers_.erase(it);
        } else {
            ++it;
        }
    }
    std::sort(due.begin(), due.end(), [](const Timer& a, const Timer& b) {
        return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    for (Timer& timer : due) {
        timer.function();
    }
}

void RunLoop::reset() {
    timers_.clear();
    const std::vector<std::shared_ptr<DisplayLink>> snapshot = links_;
    for (const auto& link : snapshot) {
        link->invalidate();
    }
    refreshes_ = 0;
    suspended_ = false;
}

void RunLoop::add(DisplayLink* link) {
    link->loop_ = this;
    links_.push_back(link->shared_from_this());
}

void RunLoop::remove(DisplayLink* link) {
    // The link may live only through this loop: keep it until it is fully taken out.
    std::shared_ptr<DisplayLink> keep;
    auto it = std::find_if(links_.begin(), links_.end(), [link](const auto& held) { return held.get() == link; });
    if (it != links_.end()) {
        keep = *it;
        links_.erase(it);
    }
    link->loop_ = nullptr;
}

}  // namespace host
