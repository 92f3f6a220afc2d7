#pragma once

#include "kumo/scene/actions/ActionEase.h"

namespace kumo {

/// Quintic eases. Each one's reverse is an ease of its own kind on the reversed inner action.

/// Applies tweenfunc::quintEaseIn.
class EaseQuinticActionIn : public ActionEase {
public:
    /// Null when the action is null.
    static EaseQuinticActionIn* create(ActionInterval* action);

    EaseQuinticActionIn* clone() const override;
    /// An ease of this kind on the inner action's reverse; null when that has none.
    EaseQuinticActionIn* reverse() const override;
    void update(float time) override;

protected:
    EaseQuinticActionIn() = default;
};

/// Applies tweenfunc::quintEaseOut.
class EaseQuinticActionOut : public ActionEase {
public:
    /// Null when the action is null.
    static EaseQuinticActionOut* create(ActionInterval* action);

    EaseQuinticActionOut* clone() const override;
    /// An ease of this kind on the inner action's reverse; null when that has none.
    EaseQuinticActionOut* reverse() const override;
    void update(float time) override;

protected:
    EaseQuinticActionOut() = default;
};

/// Applies tweenfunc::quintEaseInOut.
class EaseQuinticActionInOut : public ActionEase {
public:
    /// Null when the action is null.
    static EaseQuinticActionInOut* create(ActionInterval* action);

    EaseQuinticActionInOut* clone() const override;
    /// An ease of this kind on the inner action's reverse; null when that has none.
    EaseQuinticActionInOut* reverse() const override;
    void update(float time) override;

protected:
    EaseQuinticActionInOut() = default;
};

}  // namespace kumo
