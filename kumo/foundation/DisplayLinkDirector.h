#pragma once

#include "kumo/foundation/Director.h"

namespace kumo {

/// The director the platform's display link drives: one `mainLoop` per tick, on the main
/// thread. While the animation is stopped (invalid), ticks are ignored.
class DisplayLinkDirector : public Director {
public:
    DisplayLinkDirector();
    ~DisplayLinkDirector() override;

    void setAnimationInterval(double interval) override;
    void stopAnimation() override;
    void startAnimation() override;
    /// Purges when asked; otherwise draws a frame, unless stopped, and clears the current
    /// autorelease pool (also after a skipped frame).
    void mainLoop() override;

    bool isInvalid() const { return _invalid; }

protected:
    bool _invalid = false;
};

}  // namespace kumo
