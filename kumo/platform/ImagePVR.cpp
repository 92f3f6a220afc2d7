// The PVR reader of Image: version 2 and version 3 containers. The pixels are not decoded:
// PVRTC and the uncompressed formats are uploaded as they are, level by level.

#include "kumo/platform/Image.h"

#include "kumo/foundation/Log.h"
#include "kumo/foundation/NumberUtils.h"
#include "kumo/platform/Configuration.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>

namespace kumo {

namespace {

using PixelFormat = Texture2D::PixelFormat;

// Both versions have a fixed header of this length. Version 2 pixels follow it directly, version 3
// pixels come after the metadata.
constexpr ssize_t kPVRHeaderSize = 52;

uint32_t littleEndian32(const unsigned char* p) {
    return p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

bool isPVRTC(PixelFormat format) {
    return format == PixelFormat::PVRTC2 || format == PixelFormat::PVRTC2A || format == PixelFormat::PVRTC4 ||
           format == PixelFormat::PVRTC4A;
}

// Keyed by the low byte of the version 2 flags word. The table is built on first use and stays
// alive, so iterators into it remain valid.
const std::map<uint32_t, PixelFormat>& v2Formats() {
    static const std::map<uint32_t, PixelFormat> table = {
        {0x10, PixelFormat::RGBA4444}, {0x11, PixelFormat::RGB5A1},  {0x12, PixelFormat::RGBA8888},
        {0x13, PixelFormat::RGB565},   {0x15, PixelFormat::RGB888},  {0x16, PixelFormat::I8},
        {0x17, PixelFormat::AI88},     {0x18, PixelFormat::PVRTC2A}, {0x19, PixelFormat::PVRTC4A},
        {0x1A, PixelFormat::BGRA8888}, {0x1B, PixelFormat::A8},
    };
    return table;
}

// Version 3 keys: PVRTC by number, the rest as channel letters (low word) with their bit
// counts (high word), both in byte order.
constexpr uint64_t channels(const char* letters, const uint8_t* bits, int count) {
    // For "rgb" with 5, 6, 5 bits the low word is 0x00626772 and the high word 0x00050605, giving
    // the key 0x0005060500626772. Unused bytes stay 0, and count must not exceed 4 or the letters
    // would run into the high word.
    uint64_t low = 0;
    uint64_t high = 0;
    for (int i = 0; i < count; ++i) {
        low |= static_cast<uint64_t>(static_cast<unsigned char>(letters[i])) << (8 * i);
        high |= static_cast<uint64_t>(bits[i]) << (8 * i);
    }
    return low | (high << 32);
}

// The plain PVRTC numbers have a high word of 0, so they cannot collide with the channel keys,
// whose bit counts are never 0.
const std::map<uint64_t, PixelFormat>& v3Formats() {
    static const uint8_t b8888[] = {8, 8, 8, 8};
    static const uint8_t b4444[] = {4, 4, 4, 4};
    static const uint8_t b5551[] = {5, 5, 5, 1};
    static const uint8_t b565[] = {5, 6, 5};
    static const uint8_t b888[] = {8, 8, 8};
    static const uint8_t b8[] = {8};
    static const uint8_t b88[] = {8, 8};
    static const std::map<uint64_t, PixelFormat> table = {
        {0, PixelFormat::PVRTC2},
        {1, PixelFormat::PVRTC2A},
        {2, PixelFormat::PVRTC4},
        {3, PixelFormat::PVRTC4A},
        {channels("bgra", b8888, 4), PixelFormat::BGRA8888},
        {channels("rgba", b8888, 4), PixelFormat::RGBA8888},
        {channels("rgba", b4444, 4), PixelFormat::RGBA4444},
        {channels("rgba", b5551, 4), PixelFormat::RGB5A1},
        {channels("rgb", b565, 3), PixelFormat::RGB565},
        {channels("rgb", b888, 3), PixelFormat::RGB888},
        {channels("a", b8, 1), PixelFormat::A8},
        {channels("l", b8, 1), PixelFormat::I8},
        {channels("la", b88, 2), PixelFormat::AI88},
    };
    return table;
}

// The format is known to the file and to the texture, and the GPU can draw it.
bool acceptFormat(const char* version, PixelFormat format) {
    if (isPVRTC(format) && !Configuration::getInstance()->supportsPVRTC()) {
        log("Image: PVR %s image in PVRTC, which this GPU cannot draw; refused", version);
        return false;
    }
    // cutPVRLevels looks the format up with at(), which would throw for a format missing from this
    // map.
    if (Texture2D::getPixelFormatInfoMap().count(format) == 0) {
        log("Image: PVR %s pixel format not supported; refused", version);
        return false;
    }
    return true;
}

}  // namespace

// Points the mipmap entries into _data, one level after another. The format, size and pixels of
// the Image must be set beforehand. A negative levelCount means to go on until levelBytes are used
// up. On failure some entries may already be filled, so the caller has to clear the image.
bool Image::cutPVRLevels(const char* version, int levelCount, size_t levelBytes) {
    const int bitsPerPixel = Texture2D::getPixelFormatInfoMap().at(_renderFormat).bpp;
    int blockWidth = 1;
    int blockHeight = 1;
    if (_renderFormat == PixelFormat::PVRTC4 || _renderFormat == PixelFormat::PVRTC4A) {
        blockWidth = 4;
        blockHeight = 4;
    } else if (_renderFormat == PixelFormat::PVRTC2 || _renderFormat == PixelFormat::PVRTC2A) {
        blockWidth = 8;
        blockHeight = 4;
    }
    // PVRTC needs at least 2 x 2 blocks for a level however small; other formats take a
    // level's pixels exactly.
    const uint64_t minimumBlocks = isPVRTC(_renderFormat) ? 2 : 1;
    // Block area times bits per pixel, in bytes: a 4 x 4 block at 4 bits takes 8 bytes. For
    // uncompressed formats the block is one pixel, so 16 bits give 2 bytes.
    const uint64_t blockBytes = static_cast<uint64_t>(blockWidth * blockHeight * bitsPerPixel) / 8;
    uint64_t width = static_cast<uint64_t>(_width);
    uint64_t height = static_cast<uint64_t>(_height);
    size_t offset = 0;
    for (int i = 0; levelCount < 0 ? offset < levelBytes : i < levelCount; ++i) {
        // Tested inside the loop, so an image that cuts no level at all is not refused for this
        // format.
        if (i == 0 && _renderFormat == PixelFormat::BGRA8888 && !Configuration::getInstance()->supportsBGRA8888()) {
            log("Image: PVR %s image in BGRA8888, which this GPU cannot draw; refused", version);
            return false;
        }
        // Needed when levelCount is negative, since nothing else then limits the index into
        // _mipmaps.
        if (i == MIPMAP_MAX) {
            log("Image: PVR %s image has more than %d mipmap levels; refused", version, MIPMAP_MAX);
            return false;
        }
        // For PVRTC4, 16 x 16 pixels make 4 x 4 blocks or 128 bytes, and 8 x 8 make 2 x 2 blocks
        // or 32 bytes. A 4 x 4 level would be a single block but is raised to 2 x 2, again 32
        // bytes.
        const uint64_t blocksWide = std::max(width / static_cast<uint64_t>(blockWidth), minimumBlocks);
        const uint64_t blocksHigh = std::max(height / static_cast<uint64_t>(blockHeight), minimumBlocks);
        const uint64_t size = blocksWide * blocksHigh * blockBytes;
        // The offset never exceeds levelBytes, so the subtraction cannot wrap. With a negative
        // levelCount, leftover bytes too few for another level refuse the image.
        if (size > levelBytes - offset) {
            log("Image: PVR %s level %d needs %llu bytes but %zu are left; refused", version, i,
                static_cast<unsigned long long>(size), levelBytes - offset);
            return false;
        }
        // The entry borrows from _data and is valid only as long as that buffer.
        _mipmaps[i].address = _data + offset;
        _mipmaps[i].len = static_cast<int>(size);
        _numberOfMipmaps = i + 1;
        offset += static_cast<size_t>(size);
        // Sides stop at 1, so further levels are cut at 1 x 1 for as long as the loop runs.
        width = std::max<uint64_t>(width / 2, 1);
        height = std::max<uint64_t>(height / 2, 1);
    }
    return true;
}

// Gives the Image its own copy of everything after the header, together with its size. Levels are
// not cut yet, so their count starts at 0 and cutPVRLevels raises it.
bool Image::copyPVRPayload(const char* version, const unsigned char* data, uint32_t width, uint32_t height,
                           size_t length) {
    if (width == 0 || height == 0 || width > static_cast<uint32_t>(std::numeric_limits<int>::max()) ||
        height > static_cast<uint32_t>(std::numeric_limits<int>::max())) {
        log("Image: PVR %s image of %u x %u pixels refused", version, width, height);
        return false;
    }
    // malloc(0) may return null, which would look like a failure; a file that ends with its header
    // has a length of 0.
    auto* copy = static_cast<unsigned char*>(std::malloc(std::max<size_t>(length, 1)));
    if (copy == nullptr) {
        return false;
    }
    std::memcpy(copy, data, length);
    _data = copy;
    _dataLen = static_cast<ssize_t>(length);
    _width = static_cast<int>(width);
    _height = static_cast<int>(height);
    _numberOfMipmaps = 0;
    return true;
}

// Each reader looks for its own tag, version 2 at byte 44 and version 3 at byte 0. A false result
// does not say whether the tag or the content was rejected, so a refused version 2 file is offered
// to the second reader as well.
bool Image::initWithPVRData(const unsigned char* data, ssize_t dataLen) {
    return initWithPVRv2Data(data, dataLen) || initWithPVRv3Data(data, dataLen);
}

bool Image::initWithPVRv2Data(const unsigned char* data, ssize_t dataLen) {
    if (dataLen < kPVRHeaderSize || std::memcmp(data + 44, "PVR!", 4) != 0) {
        return false;
    }
    // Version 2 files do not say whether their colours are premultiplied.
    _hasPremultipliedAlpha = false;
    const uint32_t height = littleEndian32(data + 4);
    const uint32_t width = littleEndian32(data + 8);
    // The comparison with 1 << 30 comes first because the next power of two above it, 2147483648,
    // does not fit in an int. It also keeps the casts from turning negative.
    if (!Configuration::getInstance()->supportsNPOT() &&
        (width > (1u << 30) || height > (1u << 30) || static_cast<int>(width) != kmNextPOT(static_cast<int>(width)) ||
         static_cast<int>(height) != kmNextPOT(static_cast<int>(height)))) {
        log("Image: PVR v2 image of %u x %u is not a power of two; refused", width, height);
        return false;
    }
    const auto format = v2Formats().find(littleEndian32(data + 16) & 0xFF);
    if (format == v2Formats().end()) {
        log("Image: PVR v2 pixel format 0x%02X not supported; refused", littleEndian32(data + 16) & 0xFF);
        return false;
    }
    if (!acceptFormat("v2", format->second)) {
        return false;
    }
    const size_t payload = static_cast<size_t>(dataLen - kPVRHeaderSize);
    // The header's length may be smaller than what the file holds. The whole payload is copied,
    // but levels are cut only from the first levelBytes of it.
    const uint32_t levelBytes = littleEndian32(data + 20);
    if (levelBytes > payload) {
        log("Image: PVR v2 header names %u bytes of pixels but the file holds %zu; refused", levelBytes, payload);
        return false;
    }
    // Has to be set before cutPVRLevels, which derives the block size from it.
    _renderFormat = format->second;
    // Levels follow one another until the header's data length is used up.
    if (!copyPVRPayload("v2", data + kPVRHeaderSize, width, height, payload) ||
        !cutPVRLevels("v2", -1, levelBytes)) {
        // The pixels and some levels may already be in place by now, so a plain return would leave
        // a half-built image.
        clearPixels();
        return false;
    }
    return true;
}

bool Image::initWithPVRv3Data(const unsigned char* data, ssize_t dataLen) {
    if (dataLen < kPVRHeaderSize || std::memcmp(data, "PVR\x03", 4) != 0) {
        return false;
    }
    // The word at byte 8 holds the PVRTC number or the channel letters, the one at byte 12 the bit
    // counts, in the same layout that channels() builds.
    const uint64_t key = littleEndian32(data + 8) | (static_cast<uint64_t>(littleEndian32(data + 12)) << 32);
    const auto format = v3Formats().find(key);
    if (format == v3Formats().end()) {
        log("Image: PVR v3 pixel format not supported; refused");
        return false;
    }
    if (!acceptFormat("v3", format->second)) {
        return false;
    }
    const uint32_t metadataLength = littleEndian32(data + 48);
    // Checked before the metadata length is used to move the data pointer and reduce the payload;
    // otherwise the subtraction below could wrap.
    if (metadataLength > static_cast<uint64_t>(dataLen - kPVRHeaderSize)) {
        log("Image: PVR v3 metadata of %u bytes runs past the file's end; refused", metadataLength);
        return false;
    }
    _renderFormat = format->second;
    _preMulti = (littleEndian32(data + 4) & 2) != 0;
    const size_t payload = static_cast<size_t>(dataLen - kPVRHeaderSize) - metadataLength;
    // The header stores the height at byte 24 and the width at byte 28, while the call takes the
    // width first.
    if (!copyPVRPayload("v3", data + kPVRHeaderSize + metadataLength, littleEndian32(data + 28),
                        littleEndian32(data + 24), payload)) {
        clearPixels();
        return false;
    }
    // A count of 0 or less cuts no level; the image still loads.
    const auto levels = static_cast<int32_t>(littleEndian32(data + 44));
    if (levels > MIPMAP_MAX) {
        log("Image: PVR v3 image with %d mipmap levels refused (at most %d)", levels, MIPMAP_MAX);
        clearPixels();
        return false;
    }
    // A negative count must not get through, as cutPVRLevels would take it as a request to cut
    // until the payload is used up. A stored 0xFFFFFFFF reads as -1 and becomes 0.
    if (!cutPVRLevels("v3", std::max(levels, 0), payload)) {
        clearPixels();
        return false;
    }
    return true;
}

}  // namespace kumo
