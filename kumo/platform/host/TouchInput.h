#pragma once

#include "kumo/platform/host/TouchEvent.h"

#include <map>
#include <vector>

namespace host {

/// Routes the screen's touches (the mouse, touch screens, a script) to the view that takes
/// them, and remembers which fingers are down so that they can be cancelled when the
/// application leaves the foreground. Main thread only.
class TouchInput {
public:
    /// The finger the mouse plays; touch-screen fingers and scripts use other ids.
    static constexpr std::intptr_t kMouseTouchId = -1;

    static TouchInput& shared();

    /// The view that receives touches from now on; null: touches are dropped.
    void setTarget(TouchTarget* target) { target_ = target; }
    TouchTarget* target() const { return target_; }
    /// Forgets `target` if it is the current one (a view going away).
    void removeTarget(TouchTarget* target);

    /// Hands one report to the target. False (and nothing delivered) when there is no
    /// target or no touch. The fingers' down state follows the report either way.
    bool deliver(TouchPhase phase, const std::vector<TouchEvent>& touches);

    /// Delivers a cancel for every finger still down; false when none was.
    bool cancelAll();

    bool isDown(std::intptr_t id) const { return down_.count(id) != 0; }
    std::size_t fingersDown() const { return down_.size(); }

    /// No target, no finger down. For tests.
    void reset();

private:
    TouchTarget* target_ = nullptr;
    std::map<std::intptr_t, TouchEvent> down_;
};

}  // namespace host
