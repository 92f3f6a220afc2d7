#pragma once

#include "kumo/platform/host/Surface.h"

#include <cstdint>
#include <string>
#include <vector>

namespace host {

/// Screenshots as PNG files (8-bit RGBA, or RGB for an opaque picture).
class PngFile {
public:
    /// What becomes of the picture's alpha: kept, or dropped (the file is opaque RGB).
    enum class Alpha { Keep, Drop };

    /// The PNG bytes of `image` in `out`. False, with the reason in `error`, for an empty
    /// image or one whose pixels do not match its size.
    static bool encode(const Image& image, std::vector<std::uint8_t>* out, std::string* error = nullptr,
                       Alpha alpha = Alpha::Keep);
    /// Writes `image` to `path` (replacing it atomically). False, with the reason in
    /// `error`, for an empty image, one whose pixels do not match its size, or a failed write.
    static bool write(const std::string& path, const Image& image, std::string* error = nullptr,
                      Alpha alpha = Alpha::Keep);
};

}  // namespace host
