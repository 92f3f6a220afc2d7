// The S3TC (DDS) and ATC (KTX) readers of Image: a chain of mipmap levels of 4 x 4 blocks,
// kept compressed for a GPU that draws them and decoded in software for one that does not.

#include "kumo/platform/Image.h"

#include "kumo/foundation/Log.h"
#include "kumo/platform/ATITC.h"
#include "kumo/platform/BlockDecoding.h"
#include "kumo/platform/Configuration.h"
#include "kumo/platform/S3TC.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace kumo {

namespace {

// Turns the bytes of a DDS or KTX file into the pixels and mipmap table of an Image. Each reader
// checks its own header, then describes what follows it in a BlockLevelChain: where the blocks
// are, their format, and how to decode them. initWithBlockLevels takes that description and
// measures every level against the bytes present before it allocates anything. It then either
// copies the blocks for the GPU or decodes them to RGBA8888. Members of Image are written only
// after the last check that can fail, so a refused file leaves them as they were.
constexpr ssize_t kDDSHeaderSize = 128;
constexpr ssize_t kKTXHeaderSize = 64;

// Assembles the value byte by byte, so neither the alignment of p nor the byte order of the
// machine matters: 78 56 34 12 gives 0x12345678. The caller must have checked that four bytes are
// there.
uint32_t littleEndian32(const unsigned char* p) {
    return p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

// One level as the first pass of initWithBlockLevels measured it. The offset is that of the blocks
// themselves, past the size word if the container has one.
struct Level {
    size_t offset;  // of its blocks, from the start of the chain
    size_t size;
    int width;
    int height;
};

}  // namespace

bool Image::initWithBlockLevels(const BlockLevelChain& chain) {
    // Zero has to be refused here, because the loop below raises a side of 0 to 1 and would make a
    // level of it. The upper limit lets both sides be stored as int.
    if (chain.width == 0 || chain.height == 0 || chain.width > static_cast<uint32_t>(std::numeric_limits<int>::max()) ||
        chain.height > static_cast<uint32_t>(std::numeric_limits<int>::max())) {
        log("Image: %s image of %u x %u pixels refused", chain.container, chain.width, chain.height);
        return false;
    }
    // Each level takes one entry of _mipmaps, so this bounds the index used further down.
    if (chain.levelCount > static_cast<uint32_t>(MIPMAP_MAX)) {
        log("Image: %s image with %u mipmap levels refused (at most %d)", chain.container, chain.levelCount,
            MIPMAP_MAX);
        return false;
    }

    // Lay the levels out first, each held against the bytes there are.
    std::vector<Level> levels;
    uint64_t width = chain.width;
    uint64_t height = chain.height;
    size_t offset = 0;
    for (uint32_t i = 0; i < chain.levelCount && (width != 0 || height != 0); ++i) {
        // Halving takes the shorter side to 0 before the longer one reaches 1. An 8 x 2 image runs
        // 8 x 2, 4 x 1, 2 x 1, 1 x 1.
        width = std::max<uint64_t>(width, 1);
        height = std::max<uint64_t>(height, 1);
        const uint64_t size = blocks::encodedLevelSize(width, height, chain.blockBytes);
        if (chain.sizeWords) {
            // The remaining length is tested first so that the four bytes can be read. The word
            // must then equal the computed size exactly.
            if (chain.length - offset < 4 || littleEndian32(chain.data + offset) != size) {
                log("Image: %s level %u does not hold the %llu bytes of a %llu x %llu level; image refused",
                    chain.container, i, static_cast<unsigned long long>(size), static_cast<unsigned long long>(width),
                    static_cast<unsigned long long>(height));
                return false;
            }
            offset += 4;
        }
        // Written as a subtraction because offset + size could wrap around. The offset never
        // passes chain.length, so the difference cannot go below zero.
        if (size > chain.length - offset) {
            log("Image: %s level %u needs %llu bytes but %zu are left; image refused", chain.container, i,
                static_cast<unsigned long long>(size), chain.length - offset);
            return false;
        }
        levels.push_back({offset, static_cast<size_t>(size), static_cast<int>(width), static_cast<int>(height)});
        offset += static_cast<size_t>(size);
        // Nothing follows a 1 x 1 level, so a larger count in the header is cut off here without
        // an error.
        if (width == 1 && height == 1) {
            break;
        }
        width /= 2;
        height /= 2;
    }
    // Reached when the level count is 0. front() and back() below need at least one level.
    if (levels.empty()) {
        log("Image: %s image has no mipmap levels; refused", chain.container);
        return false;
    }

    if (chain.hardware) {
        // The blocks stay as they are, copied in one piece; the levels point into the copy.
        const size_t start = levels.front().offset;
        const size_t length = levels.back().offset + levels.back().size - start;
        auto* data = static_cast<unsigned char*>(std::malloc(length));
        if (data == nullptr) {
            return false;
        }
        std::memcpy(data, chain.data + start, length);
        _data = data;
        _dataLen = static_cast<ssize_t>(length);
        for (size_t i = 0; i < levels.size(); ++i) {
            _mipmaps[i].address = data + (levels[i].offset - start);
            _mipmaps[i].len = static_cast<int>(levels[i].size);
        }
        _renderFormat = chain.hardwareFormat;
    } else {
        // All levels share one allocation, so their decoded sizes are added up first: 4 x 4, 2 x 2
        // and 1 x 1 need 64 + 16 + 4 = 84 bytes. The total never exceeds MAX_DATA_LENGTH, which
        // keeps the subtraction in the test from going negative.
        ssize_t total = 0;
        for (const Level& level : levels) {
            const ssize_t bytes = checkedDataLength(level.width, level.height, 4);
            if (bytes < 0 || bytes > MAX_DATA_LENGTH - total) {
                log("Image: %s image too large to decode (%u x %u); refused", chain.container, chain.width,
                    chain.height);
                return false;
            }
            total += bytes;
        }
        auto* data = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(total)));
        if (data == nullptr) {
            return false;
        }
        unsigned char* out = data;
        for (size_t i = 0; i < levels.size(); ++i) {
            const Level& level = levels[i];
            // A level has exactly width x height x 4 bytes of room, even a 2 x 2 one whose block
            // covers 4 x 4 pixels. The decoder must therefore write nothing outside the level's
            // own size.
            chain.decode(chain.data + level.offset, out, level.width, level.height, chain.decodeType);
            _mipmaps[i].address = out;
            _mipmaps[i].len = level.width * level.height * 4;
            out += _mipmaps[i].len;
        }
        _data = data;
        _dataLen = total;
        _renderFormat = Texture2D::PixelFormat::RGBA8888;
    }
    _width = static_cast<int>(chain.width);
    _height = static_cast<int>(chain.height);
    _numberOfMipmaps = static_cast<int>(levels.size());
    return true;
}

