// WebP decoding of kumo::Image through libwebp.

#include "kumo/platform/Image.h"

#include <webp/decode.h>

#include <cstdlib>

namespace kumo {

bool Image::initWithWebpData(const unsigned char* data, ssize_t dataLen) {
    clearPixels();
    if (data == nullptr || dataLen < 1) {
        return false;
    }
    WebPDecoderConfig config;
    if (WebPInitDecoderConfig(&config) == 0) {
        return false;
    }
    size_t size = static_cast<size_t>(dataLen);
    // Reads the dimensions from the bitstream's header, so an unacceptable size is refused before
    // anything is allocated or decoded.
    if (WebPGetFeatures(data, size, &config.input) != VP8_STATUS_OK) {
        return false;
    }
    int width = config.input.width;
    int height = config.input.height;
    ssize_t length = checkedDataLength(width, height, 4);
    if (length < 0) {
        return false;
    }
    auto* pixels = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(length)));
    if (pixels == nullptr) {
        return false;
    }

    config.output.colorspace = MODE_RGBA;
    // libwebp writes straight into this buffer, and WebPFreeDecBuffer leaves external memory
    // alone: it stays ours to free on failure or hand to _data on success.
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = pixels;
    // Rows are packed without padding: a width of 100 gives a stride of 400 bytes.
    config.output.u.RGBA.stride = width * 4;
    config.output.u.RGBA.size = static_cast<size_t>(length);
    VP8StatusCode status = WebPDecode(data, size, &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK) {
        std::free(pixels);
        return false;
    }

    _data = pixels;
    _dataLen = length;
    _width = width;
    _height = height;
    _renderFormat = Texture2D::PixelFormat::RGBA8888;
    // MODE_RGBA leaves colour unmultiplied by alpha, unlike MODE_rgbA.
    _preMulti = false;
    return true;
}

}  // namespace kumo
