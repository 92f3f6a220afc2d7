#pragma once

#include "kumo/foundation/Value.h"

#include <vector>

/// The saved side of boosts. The global boost ("is_boost", the id of a boost of the
/// tables; 99 the share boost) multiplies the rate until "boost_time" runs out; each class
/// has an item boost that doubles its output for 180 s. The scenes count the seconds down
/// with 1-s timers that call these; every change of a boost recomputes the rate.
class Boosts {
public:
    static constexpr int kShareBoost = 99;
    static constexpr int kItemBoostSeconds = 180;

    /// The share boost starts: "item"/"boost"/"99"/"effect_time" minutes.
    static void startShareBoost(const kumo::ValueMap& tables);
    /// One second of the global boost. True when it ran out now.
    static bool tickBoost(const kumo::ValueMap& tables);

    /// The item boost of class `n` starts (or starts again) with 180 s.
    static void startItemBoost(int n, const kumo::ValueMap& tables);
    /// One second of every running item boost; the classes whose boost ran out now go
    /// into `ended`. False when no item boost was running.
    static bool tickItemBoosts(const kumo::ValueMap& tables, std::vector<int>* ended);

    /// Class n's output per second as its status text shows it, truncated: with the item
    /// boost's factor 2 when `boosted`.
    static long long classOutput(const kumo::ValueMap& tables, int n, bool boosted);
};
