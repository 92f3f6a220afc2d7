// TIFF decoding of kumo::Image through libtiff, reading from memory.

#include "kumo/platform/Image.h"

#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kumo {

namespace {

struct TiffSource {
    const unsigned char* data;
    toff_t size;
    toff_t offset;
};

tmsize_t readProc(thandle_t handle, void* buffer, tmsize_t length) {
    auto* source = static_cast<TiffSource*>(handle);
    if (length < 0 || static_cast<toff_t>(length) > source->size - source->offset) {
        return 0;
    }
    std::memcpy(buffer, source->data + source->offset, static_cast<size_t>(length));
    source->offset += static_cast<toff_t>(length);
    return length;
}

tmsize_t writeProc(thandle_t, void*, tmsize_t) {
    return 0;
}

toff_t seekProc(thandle_t handle, toff_t offset, int whence) {
    auto* source = static_cast<TiffSource*>(handle);
    toff_t base = 0;
    switch (whence) {
        case SEEK_SET:
            base = 0;
            break;
        case SEEK_CUR:
            base = source->offset;
            break;
        case SEEK_END:
            base = source->size;
            break;
        default:
            return static_cast<toff_t>(-1);
    }
    if (offset > source->size - base) {
        return static_cast<toff_t>(-1);
    }
    source->offset = base + offset;
    return source->offset;
}

int closeProc(thandle_t) {
    return 0;
}

toff_t sizeProc(thandle_t handle) {
    return static_cast<TiffSource*>(handle)->size;
}

int mapProc(thandle_t, void**, toff_t*) {
    return 0;
}

void unmapProc(thandle_t, void*, toff_t) {}

// libtiff's messages stay out of the output: a bad file is reported by the result alone.
int ignoreMessage(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

TIFF* openFromMemory(TiffSource* source) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (options != nullptr) {
        TIFFOpenOptionsSetErrorHandlerExtR(options, ignoreMessage, nullptr);
        TIFFOpenOptionsSetWarningHandlerExtR(options, ignoreMessage, nullptr);
        // No single buffer of libtiff's may grow past what an image may hold.
        TIFFOpenOptionsSetMaxSingleMemAlloc(options, Image::MAX_DATA_LENGTH);
    }
    TIFF* tiff = TIFFClientOpenExt("file.tif", "r", source, readProc, writeProc, seekProc,
                                   closeProc, sizeProc, mapProc, unmapProc, options);
    TIFFOpenOptionsFree(options);
    return tiff;
}

}  // namespace

bool Image::initWithTiffData(const unsigned char* data, ssize_t dataLen) {
    clearPixels();
    if (data == nullptr || dataLen < 1) {
        return false;
    }
    TiffSource source{data, static_cast<toff_t>(dataLen), 0};
    TIFF* tiff = openFromMemory(&source);
    if (tiff == nullptr) {
        return false;
    }

    uint32_t width = 0;
    uint32_t height = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    ssize_t length = checkedDataLength(width, height, 4);
    if (length < 0) {
        TIFFClose(tiff);
        return false;
    }

    auto* pixels = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(length)));
    auto* raster = static_cast<uint32_t*>(_TIFFmalloc(length));
    // Stop at the first damaged strip or tile rather than hand back a part-filled image.
    bool read = pixels != nullptr && raster != nullptr &&
                TIFFReadRGBAImageOriented(tiff, width, height, raster, ORIENTATION_TOPLEFT, 1) != 0;
    if (read) {
        // The raster packs each pixel into one word; unpack it byte by byte so the order in
        // memory is R, G, B, A whatever the machine's byte order.
        unsigned char* out = pixels;
        for (size_t i = 0; i < static_cast<size_t>(length) / 4; ++i, out += 4) {
            uint32_t pixel = raster[i];
            out[0] = static_cast<unsigned char>(TIFFGetR(pixel));
            out[1] = static_cast<unsigned char>(TIFFGetG(pixel));
            out[2] = static_cast<unsigned char>(TIFFGetB(pixel));
            out[3] = static_cast<unsigned char>(TIFFGetA(pixel));
        }
    }
    if (raster != nullptr) {
        _TIFFfree(raster);
    }
    TIFFClose(tiff);
    if (!read) {
        std::free(pixels);
        return false;
    }

    _data = pixels;
    _dataLen = length;
    _width = static_cast<int>(width);
    _height = static_cast<int>(height);
    _renderFormat = Texture2D::PixelFormat::RGBA8888;
    // libtiff's RGBA output carries premultiplied colour.
    _preMulti = true;
    return true;
}

}  // namespace kumo
