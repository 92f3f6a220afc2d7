/*
 * Decodes S3TC blocks to R, G, B, A bytes on the CPU. The single-block and whole-level entry
 * points share one block routine, which the level decoder receives as a callback together with the
 * block size. The kind travels as an int to fit that callback and is cast back inside. No state is
 * kept between calls.
 */
#include "kumo/platform/S3TC.h"

#include "kumo/platform/BlockDecoding.h"

#include <cstdint>

namespace kumo {

namespace {

using blocks::Colour;

void decodeBlock(const unsigned char* block, unsigned char* tile, int type) {
    const auto kind = static_cast<S3TCDecodeFlag>(type);
    unsigned char alpha[16];
    const unsigned char* colour = blocks::decodeAlpha(block, type, alpha);
    // Endpoints are little-endian 16-bit words: bytes 0x00, 0xF8 give 0xF800.
    const unsigned c0 = colour[0] | (unsigned{colour[1]} << 8);
    const unsigned c1 = colour[2] | (unsigned{colour[3]} << 8);
    Colour palette[4] = {blocks::expand565(c0), blocks::expand565(c1)};
    int paletteAlpha[4] = {0, 0, 0, 0};
    // Endpoint order selects the mode for DXT1 only; the other kinds take four colours either way.
    // Equal endpoints in DXT1 count as three-colour.
    if (c0 > c1 || kind != S3TCDecodeFlag::DXT1) {
        palette[2] = blocks::mixInThirds(palette[0], 2, palette[1], 1);
        palette[3] = blocks::mixInThirds(palette[0], 1, palette[1], 2);
    } else {
        // DXT1's three-colour blocks: a midpoint and transparent black.
        palette[2] = {(palette[0].r + palette[1].r) >> 1, (palette[0].g + palette[1].g) >> 1,
                      (palette[0].b + palette[1].b) >> 1};
        palette[3] = {0, 0, 0};
    }
    if (kind == S3TCDecodeFlag::DXT1) {
        const bool threeColours = c0 <= c1;
        for (int i = 0; i < 4; ++i) {
            paletteAlpha[i] = (threeColours && i == 3) ? 0 : 255;
        }
    }
    blocks::writePaletteTile(colour, palette, paletteAlpha, alpha, tile);
}

}  // namespace

int s3tc_block_size(S3TCDecodeFlag type) { return type == S3TCDecodeFlag::DXT1 ? 8 : 16; }

void s3tc_decode_block(const unsigned char* block, unsigned char* tile, S3TCDecodeFlag type) {
    decodeBlock(block, tile, static_cast<int>(type));
}

void s3tc_decode(const unsigned char* encoded, unsigned char* out, int width, int height, S3TCDecodeFlag type) {
    blocks::decodeLevel(encoded, out, width, height, s3tc_block_size(type), decodeBlock, static_cast<int>(type));
}

}  // namespace kumo
