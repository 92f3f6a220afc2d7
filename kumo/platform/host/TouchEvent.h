#pragma once

#include <cstdint>
#include <vector>

namespace host {

/// One finger's report: what a UITouch is on the phone. `id` stays the same from the
/// finger's down to its up; x and y are pixels of the screen, from its top-left corner.
struct TouchEvent {
    std::intptr_t id = 0;
    float x = 0;
    float y = 0;
};

enum class TouchPhase { Began, Moved, Ended, Cancelled };

/// The view that receives the screen's touches: every finger of one report comes in one
/// call, in the order the platform gave them.
class TouchTarget {
public:
    virtual ~TouchTarget() = default;
    virtual void touchesBegan(const std::vector<TouchEvent>& touches) = 0;
    virtual void touchesMoved(const std::vector<TouchEvent>& touches) = 0;
    virtual void touchesEnded(const std::vector<TouchEvent>& touches) = 0;
    virtual void touchesCancelled(const std::vector<TouchEvent>& touches) = 0;
};

}  // namespace host
