#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace host {

class RunLoop;

/// A timer in step with the display: what CADisplayLink is on the phone. The display
/// refreshes 60 times a second; a link added to a run loop calls its function on every
/// `frameInterval`-th refresh, on the main thread, until it is invalidated.
///
/// The run loop holds the links added to it; whoever created a link may keep a reference
/// to stop it later.
class DisplayLink : public std::enable_shared_from_this<DisplayLink> {
public:
    /// Refreshes of the display per second.
    static constexpr int kRefreshRate = 60;

    using Callback = std::function<void(DisplayLink& link)>;

    /// A link that calls `callback`; it does nothing until it is added to a run loop.
    static std::shared_ptr<DisplayLink> create(Callback callback);
    ~DisplayLink();
    DisplayLink(const DisplayLink&) = delete;
    DisplayLink& operator=(const DisplayLink&) = delete;

    /// Refreshes per call; values below 1 count as 1, as on the phone.
    void setFrameInterval(int interval);
    int frameInterval() const { return frameInterval_; }

    /// Adds the link to `loop`; a link is in at most one run loop, and an invalidated link
    /// in none.
    void addToRunLoop(RunLoop& loop);
    /// Takes the link out of its run loop for good; it is not called again, even when this
    /// happens inside its own call.
    void invalidate();
    bool isValid() const { return valid_; }
    RunLoop* runLoop() const { return loop_; }

    /// The time of the refresh of the last call, in seconds of the clock's steady reading.
    double timestamp() const { return timestamp_; }
    /// Seconds between two refreshes.
    double duration() const { return 1.0 / kRefreshRate; }
    /// Calls so far.
    std::uint64_t callCount() const { return calls_; }

    /// One refresh of the display, counted by the run loop the link is in.
    void refresh(double timestamp);

private:
    explicit DisplayLink(Callback callback);
    friend class RunLoop;

    Callback callback_;
    int frameInterval_ = 1;
    int refreshesSinceCall_ = 0;
    RunLoop* loop_ = nullptr;
    bool valid_ = true;
    double timestamp_ = 0;
    std::uint64_t calls_ = 0;
};

}  // namespace host
