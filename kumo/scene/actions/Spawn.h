#pragma once

#include "kumo/foundation/Vector.h"
#include "kumo/scene/actions/ActionInterval.h"

namespace kumo {

/// Runs two actions side by side for the longer one's duration; the shorter one is followed
/// by a delay, so it holds its end state until the spawn ends. Longer lists nest.
class Spawn : public ActionInterval {
public:
    /// Null when either action is null (a part without a reverse, for example).
    static Spawn* createWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two);

    /// Null for an empty vector; a single action is paired with an empty one.
    static Spawn* create(const Vector<FiniteTimeAction*>& actions);

    ~Spawn() override;

    /// False when either action is null.
    bool initWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two);

    Spawn* clone() const override;
    /// Null when either part has no reverse.
    Spawn* reverse() const override;

    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float time) override;

protected:
    Spawn() = default;

    FiniteTimeAction* _one = nullptr;
    FiniteTimeAction* _two = nullptr;
};

}  // namespace kumo