bool Image::initWithS3TCData(const unsigned char* data, ssize_t dataLen) {
    if (dataLen < kDDSHeaderSize) {
        log("Image: DDS file of %zd bytes is shorter than its header; refused", dataLen);
        return false;
    }
    BlockLevelChain chain;
    chain.container = "DDS";
    const unsigned char* fourCC = data + 84;
    S3TCDecodeFlag type;
    if (std::memcmp(fourCC, "DXT1", 4) == 0) {
        type = S3TCDecodeFlag::DXT1;
        chain.hardwareFormat = Texture2D::PixelFormat::S3TC_DXT1;
    } else if (std::memcmp(fourCC, "DXT3", 4) == 0) {
        type = S3TCDecodeFlag::DXT3;
        chain.hardwareFormat = Texture2D::PixelFormat::S3TC_DXT3;
    } else if (std::memcmp(fourCC, "DXT5", 4) == 0) {
        type = S3TCDecodeFlag::DXT5;
        chain.hardwareFormat = Texture2D::PixelFormat::S3TC_DXT5;
    } else {
        log("Image: DDS file is not DXT1, DXT3 or DXT5; refused");
        return false;
    }
    chain.data = data + kDDSHeaderSize;
    chain.length = static_cast<size_t>(dataLen - kDDSHeaderSize);
    // DDS stores the height before the width; KTX below has them the other way round.
    chain.height = littleEndian32(data + 12);
    chain.width = littleEndian32(data + 16);
    // A DDS file without mipmaps may give a count of 0, which still means one image.
    chain.levelCount = std::max<uint32_t>(littleEndian32(data + 28), 1);
    chain.blockBytes = s3tc_block_size(type);
    chain.hardware = Configuration::getInstance()->supportsS3TC();
    chain.decodeType = static_cast<int>(type);
    // The chain carries the format as an int so that both readers can use one decoder signature;
    // the cast restores the type.
    chain.decode = [](const unsigned char* encoded, unsigned char* out, int width, int height, int decodeType) {
        s3tc_decode(encoded, out, width, height, static_cast<S3TCDecodeFlag>(decodeType));
    };
    return initWithBlockLevels(chain);
}

