/*
 * Turns an image file, its bytes or raw pixels into one heap buffer owned by the image. The file
 * loaders read the bytes and pass them to initWithImageData, which drops the old pixels, unwraps a
 * container, picks a decoder by signature and tries TGA when no signature fits. Unwrapped bytes
 * are freed as soon as the decoder returns, so a decoder must copy whatever it keeps. Raw pixels
 * skip all of this and are copied straight in.
 */
#include "kumo/platform/Image.h"

#include "kumo/foundation/Data.h"
#include "kumo/foundation/Log.h"
#include "kumo/platform/ETC1.h"
#include "kumo/platform/FileUtils.h"
#include "kumo/platform/TGAlib.h"
#include "kumo/platform/ZipUtils.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace kumo {

namespace {

bool startsWith(const unsigned char* data, ssize_t dataLen, ssize_t offset, const char* text,
                size_t textLen) {
    // The length is tested first, so memcmp never reads past the data.
    return dataLen >= offset + static_cast<ssize_t>(textLen) &&
           std::memcmp(data + offset, text, textLen) == 0;
}

}  // namespace

Image::Image() = default;

Image::~Image() {
    // The buffer is released with free, so whatever is stored in _data has to come from malloc.
    std::free(_data);
}

void Image::clearPixels() {
    std::free(_data);
    _data = nullptr;
    _dataLen = 0;
    _width = 0;
    _height = 0;
    _renderFormat = Texture2D::PixelFormat::NONE;
    _preMulti = false;
    _numberOfMipmaps = 0;
    // The levels point into the buffer just freed, so they have to be emptied with it.
    for (MipmapInfo& level : _mipmaps) {
        level = MipmapInfo{};
    }
}

ssize_t Image::checkedDataLength(int64_t width, int64_t height, int64_t bytesPerPixel) {
    if (width <= 0 || height <= 0 || bytesPerPixel <= 0) {
        return -1;
    }
    // Each bound keeps the next product below the limit, so nothing can overflow.
    if (width > MAX_DATA_LENGTH || height > MAX_DATA_LENGTH / width) {
        return -1;
    }
    int64_t pixels = width * height;
    // 8192 x 8192 at 4 bytes is exactly the limit and passes. At 8193 x 8192 the division gives 3,
    // which is less than 4, and the result is -1.
    if (bytesPerPixel > MAX_DATA_LENGTH / pixels) {
        return -1;
    }
    return static_cast<ssize_t>(pixels * bytesPerPixel);
}

bool Image::isCompressed() const {
    const auto& table = Texture2D::getPixelFormatInfoMap();
    auto it = table.find(_renderFormat);
    return it != table.end() && it->second.compressed;
}

bool Image::initWithImageFile(const std::string& path) {
    // Set before the read, so the path names the file last asked for even when loading it fails.
    _filePath = FileUtils::getInstance()->fullPathForFilename(path);
    Data data = FileUtils::getInstance()->getDataFromFile(_filePath);
    if (data.isNull()) {
        return false;
    }
    return initWithImageData(data.getBytes(), data.getSize());
}

bool Image::initWithImageFileThreadSafe(const std::string& fullpath) {
    _filePath = fullpath;
    Data data = FileUtils::getInstance()->getDataFromFile(_filePath);
    if (data.isNull()) {
        return false;
    }
    return initWithImageData(data.getBytes(), data.getSize());
}

