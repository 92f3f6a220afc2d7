/*
 * Unpacks the 4 x 4 blocks of compressed texture levels into RGBA bytes. decodeLevel walks a level
 * and hands every encoded block to the caller's decodeBlock, which fills one 64-byte tile; the
 * part of the tile inside the level is then copied out. The other functions are the pieces such a
 * callback can be built from: decodeAlpha comes first, as it says where the colour half starts,
 * and its sixteen values go with a palette into writePaletteTile. No state is kept between calls.
 */
#include "kumo/platform/BlockDecoding.h"

#include <algorithm>
#include <cstring>

namespace kumo::blocks {

namespace {

uint64_t littleEndian64(const unsigned char* p) {
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i) {
        value = (value << 8) | p[i];
    }
    return value;
}

}  // namespace

Colour expand565(unsigned value) {
    const unsigned g6 = (value >> 5) & 0x3F;
    // White, 0xFFFF, gives 248, 255, 248: only green has its top bits repeated at the bottom.
    return {static_cast<int>(((value >> 11) & 0x1F) << 3), static_cast<int>((g6 << 2) | (g6 >> 4)),
            static_cast<int>((value & 0x1F) << 3)};
}

Colour mixInThirds(const Colour& a, int weightA, const Colour& b, int weightB) {
    // 21/64 is a little under a third, so two ends of 255 with weights 2 and 1 give 765 * 21 >> 6
    // = 251.
    return {(weightA * a.r + weightB * b.r) * 21 >> 6, (weightA * a.g + weightB * b.g) * 21 >> 6,
            (weightA * a.b + weightB * b.b) * 21 >> 6};
}

void writePaletteTile(const unsigned char* colourBlock, const Colour palette[4], const int paletteAlpha[4],
                      const unsigned char* alpha, unsigned char* tile) {
    const uint32_t indices = colourBlock[4] | (uint32_t{colourBlock[5]} << 8) | (uint32_t{colourBlock[6]} << 16) |
                             (uint32_t{colourBlock[7]} << 24);
    for (int i = 0; i < 16; ++i) {
        const unsigned index = (indices >> (2 * i)) & 3;
        unsigned char* pixel = tile + i * 4;
        // Out-of-range channels wrap to a byte, as the formats' arithmetic leaves them.
        pixel[0] = static_cast<unsigned char>(palette[index].r & 0xFF);
        pixel[1] = static_cast<unsigned char>(palette[index].g & 0xFF);
        pixel[2] = static_cast<unsigned char>(palette[index].b & 0xFF);
        // The sum is cut to a byte, so a palette alpha of 255 stays 255 only when the pixel's
        // alpha is 0.
        pixel[3] = static_cast<unsigned char>(paletteAlpha[index] + (alpha != nullptr ? alpha[i] : 0));
    }
}

void decodeExplicitAlpha(const unsigned char* block, unsigned char alpha[16]) {
    const uint64_t bits = littleEndian64(block);
    for (int i = 0; i < 16; ++i) {
        // 17 repeats the four bits in both halves of the byte: 0xF becomes 255 and 0x8 becomes
        // 136.
        alpha[i] = static_cast<unsigned char>(((bits >> (4 * i)) & 0xF) * 17);
    }
}

void decodeInterpolatedAlpha(const unsigned char* block, unsigned char alpha[16]) {
    const int a0 = block[0];
    const int a1 = block[1];
    int table[8] = {a0, a1};
    // The order of the end points picks the table. With 210 and 0, entry 2 is 6 * 210 / 7 = 180;
    // equal end points take the other branch, with four steps between and fixed 0 and 255.
    if (a0 > a1) {
        for (int i = 2; i < 8; ++i) {
            table[i] = ((8 - i) * a0 + (i - 1) * a1) / 7;
        }
    } else {
        for (int i = 2; i < 6; ++i) {
            table[i] = ((6 - i) * a0 + (i - 1) * a1) / 5;
        }
        table[6] = 0;
        table[7] = 255;
    }
    // Dropping the two end-point bytes leaves 48 bits, three for each of the 16 pixels.
    const uint64_t indices = littleEndian64(block) >> 16;
    for (int i = 0; i < 16; ++i) {
        alpha[i] = static_cast<unsigned char>(table[(indices >> (3 * i)) & 7]);
    }
}

const unsigned char* decodeAlpha(const unsigned char* block, int kind, unsigned char alpha[16]) {
    if (kind == EXPLICIT_ALPHA) {
        decodeExplicitAlpha(block, alpha);
        return block + 8;
    }
    if (kind == INTERPOLATED_ALPHA) {
        decodeInterpolatedAlpha(block, alpha);
        return block + 8;
    }
    // Zero adds nothing in writePaletteTile, so the palette's own alpha stands. The block has no
    // alpha half, hence the unmoved pointer.
    std::memset(alpha, 0, 16);
    return block;
}

uint64_t encodedLevelSize(uint64_t width, uint64_t height, int blockBytes) {
    // Sides round up to whole blocks: 5 x 5 pixels at 8 bytes a block take 2 * 2 * 8 = 32 bytes.
    return ((width + 3) / 4) * ((height + 3) / 4) * static_cast<uint64_t>(blockBytes);
}

void decodeLevel(const unsigned char* encoded, unsigned char* out, int width, int height, int blockBytes,
                 void (*decodeBlock)(const unsigned char* block, unsigned char* tile, int type), int type) {
    unsigned char tile[DECODED_BLOCK_SIZE];
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    for (int by = 0; by < height; by += 4) {
        const int rows = std::min(4, height - by);
        for (int bx = 0; bx < width; bx += 4) {
            // At a width of 6 the second block gives 2 columns, yet it is decoded whole and the
            // input advances by a full block.
            const int columns = std::min(4, width - bx);
            decodeBlock(encoded, tile, type);
            encoded += blockBytes;
            for (int y = 0; y < rows; ++y) {
                std::memcpy(out + static_cast<size_t>(by + y) * rowBytes + static_cast<size_t>(bx) * 4, tile + y * 16,
                            static_cast<size_t>(columns) * 4);
            }
        }
    }
}

}  // namespace kumo::blocks
