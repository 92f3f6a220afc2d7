#pragma once

#include <string>

namespace studio {
class Armature;
}

/// The game's small looping armatures (the tutorial arrow, the sparkle of the share and
/// review dialogs): registered once, created, playing their first movement, anchored at
/// their centre. An armature that cannot be made is logged and left out; the dialog goes
/// on without it.
class DialogArmature {
public:
    /// `sheet` may be empty when the export names its own sheets.
    static studio::Armature* create(const std::string& name, const std::string& sheet, const std::string& exportFile);
};
