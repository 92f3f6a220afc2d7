#pragma once

#include "kumo/scene/actions/ActionInterval.h"

namespace kumo {

/// Runs an inner interval action over the same duration, but hands its update a time bent
/// by an easing curve. The ease's own elapsed time drives the run; the inner action is
/// driven through update only, so its own elapsed time stays unused.
///
/// Curves that leave 0..1 (back, elastic, bounce in-out) pass such times on: the inner
/// action extrapolates.
class ActionEase : public ActionInterval {
public:
    ~ActionEase() override;

    /// Takes the action's duration and retains it as the inner action. False for a null
    /// action.
    bool initWithAction(ActionInterval* action);

    void startWithTarget(Node* target) override;
    /// Stops the inner action, then this one.
    void stop() override;
    /// Passes the time on unchanged; each ease applies its curve instead.
    void update(float time) override;

    virtual ActionInterval* getInnerAction() const { return _inner; }

protected:
    ActionEase() = default;

    /// The second half of a create: initialises a freshly made ease on the action and
    /// autoreleases it. On failure the ease is released and false returned.
    static bool initEase(ActionEase* ease, ActionInterval* action);

    ActionInterval* _inner = nullptr;
};

}  // namespace kumo
