#pragma once

#include "kumo/scene/actions/ActionInterval.h"

namespace kumo {

/// Restarts its inner action each time it ends, until removed; it is never done. The
/// overshoot of the frame that ends a cycle is carried into the next cycle (reduced to less
/// than one cycle, never replayed).
///
/// Only its step drives the inner action: inside a sequence or spawn, which drive their
/// parts through update, it does nothing.
class RepeatForever : public ActionInterval {
public:
    /// Null when the action is null (an action without a reverse, for example).
    static RepeatForever* create(ActionInterval* action);

    ~RepeatForever() override;

    ActionInterval* getInnerAction() const { return _innerAction; }

    RepeatForever* clone() const override;
    /// Repeats the inner action's reverse; null when it has none.
    RepeatForever* reverse() const override;

    bool isDone() const override;
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    void update(float time) override;

protected:
    RepeatForever() = default;

    ActionInterval* _innerAction = nullptr;
};

}  // namespace kumo
