/*
 * Works out the grid of tiles in a tileset's image and finds the pixel rectangle of a gid in it.
 * Both the tiles per row and the rows come from wholeSteps, so the image size must be set before
 * the results mean anything.
 */
#include "kumo/scene/tilemaps/TMXTilesetInfo.h"

#include "kumo/scene/tilemaps/TMXMapInfo.h"

#include <cmath>

namespace kumo {

namespace {

// How many whole steps of `step` pixels fit in `length` pixels, 0 for nonsense sizes.
int wholeSteps(float length, float step) {
    const float steps = length / step;
    // The negated comparison also catches NaN from 0/0. Testing the step as well rejects a zero
    // step, whose quotient may be infinite, and two negative sizes, whose quotient is positive.
    if (!(steps >= 1.0f) || !(step > 0.0f)) {
        return 0;
    }
    // Converting a float beyond int's range is undefined, hence the cap.
    return steps >= 2147483647.0f ? 2147483647 : static_cast<int>(steps);
}

}  // namespace

int TMXTilesetInfo::getTilesPerRow() const {
    const auto spacing = static_cast<float>(_spacing);
    // N tiles have only N-1 gaps, so one spacing is added back. Three 32-pixel tiles with spacing
    // 2 and margin 1 need 102 pixels: (102 - 2 + 2) / 34 = 3.
    return wholeSteps(_imageSize.width - 2.0f * static_cast<float>(_margin) + spacing, _tileSize.width + spacing);
}

std::uint32_t TMXTilesetInfo::getTileCount() const {
    const auto spacing = static_cast<float>(_spacing);
    const int rows =
        wholeSteps(_imageSize.height - 2.0f * static_cast<float>(_margin) + spacing, _tileSize.height + spacing);
    return static_cast<std::uint32_t>(getTilesPerRow()) * static_cast<std::uint32_t>(rows);
}

Rect TMXTilesetInfo::getRectForGID(std::uint32_t gid) const {
    const int tilesPerRow = getTilesPerRow();
    // The bounds also keep the later conversions to unsigned in range.
    const bool sizeUsable = _tileSize.width > 0.0f && _tileSize.width <= TMXMaxTileSide &&
                            _tileSize.height > 0.0f && _tileSize.height <= TMXMaxTileSide;
    if (tilesPerRow < 1 || !sizeUsable) {
        return Rect::ZERO;
    }
    // The gid must not be below firstGid, or the unsigned subtraction wraps. With firstGid 1,
    // three tiles per row, 32-pixel tiles, spacing 2 and margin 1, gid 6 is id 5: column 2, row 1,
    // at x = 1 + 34 * 2 = 69 and y = 35.
    const std::uint32_t id = (gid & ~TMXTileFlagsMask) - _firstGid;
    const auto perRow = static_cast<std::uint32_t>(tilesPerRow);
    const std::uint32_t column = id % perRow;
    const std::uint32_t row = id / perRow;
    const auto tileWidth = static_cast<std::uint32_t>(_tileSize.width);
    const auto tileHeight = static_cast<std::uint32_t>(_tileSize.height);
    const auto spacing = static_cast<std::uint32_t>(_spacing);
    const auto margin = static_cast<std::uint32_t>(_margin);
    return Rect(static_cast<float>(margin + (tileWidth + spacing) * column),
                static_cast<float>(margin + (tileHeight + spacing) * row), _tileSize.width, _tileSize.height);
}

}  // namespace kumo
