#pragma once

#include "kumo/scene/actions/ActionEase.h"

namespace kumo {

/// Back eases overshoot: in first moves backwards below 0, out passes 1 and comes back.

/// Applies tweenfunc::backEaseIn.
class EaseBackIn : public ActionEase {
public:
    /// Null when the action is null.
    static EaseBackIn* create(ActionInterval* action);

    EaseBackIn* clone() const override;
    /// EaseBackOut on the inner action's reverse; null when that has none.
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseBackIn() = default;
};

/// Applies tweenfunc::backEaseOut.
class EaseBackOut : public ActionEase {
public:
    /// Null when the action is null.
    static EaseBackOut* create(ActionInterval* action);

    EaseBackOut* clone() const override;
    /// EaseBackIn on the inner action's reverse; null when that has none.
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseBackOut() = default;
};

/// Applies tweenfunc::backEaseInOut.
class EaseBackInOut : public ActionEase {
public:
    /// Null when the action is null.
    static EaseBackInOut* create(ActionInterval* action);

    EaseBackInOut* clone() const override;
    /// An ease of this kind on the inner action's reverse; null when that has none.
    EaseBackInOut* reverse() const override;
    void update(float time) override;

protected:
    EaseBackInOut() = default;
};

}  // namespace kumo
