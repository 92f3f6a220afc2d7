#pragma once

#include "kumo/scene/actions/MoveBy.h"

namespace kumo {

/// Moves a node to a position: a move by the distance from where the node stands when the
/// action starts, so other moves running at the same time still add to it.
class MoveTo : public MoveBy {
public:
    static MoveTo* create(float duration, const Vec2& position);

    MoveTo* clone() const override;
    /// A move back by the delta of the last start ((0, 0) before any start).
    MoveBy* reverse() const override;

    void startWithTarget(Node* target) override;

protected:
    MoveTo() = default;

    Vec2 _endPosition;
};

}  // namespace kumo
