#pragma once

#include "kumo/foundation/Vec2.h"
#include "kumo/scene/actions/ActionInterval.h"

namespace kumo {

/// Moves a node by a delta in points. Moves stack: whatever else moves the node while this
/// runs (another move, a direct setPosition) is carried along, so several moves on one node
/// add up.
class MoveBy : public ActionInterval {
public:
    static MoveBy* create(float duration, const Vec2& deltaPosition);

    MoveBy* clone() const override;
    /// A move by the negated delta.
    MoveBy* reverse() const override;

    void startWithTarget(Node* target) override;
    void update(float time) override;

protected:
    MoveBy() = default;

    Vec2 _positionDelta;
    Vec2 _startPosition;
    Vec2 _previousPosition;
};

}  // namespace kumo
