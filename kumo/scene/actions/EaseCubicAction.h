#pragma once

#include "kumo/scene/actions/ActionEase.h"

namespace kumo {

/// Cubic eases. Each one's reverse is an ease of its own kind on the reversed inner action.

/// Applies tweenfunc::cubicEaseIn.
class EaseCubicActionIn : public ActionEase {
public:
    /// Null when the action is null.
    static EaseCubicActionIn* create(ActionInterval* action);

    EaseCubicActionIn* clone() const override;
    /// An ease of this kind on the inner action's reverse; null when that has none.
    EaseCubicActionIn* reverse() const override;
    void update(float time) override;

protected:
    EaseCubicActionIn() = default;
};

/// Applies tweenfunc::cubicEaseOut.
class EaseCubicActionOut : public ActionEase {
public:
    /// Null when the action is null.
    static EaseCubicActionOut* create(ActionInterval* action);

    EaseCubicActionOut* clone() const override;
    /// An ease of this kind on the inner action's reverse; null when that has none.
    EaseCubicActionOut* reverse() const override;
    void update(float time) override;

protected:
    EaseCubicActionOut() = default;
};

/// Applies tweenfunc::cubicEaseInOut.
class EaseCubicActionInOut : public ActionEase {
public:
    /// Null when the action is null.
    static EaseCubicActionInOut* create(ActionInterval* action);

    EaseCubicActionInOut* clone() const override;
    /// An ease of this kind on the inner action's reverse; null when that has none.
    EaseCubicActionInOut* reverse() const override;
    void update(float time) override;

protected:
    EaseCubicActionInOut() = default;
};

}  // namespace kumo
