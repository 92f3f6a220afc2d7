#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace host {

class DisplayLink;

/// The main thread's run loop: what NSRunLoop is on the phone, for the one source this
/// program has, the display. Each `refresh` is one refresh of the display: a virtual clock
/// moves on by 1/60 s, then every display link added here counts it and, on its turn,
/// runs. While the application is in the background the loop is suspended: time passes,
/// display links are not called. Main thread only.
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

    /// Invalidates every display link and forgets the refresh count. For tests.
    void reset();

private:
    friend class DisplayLink;
    void add(DisplayLink* link);
    void remove(DisplayLink* link);

    // The loop holds its links; the shared pointers come from the links themselves.
    std::vector<std::shared_ptr<DisplayLink>> links_;
    std::uint64_t refreshes_ = 0;
    bool suspended_ = false;
};

}  // namespace host
