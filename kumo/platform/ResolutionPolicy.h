#pragma once

#include <cstdint>

namespace kumo {

/// How the design resolution is fitted into the frame.
enum class ResolutionPolicy : std::int32_t {
    /// Both axes scaled independently: the whole design space fills the frame, stretched.
    EXACT_FIT = 0,
    /// One scale, the larger: the frame is filled, part of the design space is cut off.
    NO_BORDER = 1,
    /// One scale, the smaller: all of the design space shows, with letter-box bars.
    SHOW_ALL = 2,
    /// The design height is kept; the design width follows the frame's shape.
    FIXED_HEIGHT = 3,
    /// The design width is kept; the design height follows the frame's shape.
    FIXED_WIDTH = 4,
    UNKNOWN = 5,
};

}  // namespace kumo
