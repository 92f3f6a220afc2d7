#pragma once

#include "kumo/foundation/Vec2.h"
#include "kumo/scene/actions/ActionInterval.h"

/// Moves a node by an offset.
class SlideBy : public kumo::ActionInterval {
public:
    static SlideBy* create(float duration, const kumo::Vec2& offset);

    SlideBy* clone() const override;
    /// The slide back by the opposite offset.
    SlideBy* reverse() const override;

    void startWithTarget(kumo::Node* target) override;
    void update(float time) override;

private:
    SlideBy() = default;

    kumo::Vec2 _start;
    kumo::Vec2 _offset;
};
