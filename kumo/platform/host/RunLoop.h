#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace host {

class DisplayLink;

/// The main thread's run loop: what NSRunLoop is on the phone, for the sources this program
/// has, the display and one-shot timers. Each `refresh` is one refresh of the display: a
/// virtual clock moves on by 1/60 s, the timers that are due run, then every display link
/// added here counts the refresh and, on its turn, runs. While the application is in the
/// background the loop is suspended: time passes, timers and display links wait. Main
/// thread only.
class RunLoop {
public:
    /// The main thread's run loop.
    static RunLoop& main();

    RunLoop();
    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    /// One refresh of the display.
    void refresh();
    /// Refreshes so far.
    std::uint64_t refreshCount() const { return refreshes_; }

    void setSuspended(bool suspended) { suspended_ = suspended; }
    bool isSuspended() const { return suspended_; }

    /// Display links in this loop.
    std::size_t displayLinkCount() const { return links_.size(); }

    /// Runs `function` once, at the first refresh when `delay` has passed on the clock's
    /// steady reading (what a service's callback on the main queue is on the phone).
    /// Timers due at the same refresh run in the order of their due times, then of arrival.
    void performAfter(std::chrono::nanoseconds delay, std::function<void()> function);
    /// Timers not run yet.
    std::size_t pendingTimerCount() const { return timers_.size(); }

    /// Invalidates every display link, drops the timers and forgets the refresh count.
    /// For tests.
    void reset();

private:
    friend class DisplayLink;
    void add(DisplayLink* link);
    void remove(DisplayLink* link);
    void runDueTimers();

    struct Timer {
        std::int64_t due;  // steady nanoseconds
        std::uint64_t order;
        std::function<void()> function;
    };

    // The loop holds its links; the shared pointers come from the links themselves.
    std::vector<std::shared_ptr<DisplayLink>> links_;
    std::vector<Timer> timers_;
    std::uint64_t timerOrder_ = 0;
    std::uint64_t refreshes_ = 0;
    bool suspended_ = false;
};

}  // namespace host
