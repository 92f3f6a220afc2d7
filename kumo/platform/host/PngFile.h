#pragma once

#include "kumo/platform/host/Surface.h"

#include <string>

namespace host {

/// Screenshots as PNG files (8-bit RGBA).
class PngFile {
public:
    /// Writes `image` to `path` (replacing it atomically). False, with the reason in
    /// `error`, for an empty image, one whose pixels do not match its size, or a failed write.
    static bool write(const std::string& path, const Image& image, std::string* error = nullptr);
};

}  // namespace host
