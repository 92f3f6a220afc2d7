#pragma once

namespace kumo {

/// Where the lines of a text sit across its box.
enum class TextHAlignment : int {
    LEFT = 0,
    CENTER = 1,
    RIGHT = 2,
};

/// Where the block of lines of a text sits in a box of fixed height.
enum class TextVAlignment : int {
    TOP = 0,
    CENTER = 1,
    BOTTOM = 2,
};

}  // namespace kumo
