// The TGA reader of Image: takes over the pixels the TGA loader produced.

#include "kumo/platform/Image.h"

#include "kumo/foundation/Log.h"
#include "kumo/platform/TGAlib.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace kumo {

namespace {

// TGA keeps 16-bit pixels as A1 R5 G5 B5; the texture wants R5 G5 B5 A1. Without an alpha
// bit named in the descriptor the top bit means nothing and the pixel is opaque.
void toRGB5A1(unsigned char* pixels, size_t count, bool hasAlpha) {
    for (size_t i = 0; i < count; ++i) {
        unsigned char* p = pixels + i * 2;
        const unsigned stored = p[0] | (unsigned{p[1]} << 8);
        const unsigned alpha = hasAlpha ? (stored >> 15) : 1u;
        const auto converted = static_cast<uint16_t>(((stored & 0x7FFFu) << 1) | alpha);
        // Native 16-bit words, as the 16-bit formats are kept.
        std::memcpy(p, &converted, sizeof(converted));
    }
}

}  // namespace

bool Image::initWithTGAData(tImageTGA* tgaData) {
    Texture2D::PixelFormat format = Texture2D::PixelFormat::NONE;
    if (tgaData->type == 2 || tgaData->type == 10) {
        switch (tgaData->pixelDepth) {
            case 32: format = Texture2D::PixelFormat::RGBA8888; break;
            case 24: format = Texture2D::PixelFormat::RGB888; break;
            case 16: format = Texture2D::PixelFormat::RGB5A1; break;
            default: break;
        }
    } else if (tgaData->type == 3 && tgaData->pixelDepth == 8) {
        format = Texture2D::PixelFormat::I8;
    }
    if (format == Texture2D::PixelFormat::NONE) {
        log("Image: TGA image of type %d with %d-bit pixels refused", tgaData->type, tgaData->pixelDepth);
        std::free(tgaData->imageData);
        tgaData->imageData = nullptr;
        return false;
    }
    const size_t pixels = static_cast<size_t>(tgaData->width) * static_cast<size_t>(tgaData->height);
    if (format == Texture2D::PixelFormat::RGB5A1) {
        toRGB5A1(tgaData->imageData, pixels, tgaData->attributeBits > 0);
    }
    _data = tgaData->imageData;
    tgaData->imageData = nullptr;
    _dataLen = static_cast<ssize_t>(pixels * (tgaData->pixelDepth / 8u));
    _width = tgaData->width;
    _height = tgaData->height;
    _renderFormat = format;
    _fileType = Format::TGA;
    _preMulti = false;
    return true;
}

}  // namespace kumo
