#pragma once
// The engine's frame clock: a display link on the main run loop that, on every tick, makes
// the GL view's context current and runs one director main loop.

#include <memory>

namespace host {
class DisplayLink;
}  // namespace host

class KMDirectorCaller {
public:
    /// The shared caller, created on first use.
    static KMDirectorCaller* sharedDirectorCaller();
    /// Stops the shared caller's display link and deletes it.
    static void destroy();

    /// Replaces the display link with a new one at `interval` refreshes per tick.
    void startMainLoop();
    /// Invalidates the display link; ticks stop.
    void stopMainLoop();
    /// The interval in refreshes becomes `seconds` × 60, truncated (at least 1); the
    /// display link is re-created with it.
    void setAnimationInterval(double seconds);
    /// One tick: the view's context is made current and the director runs a main loop.
    /// Without a GL view to draw into, the tick is skipped.
    void doCaller(host::DisplayLink& displayLink);

    int interval() const { return interval_; }
    void setInterval(int interval) { interval_ = interval; }
    /// The running display link, or null.
    host::DisplayLink* displayLink() const { return displayLink_.get(); }

private:
    KMDirectorCaller() = default;
    ~KMDirectorCaller();
    KMDirectorCaller(const KMDirectorCaller&) = delete;
    KMDirectorCaller& operator=(const KMDirectorCaller&) = delete;

    void createDisplayLink();

    // The run loop holds the link too; this is the caller's handle on it.
    std::shared_ptr<host::DisplayLink> displayLink_;
    int interval_ = 1;
    bool reportedMissingView_ = false;
};
