#pragma once

#include "kumo/scene/actions/ActionEase.h"

namespace kumo {

/// Eases along a cubic Bezier of four values: the inner action receives p0 at the start of
/// the run and p3 at its end. Until setBezierParamer is called the values are 0, 1/3, 2/3
/// and 1, the straight line, so an ease left unset runs its inner action unchanged.
class EaseBezierAction : public ActionEase {
public:
    /// Null when the action is null.
    static EaseBezierAction* create(ActionInterval* action);

    virtual void setBezierParamer(float p0, float p1, float p2, float p3);

    /// Same values.
    EaseBezierAction* clone() const override;
    /// The values in reverse order on the inner action's reverse; null when that has none.
    EaseBezierAction* reverse() const override;
    /// Applies tweenfunc::bezieratFunction with the four values.
    void update(float time) override;

protected:
    EaseBezierAction() = default;

    float _p0 = 0.0f;
    float _p1 = 1.0f / 3.0f;
    float _p2 = 2.0f / 3.0f;
    float _p3 = 1.0f;
};

}  // namespace kumo
