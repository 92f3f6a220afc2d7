#pragma once

#include "kumo/foundation/Vector.h"
#include "kumo/scene/actions/ActionInterval.h"

#include <concepts>
#include <initializer_list>

namespace kumo {

/// Runs one action and then another. Longer chains nest: a, b, c is ((a, b), c). The second
/// action begins at `split`, the first action's share of the whole duration.
///
/// The sequence drives its two actions through update only, so an instant action in it runs
/// exactly once, when the sequence's time reaches it.
class Sequence : public ActionInterval {
public:
    /// Null when either action is null (a part without a reverse, for example).
    static Sequence* createWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two);

    /// A chain of actions ended by the first null: `Sequence::create(a, b, c, nullptr)`.
    /// Null when first is null; a single action is paired with an empty one.
    template <typename... Rest>
        requires(std::convertible_to<Rest, FiniteTimeAction*> && ...)
    static Sequence* create(FiniteTimeAction* first, Rest... rest) {
        return createWithVariableList(first, {static_cast<FiniteTimeAction*>(rest)...});
    }

    /// The chain of first and the actions of rest up to the first null in it.
    static Sequence* createWithVariableList(FiniteTimeAction* first, std::initializer_list<FiniteTimeAction*> rest);

    /// Null for an empty vector; a single action is paired with an empty one.
    static Sequence* create(const Vector<FiniteTimeAction*>& actions);

    ~Sequence() override;

    bool initWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two);

    Sequence* clone() const override;
    /// The reverse of the second action, then the reverse of the first; null when either
    /// has none.
    Sequence* reverse() const override;

    void startWithTarget(Node* target) override;
    /// Stops the action that ran last.
    void stop() override;
    void update(float time) override;

protected:
    Sequence() = default;

    FiniteTimeAction* _actions[2] = {nullptr, nullptr};
    float _split = 0.0f;
    // Which action received the latest update: -1 none yet, 0 the first, 1 the second.
    int _last = -1;
};

}  // namespace kumo
