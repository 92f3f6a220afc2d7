#pragma once

#include "kumo/scene/actions/ActionEase.h"

namespace kumo {

/// Quartic eases (there is no quartic out ease). Each one's reverse is an ease of its own
/// kind on the reversed inner action.

/// Applies tweenfunc::quartEaseIn.
class EaseQuarticActionIn : public ActionEase {
public:
    /// Null when the action is null.
    static EaseQuarticActionIn* create(ActionInterval* action);

    EaseQuarticActionIn* clone() const override;
    /// An ease of this kind on the inner action's reverse; null when that has none.
    EaseQuarticActionIn* reverse() const override;
    void update(float time) override;

protected:
    EaseQuarticActionIn() = default;
};

/// Applies tweenfunc::quartEaseInOut.
class EaseQuarticActionInOut : public ActionEase {
public:
    /// Null when the action is null.
    static EaseQuarticActionInOut* create(ActionInterval* action);

    EaseQuarticActionInOut* clone() const override;
    /// An ease of this kind on the inner action's reverse; null when that has none.
    EaseQuarticActionInOut* reverse() const override;
    void update(float time) override;

protected:
    EaseQuarticActionInOut() = default;
};

}  // namespace kumo
