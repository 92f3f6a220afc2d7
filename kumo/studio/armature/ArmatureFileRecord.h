#pragma once

#include <string>
#include <vector>

namespace studio {

/// What one export file contributed to the armature data manager, so that it can be
/// taken away again: the sprite sheets loaded for it and the names it registered (in
/// registration order; a name registered twice is listed twice).
struct ArmatureFileRecord {
    std::vector<std::string> plistFiles;
    std::vector<std::string> armatures;
    std::vector<std::string> animations;
    std::vector<std::string> textures;
};

}  // namespace studio
