#pragma once

#include "kumo/scene/actions/ActionEase.h"

namespace kumo {

/// Exponential eases: 2 to the power of a multiple of the time. The in ease ends at 0.999 and
/// the in-out ease runs from 0.00048828125 to 0.99951171875, not exactly 0 to 1.

/// Applies tweenfunc::expoEaseIn.
class EaseExponentialIn : public ActionEase {
public:
    /// Null when the action is null.
    static EaseExponentialIn* create(ActionInterval* action);

    EaseExponentialIn* clone() const override;
    /// EaseExponentialOut on the inner action's reverse; null when that has none.
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseExponentialIn() = default;
};

/// Applies tweenfunc::expoEaseOut.
class EaseExponentialOut : public ActionEase {
public:
    /// Null when the action is null.
    static EaseExponentialOut* create(ActionInterval* action);

    EaseExponentialOut* clone() const override;
    /// EaseExponentialIn on the inner action's reverse; null when that has none.
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseExponentialOut() = default;
};

/// Applies tweenfunc::expoEaseInOut.
class EaseExponentialInOut : public ActionEase {
public:
    /// Null when the action is null.
    static EaseExponentialInOut* create(ActionInterval* action);

    EaseExponentialInOut* clone() const override;
    /// An ease of this kind on the inner action's reverse; null when that has none.
    EaseExponentialInOut* reverse() const override;
    void update(float time) override;

protected:
    EaseExponentialInOut() = default;
};

}  // namespace kumo