bool Image::initWithATITCData(const unsigned char* data, ssize_t dataLen) {
    if (dataLen < kKTXHeaderSize) {
        log("Image: KTX file of %zd bytes is shorter than its header; refused", dataLen);
        return false;
    }
    BlockLevelChain chain;
    chain.container = "KTX";
    ATITCDecodeFlag type;
    switch (littleEndian32(data + 28)) {
        case 0x8C92:
            type = ATITCDecodeFlag::ATC_RGB;
            chain.hardwareFormat = Texture2D::PixelFormat::ATC_RGB;
            break;
        case 0x8C93:
            type = ATITCDecodeFlag::ATC_EXPLICIT_ALPHA;
            chain.hardwareFormat = Texture2D::PixelFormat::ATC_EXPLICIT_ALPHA;
            break;
        case 0x87EE:
            type = ATITCDecodeFlag::ATC_INTERPOLATED_ALPHA;
            chain.hardwareFormat = Texture2D::PixelFormat::ATC_INTERPOLATED_ALPHA;
            break;
        default:
            log("Image: KTX file is not in an ATC format; refused");
            return false;
    }
    const uint32_t keyValueLength = littleEndian32(data + 60);
    // The header check above makes the difference non-negative, so the cast is exact. A 100-byte
    // file has 36 bytes after its header, and a length of 40 is refused. The pointer and the
    // remaining length below rely on this.
    if (keyValueLength > static_cast<uint64_t>(dataLen - kKTXHeaderSize)) {
        log("Image: KTX key-value data of %u bytes runs past the file's end; refused", keyValueLength);
        return false;
    }
    // Every level is preceded by its size in bytes.
    chain.data = data + kKTXHeaderSize + keyValueLength;
    chain.length = static_cast<size_t>(dataLen - kKTXHeaderSize) - keyValueLength;
    chain.sizeWords = true;
    chain.width = littleEndian32(data + 36);
    chain.height = littleEndian32(data + 40);
    // Unlike the DDS count, a 0 is passed on as it is, and initWithBlockLevels refuses the image.
    chain.levelCount = littleEndian32(data + 56);
    chain.blockBytes = atitc_block_size(type);
    chain.hardware = Configuration::getInstance()->supportsATITC();
    chain.decodeType = static_cast<int>(type);
    chain.decode = [](const unsigned char* encoded, unsigned char* out, int width, int height, int decodeType) {
        atitc_decode(encoded, out, width, height, static_cast<ATITCDecodeFlag>(decodeType));
    };
    return initWithBlockLevels(chain);
}

}  // namespace kumo
