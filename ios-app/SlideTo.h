#pragma once

#include "kumo/foundation/Vec2.h"
#include "kumo/scene/actions/ActionInterval.h"

/// Moves a node in a straight line to a position.
class SlideTo : public kumo::ActionInterval {
public:
    static SlideTo* create(float duration, const kumo::Vec2& position);

    SlideTo* clone() const override;
    /// There is no way back to a start that is known only when the slide starts.
    SlideTo* reverse() const override { return nullptr; }

    void startWithTarget(kumo::Node* target) override;
    void update(float time) override;

private:
    SlideTo() = default;

    kumo::Vec2 _start;
    kumo::Vec2 _end;
};
