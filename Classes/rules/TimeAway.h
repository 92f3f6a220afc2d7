#pragma once

#include "kumo/foundation/Value.h"

/// What happened while the game was away (in the background or closed): the cats grew at
/// 3 % of the rate without its boost, for at most 10 hours, and the raids planned when the
/// game left came one after the other, each repelled by a defender item while there were
/// enough of them, or else lost, still running or long over.
///
/// The growth is paid once for the whole absence, and the absence is forgotten once paid
/// ("background_time" is cleared), so no launch or return pays it twice. A clock set back
/// counts as no time away.
class TimeAway {
public:
    static constexpr double kCap = 36000;
    /// The double value of single-precision 0.03.
    static constexpr double kOfflineFactor = 0.029999999329447746;
    /// In 100: the odds that a repelled raid leaves an item.
    static constexpr int kItemChance = 70;

    /// Applies the time since "background_time" to the saved state: `tables` are the
    /// game's tables, `bundled` the bundle's own (which the boost factor comes from).
    /// Returns the cats paid.
    static double apply(const kumo::ValueMap& tables, const kumo::ValueMap& bundled);
};
