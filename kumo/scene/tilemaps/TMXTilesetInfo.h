#pragma once

#include "kumo/foundation/Rect.h"
#include "kumo/foundation/Ref.h"
#include "kumo/foundation/Size.h"

#include <cstdint>
#include <string>

namespace kumo {

/// One tileset of a tile map: tiles of one size cut from one image, numbered from
/// `firstGid` row by row.
class TMXTilesetInfo : public Ref {
public:
    TMXTilesetInfo() = default;

    const std::string& getName() const { return _name; }
    void setName(const std::string& name) { _name = name; }
    std::uint32_t getFirstGid() const { return _firstGid; }
    void setFirstGid(std::uint32_t firstGid) { _firstGid = firstGid; }
    /// Pixels.
    const Size& getTileSize() const { return _tileSize; }
    void setTileSize(const Size& tileSize) { _tileSize = tileSize; }
    /// Pixels between neighbouring tiles, and around them at the image's edges.
    int getSpacing() const { return _spacing; }
    void setSpacing(int spacing) { _spacing = spacing; }
    int getMargin() const { return _margin; }
    void setMargin(int margin) { _margin = margin; }
    const std::string& getSourceImage() const { return _sourceImage; }
    void setSourceImage(const std::string& sourceImage) { _sourceImage = sourceImage; }
    /// Pixels; zero until the layer that uses the tileset has loaded its image.
    const Size& getImageSize() const { return _imageSize; }
    void setImageSize(const Size& imageSize) { _imageSize = imageSize; }

    /// How many whole tiles one row of the image holds (0 when not even one).
    int getTilesPerRow() const;
    /// How many tiles the image holds.
    std::uint32_t getTileCount() const;
    /// The tile's rectangle in the image, in pixels; the flag bits of the gid are ignored.
    /// Rect::ZERO when the image holds no whole tile.
    Rect getRectForGID(std::uint32_t gid) const;

private:
    std::string _name;
    std::uint32_t _firstGid = 0;
    Size _tileSize;
    int _spacing = 0;
    int _margin = 0;
    std::string _sourceImage;
    Size _imageSize;
};

}  // namespace kumo
