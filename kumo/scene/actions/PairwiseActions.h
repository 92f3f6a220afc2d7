#pragma once

#include "kumo/foundation/Vector.h"
#include "kumo/scene/actions/ExtraAction.h"
#include "kumo/scene/actions/FiniteTimeAction.h"

#include <cstddef>

namespace kumo {

/// Folds a list of actions into nested pairs from the left, ((a b) c) d, with
/// `Pair::createWithTwoActions`; a single action is paired with an empty one so that the
/// result is always a `Pair`. Null for an empty list, or when a pair cannot be made.
template <typename Pair>
Pair* nestPairwise(const Vector<FiniteTimeAction*>& actions) {
    if (actions.empty()) {
        return nullptr;
    }
    if (actions.size() == 1) {
        return Pair::createWithTwoActions(actions.front(), ExtraAction::create());
    }
    FiniteTimeAction* previous = actions.front();
    for (std::ptrdiff_t i = 1; i < actions.size(); ++i) {
        previous = Pair::createWithTwoActions(previous, actions.at(i));
    }
    return static_cast<Pair*>(previous);
}

}  // namespace kumo
