#pragma once
// Block-compressed and PVR image files built byte by byte: PKM (ETC1), DDS (S3TC), KTX (ATC)
// and PVR versions 2 and 3, for the readers' tests.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kumo::test {

using FileBytes = std::vector<uint8_t>;

inline void putLittle16(FileBytes& b, size_t at, uint32_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

inline void putLittle32(FileBytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    }
}

inline void putBig32(FileBytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (24 - 8 * i));
    }
}

// Grown, then filled: GCC 12 at -O2 takes the range insert's copy for an overflow.
inline void append(FileBytes& to, const FileBytes& bytes) {
    const size_t at = to.size();
    to.resize(at + bytes.size());
    std::copy(bytes.begin(), bytes.end(), to.begin() + static_cast<std::ptrdiff_t>(at));
}

/// An ETC1 block from its two big-endian words.
inline FileBytes etc1Block(uint32_t high, uint32_t low) {
    FileBytes block(8);
    putBig32(block, 0, high);
    putBig32(block, 4, low);
    return block;
}

/// A PKM file: header with the sizes rounded up to whole blocks, then `blocks`.
inline FileBytes pkm(uint16_t width, uint16_t height, const FileBytes& blocks) {
    const auto encodedWidth = static_cast<uint16_t>((width + 3) & ~3);
    const auto encodedHeight = static_cast<uint16_t>((height + 3) & ~3);
    FileBytes file = {'P', 'K', 'M', ' ', '1', '0', 0, 0,
                      uint8_t(encodedWidth >> 8), uint8_t(encodedWidth), uint8_t(encodedHeight >> 8),
                      uint8_t(encodedHeight), uint8_t(width >> 8), uint8_t(width), uint8_t(height >> 8),
                      uint8_t(height)};
    append(file, blocks);
    return file;
}

/// The colour half of an S3TC or ATC block: two 16-bit end points, sixteen 2-bit indices.
inline FileBytes colourBlock(uint16_t c0, uint16_t c1, const std::array<int, 16>& indices = {}) {
    FileBytes block(8);
    putLittle16(block, 0, c0);
    putLittle16(block, 2, c1);
    uint32_t bits = 0;
    for (int i = 0; i < 16; ++i) {
        bits |= static_cast<uint32_t>(indices[static_cast<size_t>(i)]) << (2 * i);
    }
    putLittle32(block, 4, bits);
    return block;
}

/// Blocks covering a width x height level, each a copy of `block`.
inline FileBytes levelOf(const FileBytes& block, uint32_t width, uint32_t height) {
    FileBytes level;
    for (uint32_t i = 0; i < ((width + 3) / 4) * ((height + 3) / 4); ++i) {
        append(level, block);
    }
    return level;
}

/// A DDS header (128 bytes) naming `fourCC`, the size and the level count, then `payload`.
inline FileBytes dds(const char* fourCC, uint32_t width, uint32_t height, uint32_t levels, const FileBytes& payload) {
    FileBytes file(128, 0);
    file[0] = 'D';
    file[1] = 'D';
    file[2] = 'S';
    file[3] = ' ';
    putLittle32(file, 4, 124);
    putLittle32(file, 12, height);
    putLittle32(file, 16, width);
    putLittle32(file, 28, levels);
    std::copy(fourCC, fourCC + 4, file.begin() + 84);
    append(file, payload);
    return file;
}

/// A KTX header (64 bytes) naming the internal format, size, level count and key-value
/// length (that many bytes follow), without the levels.
inline FileBytes ktxHeader(uint32_t format, uint32_t width, uint32_t height, uint32_t levels,
                           uint32_t keyValueBytes = 0) {
    FileBytes file(64 + keyValueBytes, 0);
    const uint8_t id[12] = {0xAB, 'K', 'T', 'X', ' ', '1', '1', 0xBB, '\r', '\n', 0x1A, '\n'};
    std::copy(std::begin(id), std::end(id), file.begin());
    putLittle32(file, 12, 0x04030201);
    putLittle32(file, 28, format);
    putLittle32(file, 36, width);
    putLittle32(file, 40, height);
    putLittle32(file, 56, levels);
    putLittle32(file, 60, keyValueBytes);
    return file;
}

/// A KTX level: its size word, then its blocks.
inline FileBytes ktxLevel(const FileBytes& blocks) {
    FileBytes level(4);
    putLittle32(level, 0, static_cast<uint32_t>(blocks.size()));
    append(level, blocks);
    return level;
}

/// PVR version 2: the 52-byte header, then `pixels`. `dataLength` is the header's count of
/// pixel bytes to cut into levels.
inline FileBytes pvrV2(uint32_t code, uint32_t width, uint32_t height, uint32_t dataLength, const FileBytes& pixels) {
    FileBytes file(52, 0);
    putLittle32(file, 0, 52);
    putLittle32(file, 4, height);
    putLittle32(file, 8, width);
    putLittle32(file, 16, code);
    putLittle32(file, 20, dataLength);
    std::copy_n("PVR!", 4, file.begin() + 44);
    append(file, pixels);
    return file;
}

/// The 64-bit PVR version 3 key of up to four channel letters and their bit counts.
inline uint64_t pvrChannels(const std::string& letters, const std::vector<uint8_t>& bits) {
    uint64_t low = 0;
    uint64_t high = 0;
    for (size_t i = 0; i < letters.size(); ++i) {
        low |= uint64_t{static_cast<uint8_t>(letters[i])} << (8 * i);
        high |= uint64_t{bits[i]} << (8 * i);
    }
    return low | (high << 32);
}

/// PVR version 3: the 52-byte header, `metadata`, then `pixels`.
inline FileBytes pvrV3(uint64_t key, uint32_t width, uint32_t height, int32_t levels, const FileBytes& pixels,
                       bool premultiplied = false, const FileBytes& metadata = {}) {
    FileBytes file(52, 0);
    std::copy_n("PVR\x03", 4, file.begin());
    putLittle32(file, 4, premultiplied ? 2u : 0u);
    putLittle32(file, 8, static_cast<uint32_t>(key));
    putLittle32(file, 12, static_cast<uint32_t>(key >> 32));
    putLittle32(file, 24, height);
    putLittle32(file, 28, width);
    putLittle32(file, 44, static_cast<uint32_t>(levels));
    putLittle32(file, 48, static_cast<uint32_t>(metadata.size()));
    append(file, metadata);
    append(file, pixels);
    return file;
}

/// `size` bytes that differ from their neighbours.
inline FileBytes bytePattern(size_t size) {
    FileBytes bytes(size);
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<uint8_t>(i * 7 + 1);
    }
    return bytes;
}

}  // namespace kumo::test
