#pragma once

#include <string_view>

/// Every key of the game's saved state, named in one place: the fixed keys, the keys
/// numbered by class, still, boost, charge and raid, and the sound-effect handles kept
/// under the decimal text of their id. At launch the store is told that these keys are in
/// use, so that a save holding more than a read keeps makes its room from entries the
/// game does not know, never from the game's own state (see SaveData::writeFirstLaunchData).
class SaveKeys {
public:
    /// True for a key the game reads or writes.
    static bool isGameKey(std::string_view key);
};
