/*
 * Decodes ETC1 images in software to RGB888 or RGB565 and reads the 16-byte PKM header that can
 * precede them. etc1_decode_image walks the image block by block; etc1_decode_block takes two base
 * colours, two table numbers and the flip bit from the first four bytes of a block, then has
 * etc1_decode_subblock fill each half of an RGB tile. The decoder expects its input at the first
 * block, so a caller with a PKM header steps over it first. No function takes a buffer length: the
 * input must hold etc1_get_encoded_data_size bytes.
 */
#include "kumo/platform/ETC1.h"

#include <algorithm>
#include <cstring>

namespace kumo {

namespace {

// Intensity modifiers of the eight tables; the indices 2 and 3 use their negatives.
constexpr int kModifiers[8][2] = {{2, 8}, {5, 17}, {9, 29}, {13, 42}, {18, 60}, {24, 80}, {33, 106}, {47, 183}};

unsigned bigEndian16(const unsigned char* p) { return (static_cast<unsigned>(p[0]) << 8) | p[1]; }

// Each byte is widened to unsigned before its shift, as a top byte of 0x80 or more would not fit a
// signed int when moved up 24 bits.
uint32_t bigEndian32(const unsigned char* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

// Repeats the four bits so that the range ends at 255: 0xA becomes 0xAA. Masking here lets callers
// pass the shifted word with higher bits still in it.
int expand4(uint32_t value) { return static_cast<int>(((value & 0xF) << 4) | (value & 0xF)); }

int expand5(uint32_t value) {
    value &= 0x1F;
    // The top three bits refill the bottom: 31 becomes 255 and 16 becomes 132.
    return static_cast<int>((value << 3) | (value >> 2));
}

// The second base colour of differential mode: a 5-bit base plus a signed 3-bit delta.
// A sum outside 0..31 has no meaning in ETC1; it wraps to 5 bits.
int expandWithDelta(uint32_t base, uint32_t delta) {
    // Reads three bits as two's complement: 0 to 3 stay, 4 to 7 become -4 to -1. Base 10 with
    // delta bits 6 is 10 - 2 = 8, which expands to 66.
    const int signedDelta = static_cast<int>(delta & 7) - ((delta & 4) != 0 ? 8 : 0);
    return expand5(static_cast<uint32_t>(static_cast<int>(base & 0x1F) + signedDelta));
}

unsigned char clamp255(int value) { return static_cast<unsigned char>(std::clamp(value, 0, 255)); }

}  // namespace

bool etc1_pkm_is_valid(const unsigned char* header) {
    // Six bytes of magic and version are followed by a 16-bit type, of which only 0 is accepted.
    // The header must have 16 readable bytes.
    if (std::memcmp(header, "PKM 10", 6) != 0 || bigEndian16(header + 6) != 0) {
        return false;
    }
    const unsigned encodedWidth = bigEndian16(header + 8);
    const unsigned encodedHeight = bigEndian16(header + 10);
    const unsigned width = etc1_pkm_get_width(header);
    const unsigned height = etc1_pkm_get_height(header);
    // The encoded size may exceed the real one by up to 3 pixels of padding: a width of 5 passes
    // with encoded widths of 5 to 8.
    return encodedWidth >= width && encodedWidth < width + 4 && encodedHeight >= height &&
           encodedHeight < height + 4;
}

unsigned etc1_pkm_get_width(const unsigned char* header) { return bigEndian16(header + 12); }

unsigned etc1_pkm_get_height(const unsigned char* header) { return bigEndian16(header + 14); }

uint64_t etc1_get_encoded_data_size(unsigned width, unsigned height) {
    // Widening before the addition keeps very large sides from wrapping. A 5 x 3 image needs 2 * 1
    // blocks, 16 bytes.
    return ((uint64_t{width} + 3) / 4) * ((uint64_t{height} + 3) / 4) * ETC1_ENCODED_BLOCK_SIZE;
}

void etc1_decode_subblock(unsigned char* out, int r, int g, int b, int table, uint32_t low, bool second,
                          bool flipped) {
    // Flipped blocks split into a top and a bottom 4 x 2 half, others into a left and a
    // right 2 x 4 half.
    const int x0 = (second && !flipped) ? 2 : 0;
    const int y0 = (second && flipped) ? 2 : 0;
    const int columns = flipped ? 4 : 2;
    const int rows = flipped ? 2 : 4;
    for (int y = y0; y < y0 + rows; ++y) {
        for (int x = x0; x < x0 + columns; ++x) {
            // Indices run down the columns: bit x * 4 + y, its high bit 16 places up.
            const int bit = x * 4 + y;
            // The low bit picks the size and the high bit the sign, so table 0 gives 2, 8, -2, -8
            // for indices 0 to 3. The pixel at x 1, y 2 uses bits 6 and 22.
            const uint32_t index = (((low >> (bit + 16)) & 1) << 1) | ((low >> bit) & 1);
            int modifier = kModifiers[table][index & 1];
            if ((index & 2) != 0) {
                modifier = -modifier;
            }
            // Unlike the indices, the tile runs along rows, 12 bytes each.
            unsigned char* pixel = out + (y * 4 + x) * 3;
            // One modifier moves all three channels, changing brightness; sums past the ends are
            // held there, so 250 + 8 gives 255.
            pixel[0] = clamp255(r + modifier);
            pixel[1] = clamp255(g + modifier);
            pixel[2] = clamp255(b + modifier);
        }
    }
}

void etc1_decode_block(const unsigned char* in, unsigned char* out) {
    const uint32_t high = bigEndian32(in);
    const uint32_t low = bigEndian32(in + 4);
    int r1, g1, b1, r2, g2, b2;
    if ((high & 2) != 0) {
        // Differential mode: 5-bit bases, the second as a delta from the first.
        r1 = expand5(high >> 27);
        g1 = expand5(high >> 19);
        b1 = expand5(high >> 11);
        // Base and delta share a byte, the base in its upper five bits and the delta in its lower
        // three.
        r2 = expandWithDelta(high >> 27, high >> 24);
        g2 = expandWithDelta(high >> 19, high >> 16);
        b2 = expandWithDelta(high >> 11, high >> 8);
    } else {
        // Here each byte holds one channel of both colours, the first in the upper half: 0x3C
        // gives 51 and 204.
        r1 = expand4(high >> 28);
        r2 = expand4(high >> 24);
        g1 = expand4(high >> 20);
        g2 = expand4(high >> 16);
        b1 = expand4(high >> 12);
        b2 = expand4(high >> 8);
    }
    const bool flipped = (high & 1) != 0;
    // Both calls get the whole index word, because each half reads only the bits of its own
    // pixels.
    etc1_decode_subblock(out, r1, g1, b1, static_cast<int>((high >> 5) & 7), low, false, flipped);
    etc1_decode_subblock(out, r2, g2, b2, static_cast<int>((high >> 2) & 7), low, true, flipped);
}

int etc1_decode_image(const unsigned char* in, unsigned char* out, unsigned width, unsigned height,
                      unsigned pixelSize, unsigned stride) {
    // Refused before anything is written, since the pixel loop treats every size other than 3 as
    // RGB565.
    if (pixelSize != 2 && pixelSize != 3) {
        return -1;
    }
    unsigned char tile[ETC1_DECODED_BLOCK_SIZE];
    for (unsigned by = 0; by < height; by += 4) {
        // The last row of blocks may stick out below the image: at a height of 6 it supplies 2
        // rows.
        const unsigned rows = std::min(4u, height - by);
        for (unsigned bx = 0; bx < width; bx += 4) {
            const unsigned columns = std::min(4u, width - bx);
            etc1_decode_block(in, tile);
            in += ETC1_ENCODED_BLOCK_SIZE;
            for (unsigned y = 0; y < rows; ++y) {
                // The stride counts bytes, so it can be larger than width * pixelSize; the padding
                // after each row is left untouched.
                unsigned char* target = out + static_cast<size_t>(by + y) * stride + static_cast<size_t>(bx) * pixelSize;
                const unsigned char* source = tile + y * 12;
                for (unsigned x = 0; x < columns; ++x, source += 3, target += pixelSize) {
                    if (pixelSize == 3) {
                        target[0] = source[0];
                        target[1] = source[1];
                        target[2] = source[2];
                    } else {
                        // Low bits are dropped without rounding, and the low byte is stored first:
                        // pure red is 0xF800, written as 0x00, 0xF8.
                        const unsigned rgb565 = ((source[0] >> 3u) << 11) | ((source[1] >> 2u) << 5) | (source[2] >> 3u);
                        target[0] = static_cast<unsigned char>(rgb565 & 0xFF);
                        target[1] = static_cast<unsigned char>(rgb565 >> 8);
                    }
                }
            }
        }
    }
    return 0;
}

}  // namespace kumo
