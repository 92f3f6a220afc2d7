#pragma once

#include "kumo/scene/actions/ActionEase.h"

namespace kumo {

/// Sine eases: a quarter (in, out) or half (in-out) sine wave.

/// Applies tweenfunc::sineEaseIn.
class EaseSineIn : public ActionEase {
public:
    /// Null when the action is null.
    static EaseSineIn* create(ActionInterval* action);

    EaseSineIn* clone() const override;
    /// EaseSineOut on the inner action's reverse; null when that has none.
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseSineIn() = default;
};

/// Applies tweenfunc::sineEaseOut.
class EaseSineOut : public ActionEase {
public:
    /// Null when the action is null.
    static EaseSineOut* create(ActionInterval* action);

    EaseSineOut* clone() const override;
    /// EaseSineIn on the inner action's reverse; null when that has none.
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseSineOut() = default;
};

/// Applies tweenfunc::sineEaseInOut.
class EaseSineInOut : public ActionEase {
public:
    /// Null when the action is null.
    static EaseSineInOut* create(ActionInterval* action);

    EaseSineInOut* clone() const override;
    /// An ease of this kind on the inner action's reverse; null when that has none.
    EaseSineInOut* reverse() const override;
    void update(float time) override;

protected:
    EaseSineInOut() = default;
};

}  // namespace kumo
