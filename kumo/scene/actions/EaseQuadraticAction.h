#pragma once

#include "kumo/scene/actions/ActionEase.h"

namespace kumo {

/// Quadratic eases. Each one's reverse is an ease of its own kind on the reversed inner
/// action.

/// Applies tweenfunc::quadraticIn.
class EaseQuadraticActionIn : public ActionEase {
public:
    /// Null when the action is null.
    static EaseQuadraticActionIn* create(ActionInterval* action);

    EaseQuadraticActionIn* clone() const override;
    /// An ease of this kind on the inner action's reverse; null when that has none.
    EaseQuadraticActionIn* reverse() const override;
    void update(float time) override;

protected:
    EaseQuadraticActionIn() = default;
};

/// Applies tweenfunc::quadraticOut.
class EaseQuadraticActionOut : public ActionEase {
public:
    /// Null when the action is null.
    static EaseQuadraticActionOut* create(ActionInterval* action);

    EaseQuadraticActionOut* clone() const override;
    /// An ease of this kind on the inner action's reverse; null when that has none.
    EaseQuadraticActionOut* reverse() const override;
    void update(float time) override;

protected:
    EaseQuadraticActionOut() = default;
};

/// Applies tweenfunc::quadraticInOut.
class EaseQuadraticActionInOut : public ActionEase {
public:
    /// Null when the action is null.
    static EaseQuadraticActionInOut* create(ActionInterval* action);

    EaseQuadraticActionInOut* clone() const override;
    /// An ease of this kind on the inner action's reverse; null when that has none.
    EaseQuadraticActionInOut* reverse() const override;
    void update(float time) override;

protected:
    EaseQuadraticActionInOut() = default;
};

}  // namespace kumo
