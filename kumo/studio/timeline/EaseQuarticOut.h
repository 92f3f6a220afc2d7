#pragma once

#include "kumo/scene/actions/ActionEase.h"

namespace studio {

/// The quartic ease-out of the timelines' tween type 11: 1 - (t - 1)^4. The engine has
/// this curve only as a tween function, not as an ease action of its own.
class EaseQuarticOut : public kumo::ActionEase {
public:
    /// Null when the action is null.
    static EaseQuarticOut* create(kumo::ActionInterval* action);

    EaseQuarticOut* clone() const override;
    /// The same ease on the inner action's reverse; null when that has none.
    EaseQuarticOut* reverse() const override;
    void update(float time) override;

protected:
    EaseQuarticOut() = default;
};

}  // namespace studio
