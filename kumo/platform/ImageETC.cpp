// The ETC1 reader of Image: a PKM header and its blocks, always decoded in software.

#include "kumo/platform/Image.h"

#include "kumo/foundation/Log.h"
#include "kumo/platform/Configuration.h"
#include "kumo/platform/ETC1.h"

#include <cstdlib>

namespace kumo {

// Decodes a PKM file to tightly packed RGB888 pixels. The header is validated first, then the
// block data it calls for is compared with the bytes present, and only then is memory allocated.
// The Image is changed only once decoding has succeeded, so every earlier return leaves it
// untouched.
bool Image::initWithETCData(const unsigned char* data, ssize_t dataLen) {
    if (dataLen < ETC_PKM_HEADER_SIZE || !etc1_pkm_is_valid(data)) {
        log("Image: not a valid PKM header; ETC image refused");
        return false;
    }
    const unsigned width = etc1_pkm_get_width(data);
    const unsigned height = etc1_pkm_get_height(data);
    if (width == 0 || height == 0) {
        log("Image: ETC image of %u x %u pixels refused", width, height);
        return false;
    }
    if (Configuration::getInstance()->supportsETC()) {
        return false;  // no compressed upload path for ETC
    }
    const uint64_t encoded = etc1_get_encoded_data_size(width, height);
    if (encoded > static_cast<uint64_t>(dataLen - ETC_PKM_HEADER_SIZE)) {
        log("Image: ETC image of %u x %u needs %llu bytes of blocks but has %zd; refused", width, height,
            static_cast<unsigned long long>(encoded), dataLen - ETC_PKM_HEADER_SIZE);
        return false;
    }
    const ssize_t length = checkedDataLength(width, height, 3);
    // A negative length, meaning the size was refused, becomes a null pointer without reaching
    // malloc, so one test covers both failures.
    auto* pixels = length < 0 ? nullptr : static_cast<unsigned char*>(std::malloc(static_cast<size_t>(length)));
    if (pixels == nullptr) {
        return false;
    }
    // Rows are width * 3 bytes apart with no padding, matching the allocated length. Until this
    // succeeds the buffer belongs to this method, which must free it.
    if (etc1_decode_image(data + ETC_PKM_HEADER_SIZE, pixels, width, height, 3, width * 3) != 0) {
        std::free(pixels);
        return false;
    }
    _data = pixels;
    _dataLen = length;
    _width = static_cast<int>(width);
    _height = static_cast<int>(height);
    _renderFormat = Texture2D::PixelFormat::RGB888;
    return true;
}

}  // namespace kumo