bool Image::initWithImageData(const unsigned char* data, ssize_t dataLen) {
    // Empty input is refused before anything is cleared, so an image loaded earlier stays as it
    // was.
    if (data == nullptr || dataLen < 1) {
        return false;
    }
    // Whatever happens below, no pixels of an earlier load survive a failed one.
    clearPixels();

    unsigned char* unpacked = nullptr;
    ssize_t unpackedLen = 0;
    if (ZipUtils::isKCZBuffer(data, dataLen)) {
        // An enciphered container is deciphered where it lies: work on a copy so that the
        // caller's bytes stay as they were given.
        auto* copy = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(dataLen)));
        if (copy == nullptr) {
            return false;
        }
        std::memcpy(copy, data, static_cast<size_t>(dataLen));
        unpackedLen = ZipUtils::inflateKCZBuffer(copy, dataLen, &unpacked);
        std::free(copy);
        if (unpackedLen <= 0 || unpacked == nullptr) {
            // The inflater may have handed back a buffer along with a bad length. free accepts
            // null, so one call covers both cases.
            std::free(unpacked);
            return false;
        }
    } else if (ZipUtils::isGZipBuffer(data, dataLen)) {
        // zlib only reads its input.
        unpackedLen =
            ZipUtils::inflateMemory(const_cast<unsigned char*>(data), dataLen, &unpacked);
        if (unpackedLen <= 0 || unpacked == nullptr) {
            std::free(unpacked);
            return false;
        }
    }

    // A non-null unpacked means a container was opened. Only one layer is opened: the result goes
    // straight to type detection.
    const unsigned char* bytes = unpacked != nullptr ? unpacked : data;
    ssize_t length = unpacked != nullptr ? unpackedLen : dataLen;

    _fileType = detectFormat(bytes, length);
    bool loaded = false;
    switch (_fileType) {
        case Format::PNG:
            loaded = initWithPngData(bytes, length);
            break;
        case Format::JPG:
            loaded = initWithJpgData(bytes, length);
            break;
        case Format::TIFF:
            loaded = initWithTiffData(bytes, length);
            break;
        case Format::WEBP:
            loaded = initWithWebpData(bytes, length);
            break;
        case Format::PVR:
            loaded = initWithPVRData(bytes, length);
            break;
        case Format::ETC:
            loaded = initWithETCData(bytes, length);
            break;
        case Format::S3TC:
            loaded = initWithS3TCData(bytes, length);
            break;
        case Format::ATITC:
            loaded = initWithATITCData(bytes, length);
            break;
        // detectFormat never returns TGA, so such files arrive here as UNKNOWN.
        default: {
            // Anything unrecognised may still be a TGA file, which has no signature.
            tImageTGA* tga = tgaLoadBuffer(bytes, static_cast<long>(length));
            if (tga == nullptr || tga->status != TGA_OK) {
                // A null record has no status to read, so it is logged as a memory error.
                kumo::log("Image: not an image this engine reads (as TGA: status %d); refused",
                          tga != nullptr ? tga->status : TGA_ERROR_MEMORY);
            } else {
                loaded = initWithTGAData(tga);
            }
            tgaDestroy(tga);
            break;
        }
    }

    std::free(unpacked);
    return loaded;
}

bool Image::initWithRawData(const unsigned char* data, ssize_t dataLen, int width, int height,
                            int /*bitsPerComponent*/, bool preMulti) {
    // Four bytes per pixel: a 2 x 2 image needs 16. Bytes beyond that are ignored.
    ssize_t length = checkedDataLength(width, height, 4);
    if (data == nullptr || length < 0 || dataLen < length) {
        return false;
    }
    auto* pixels = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(length)));
    if (pixels == nullptr) {
        return false;
    }
    std::memcpy(pixels, data, static_cast<size_t>(length));
    // The old pixels go only after the copy is made. A failed call thus leaves the image as it
    // was, and data may even point into the old buffer.
    clearPixels();
    _data = pixels;
    _dataLen = length;
    _width = width;
    _height = height;
    _renderFormat = Texture2D::PixelFormat::RGBA8888;
    _preMulti = preMulti;
    return true;
}

// --- Type detection: every test looks only at bytes that are there.

bool Image::isPng(const unsigned char* data, ssize_t dataLen) {
    static const unsigned char signature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    return dataLen >= 9 && std::memcmp(data, signature, sizeof(signature)) == 0;
}

