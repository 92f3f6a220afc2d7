#pragma once

#include "kumo/foundation/Ref.h"

#include <string>

namespace studio {

/// What a bone's display choice shows.
enum class DisplayType : int {
    SPRITE = 0,
    ARMATURE = 1,
    PARTICLE = 2,
    NONE = 3,
};

/// Whether a stored display kind (any int a file gave) is `type`.
constexpr bool isDisplayType(int value, DisplayType type) { return value == static_cast<int>(type); }

/// One display choice of a bone: its kind and the name of what it shows.
class DisplayData : public kumo::Ref {
public:
    static DisplayData* create();

    DisplayData() = default;
    ~DisplayData() override = default;

    /// Takes the name and the kind.
    virtual void copy(DisplayData* displayData);

    /// A `DisplayType`, or whatever other number the file gave.
    int displayType = static_cast<int>(DisplayType::NONE);
    /// A sprite-frame name, a nested armature's name or a particle file path.
    std::string displayName;
};

}  // namespace studio
