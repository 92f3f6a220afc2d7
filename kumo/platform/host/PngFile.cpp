/*
 * Turns an RGBA picture into PNG bytes with libpng's simplified write API, and can put those bytes
 * on disk. Writing encodes in memory first, so a picture that is refused leaves the file at the
 * path alone.
 */
#include "kumo/platform/host/PngFile.h"

#include "kumo/platform/host/AtomicFile.h"

#include <png.h>

#include <cstring>
#include <string_view>
#include <vector>

namespace host {

bool PngFile::encode(const Image& image, std::vector<std::uint8_t>* out, std::string* error, Alpha alpha) {
    auto fail = [error](const std::string& why) {
        if (error != nullptr) {
            *error = why;
        }
        return false;
    };
    if (image.empty()) {
        return fail("no picture to write");
    }
    // Widened before multiplying, so the product is counted in size_t; a 2 × 3 picture must hold
    // exactly 24 bytes.
    const auto expected = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4;
    if (image.rgba.size() != expected) {
        return fail("the picture's pixels do not match its size");
    }
    const std::uint8_t* pixels = image.rgba.data();
    // Declared out here because `pixels` may point into it until the second libpng call.
    std::vector<std::uint8_t> rgb;
    if (alpha == Alpha::Drop) {
        rgb.resize(expected / 4 * 3);
        for (std::size_t from = 0, to = 0; from < expected; from += 4, to += 3) {
            std::memcpy(&rgb[to], &image.rgba[from], 3);
        }
        pixels = rgb.data();
    }
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = alpha == Alpha::Drop ? PNG_FORMAT_RGB : PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // Without a buffer libpng only works out the size. The row stride of 0 means rows with no
    // padding, which the size check above makes sure of.
    if (!png_image_write_to_memory(&png, nullptr, &size, 0, pixels, 0, nullptr)) {
        return fail(std::string("libpng: ") + png.message);
    }
    out->resize(size);
    if (!png_image_write_to_memory(&png, out->data(), &size, 0, pixels, 0, nullptr)) {
        return fail(std::string("libpng: ") + png.message);
    }
    // The second call sets `size` to the bytes written, so the vector ends where the PNG does.
    out->resize(size);
    return true;
}

bool PngFile::write(const std::string& path, const Image& image, std::string* error, Alpha alpha) {
    std::vector<std::uint8_t> bytes;
    if (!encode(image, &bytes, error, alpha)) {
        return false;
    }
    std::string why;
    if (!writeFileAtomically(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), &why)) {
        if (error != nullptr) {
            *error = why;
        }
        return false;
    }
    return true;
}

}  // namespace host
