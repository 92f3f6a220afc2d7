#pragma once

namespace kumo {

/// The look a label draws its glyphs with. The drop shadow is a separate switch that
/// combines with any of these.
enum class LabelEffect : int {
    NORMAL = 0,
    OUTLINE = 1,
    SHADOW = 2,
    GLOW = 3,
};

}  // namespace kumo