bool Image::isJpg(const unsigned char* data, ssize_t dataLen) {
    return dataLen >= 5 && data[0] == 0xFF && data[1] == 0xD8;
}

bool Image::isTiff(const unsigned char* data, ssize_t dataLen) {
    if (dataLen < 5) {
        return false;
    }
    // The number 42 as two bytes, in little-endian order after II and big-endian after MM.
    return (data[0] == 'I' && data[1] == 'I' && data[2] == 0x2A && data[3] == 0x00) ||
           (data[0] == 'M' && data[1] == 'M' && data[2] == 0x00 && data[3] == 0x2A);
}

bool Image::isWebp(const unsigned char* data, ssize_t dataLen) {
    // Bytes 4 to 7 hold the RIFF size, which varies by file, so they are not compared.
    return dataLen >= 13 && startsWith(data, dataLen, 0, "RIFF", 4) &&
           startsWith(data, dataLen, 8, "WEBP", 4);
}

bool Image::isPvr(const unsigned char* data, ssize_t dataLen) {
    if (dataLen < 52) {
        return false;
    }
    // Version 2 headers carry their tag at byte 44, while version 3 headers begin with it.
    return startsWith(data, dataLen, 44, "PVR!", 4) || startsWith(data, dataLen, 0, "PVR\x03", 4);
}

bool Image::isEtc(const unsigned char* data, ssize_t dataLen) {
    // The validity check is given no length, so the whole header must be known to be present
    // first.
    return dataLen >= ETC_PKM_HEADER_SIZE && etc1_pkm_is_valid(data);
}

bool Image::isS3TC(const unsigned char* data, ssize_t dataLen) {
    return startsWith(data, dataLen, 0, "DDS", 3);
}

bool Image::isATITC(const unsigned char* data, ssize_t dataLen) {
    // The KTX identifier has one byte before its letters, hence offset 1. Only the letters are
    // compared, so any KTX file is reported as ATITC.
    return startsWith(data, dataLen, 1, "KTX", 3);
}

Image::Format Image::detectFormat(const unsigned char* data, ssize_t dataLen) {
    // The single tests do not check for null themselves, so it is done here. After that the first
    // match wins.
    if (data == nullptr || dataLen < 1) {
        return Format::UNKNOWN;
    }
    if (isPng(data, dataLen)) {
        return Format::PNG;
    }
    if (isJpg(data, dataLen)) {
        return Format::JPG;
    }
    if (isTiff(data, dataLen)) {
        return Format::TIFF;
    }
    if (isWebp(data, dataLen)) {
        return Format::WEBP;
    }
    if (isPvr(data, dataLen)) {
        return Format::PVR;
    }
    if (isEtc(data, dataLen)) {
        return Format::ETC;
    }
    if (isS3TC(data, dataLen)) {
        return Format::S3TC;
    }
    if (isATITC(data, dataLen)) {
        return Format::ATITC;
    }
    return Format::UNKNOWN;
}

void Image::premultipliedAlphaData() {
    if (_renderFormat != Texture2D::PixelFormat::RGBA8888 || _data == nullptr) {
        return;
    }
    unsigned char* p = _data;
    for (ssize_t i = 0; i < _dataLen / 4; ++i, p += 4) {
        // Adding 1 lets a shift by 8 replace the division by 255. Alpha 255 becomes 256 and leaves
        // colours unchanged, alpha 0 gives 0, and colour 200 with alpha 127 gives 200 * 128 / 256
        // = 100.
        unsigned alpha = p[3] + 1u;
        p[0] = static_cast<unsigned char>((p[0] * alpha) >> 8);
        p[1] = static_cast<unsigned char>((p[1] * alpha) >> 8);
        p[2] = static_cast<unsigned char>((p[2] * alpha) >> 8);
    }
    // The flag is set but not consulted above, so a second call would multiply the colours again.
    _preMulti = true;
}

}  // namespace kumo
