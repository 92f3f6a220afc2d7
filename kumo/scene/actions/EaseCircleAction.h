#pragma once

#include "kumo/scene/actions/ActionEase.h"

namespace kumo {

/// Circular eases: arcs of a quarter circle. Each one's reverse is an ease of its own kind on
/// the reversed inner action.

/// Applies tweenfunc::circEaseIn.
class EaseCircleActionIn : public ActionEase {
public:
    /// Null when the action is null.
    static EaseCircleActionIn* create(ActionInterval* action);

    EaseCircleActionIn* clone() const override;
    /// An ease of this kind on the inner action's reverse; null when that has none.
    EaseCircleActionIn* reverse() const override;
    void update(float time) override;

protected:
    EaseCircleActionIn() = default;
};

/// Applies tweenfunc::circEaseOut.
class EaseCircleActionOut : public ActionEase {
public:
    /// Null when the action is null.
    static EaseCircleActionOut* create(ActionInterval* action);

    EaseCircleActionOut* clone() const override;
    /// An ease of this kind on the inner action's reverse; null when that has none.
    EaseCircleActionOut* reverse() const override;
    void update(float time) override;

protected:
    EaseCircleActionOut() = default;
};

/// Applies tweenfunc::circEaseInOut.
class EaseCircleActionInOut : public ActionEase {
public:
    /// Null when the action is null.
    static EaseCircleActionInOut* create(ActionInterval* action);

    EaseCircleActionInOut* clone() const override;
    /// An ease of this kind on the inner action's reverse; null when that has none.
    EaseCircleActionInOut* reverse() const override;
    void update(float time) override;

protected:
    EaseCircleActionInOut() = default;
};

}  // namespace kumo
