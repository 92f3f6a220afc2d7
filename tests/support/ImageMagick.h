#pragma once
// Image files made by ImageMagick at test time, and ImageMagick's own decoding of them, so
// that the engine's readers can be held against an independent implementation.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kumo::test {

using ImageBytes = std::vector<uint8_t>;

/// Runs ImageMagick's `convert` with `arguments` (paths quoted by the caller).
inline bool runConvert(const std::string& arguments) {
    const std::string command = "convert " + arguments + " 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_EQ(status, 0) << command;
    return status == 0;
}

inline ImageBytes readBinaryFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return ImageBytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

/// Writes width x height RGBA pixels as a PAM file, which ImageMagick reads exactly.
inline void writePam(const std::string& path, int width, int height, const ImageBytes& rgba) {
    std::ofstream file(path, std::ios::binary);
    file << "P7\nWIDTH " << width << "\nHEIGHT " << height << "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    file.write(reinterpret_cast<const char*>(rgba.data()), static_cast<std::streamsize>(rgba.size()));
}

/// ImageMagick's decoding of `path` as 8-bit samples in the order `map` names ("rgba", "rgb"
/// or "gray"), rows as it reads them.
inline ImageBytes imageMagickPixels(const std::string& path, const std::string& map) {
    const std::string raw = path + "." + map;
    if (!runConvert("'" + path + "' -depth 8 " + map + ":'" + raw + "'")) {
        return {};
    }
    return readBinaryFile(raw);
}

/// RGBA pixels with smooth ramps, hard edges every few pixels and varied alpha (only 0 and
/// 255 with `binaryAlpha`): enough to tell palette entries and rows apart.
inline ImageBytes testPattern(int width, int height, bool binaryAlpha) {
    ImageBytes rgba;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            rgba.push_back(static_cast<uint8_t>(x * 255 / (width - 1)));
            rgba.push_back(static_cast<uint8_t>(y * 255 / (height - 1)));
            rgba.push_back(static_cast<uint8_t>(((x / 3 + y / 2) % 2) * 200 + 20));
            const int alpha = (x * 37 + y * 11) % 256;
            rgba.push_back(static_cast<uint8_t>(binaryAlpha ? (alpha < 40 ? 0 : 255) : alpha));
        }
    }
    return rgba;
}

}  // namespace kumo::test
