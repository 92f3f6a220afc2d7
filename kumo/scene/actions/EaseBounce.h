#pragma once

#include "kumo/scene/actions/ActionEase.h"

namespace kumo {

/// Bounce eases: a ball dropped and bouncing to rest (out), its mirror (in) and both halves
/// (in-out).

/// Base of the bounce eases.
class EaseBounce : public ActionEase {
protected:
    EaseBounce() = default;
};

/// Applies tweenfunc::bounceEaseIn.
class EaseBounceIn : public EaseBounce {
public:
    /// Null when the action is null.
    static EaseBounceIn* create(ActionInterval* action);

    EaseBounceIn* clone() const override;
    /// EaseBounceOut on the inner action's reverse; null when that has none.
    EaseBounce* reverse() const override;
    void update(float time) override;

protected:
    EaseBounceIn() = default;
};

/// Applies tweenfunc::bounceEaseOut.
class EaseBounceOut : public EaseBounce {
public:
    /// Null when the action is null.
    static EaseBounceOut* create(ActionInterval* action);

    EaseBounceOut* clone() const override;
    /// EaseBounceIn on the inner action's reverse; null when that has none.
    EaseBounce* reverse() const override;
    void update(float time) override;

protected:
    EaseBounceOut() = default;
};

/// Applies tweenfunc::bounceEaseInOut.
class EaseBounceInOut : public EaseBounce {
public:
    /// Null when the action is null.
    static EaseBounceInOut* create(ActionInterval* action);

    EaseBounceInOut* clone() const override;
    /// An ease of this kind on the inner action's reverse; null when that has none.
    EaseBounceInOut* reverse() const override;
    void update(float time) override;

protected:
    EaseBounceInOut() = default;
};

}  // namespace kumo
