/*
 * Turns ATC-compressed blocks into RGBA pixels on the CPU. Both public decoders end in
 * decodeBlock, called directly for one tile or handed to blocks::decodeLevel for a whole level. It
 * reads the alpha, builds a four-entry palette from the block's two colours and passes both to
 * blocks::writePaletteTile.
 */
#include "kumo/platform/ATITC.h"

#include "kumo/platform/BlockDecoding.h"

#include <cstdint>

namespace kumo {

namespace {

using blocks::Colour;

// Colour 0: a mode bit above 5-5-5 channels; its green takes bits 9 to 4 and then bits 9
// and 8 again.
Colour expandColour0(unsigned value) {
    // Red and blue move up with their low three bits left zero, so a full 31 becomes 248, not 255.
    return {static_cast<int>(((value >> 10) & 0x1F) << 3),
            static_cast<int>((((value >> 4) & 0x3F) << 2) | ((value >> 8) & 3)),
            static_cast<int>((value & 0x1F) << 3)};
}

void decodeBlock(const unsigned char* block, unsigned char* tile, int type) {
    const auto kind = static_cast<ATITCDecodeFlag>(type);
    unsigned char alpha[16];
    const unsigned char* colour = blocks::decodeAlpha(block, type, alpha);
    // Colours are stored low byte first: 0x34, 0x12 reads as 0x1234.
    const unsigned c0 = colour[0] | (unsigned{colour[1]} << 8);
    const unsigned c1 = colour[2] | (unsigned{colour[3]} << 8);
    const Colour colour0 = expandColour0(c0);
    const Colour colour1 = blocks::expand565(c1);
    const int opaque = kind == ATITCDecodeFlag::ATC_RGB ? 255 : 0;
    Colour palette[4];
    int paletteAlpha[4] = {opaque, opaque, opaque, opaque};
    // Bit 15 of colour 0 is no colour data; it selects the palette layout.
    if ((c0 & 0x8000) == 0) {
        palette[0] = colour0;
        palette[1] = blocks::mixInThirds(colour0, 2, colour1, 1);
        palette[2] = blocks::mixInThirds(colour0, 1, colour1, 2);
        palette[3] = colour1;
    } else {
        // Entry 0 is black with no alpha of its own; entry 1 lies below colour 0, unclamped.
        palette[0] = {0, 0, 0};
        paletteAlpha[0] = 0;
        // Integer division drops the remainder, and a channel may go negative: 8 against 100 gives
        // 8 - 25 = -17.
        palette[1] = {colour0.r - colour1.r / 4, colour0.g - colour1.g / 4, colour0.b - colour1.b / 4};
        palette[2] = colour0;
        palette[3] = colour1;
    }
    blocks::writePaletteTile(colour, palette, paletteAlpha, alpha, tile);
}

}  // namespace

int atitc_block_size(ATITCDecodeFlag type) { return type == ATITCDecodeFlag::ATC_RGB ? 8 : 16; }

void atitc_decode_block(const unsigned char* block, unsigned char* tile, ATITCDecodeFlag type) {
    decodeBlock(block, tile, static_cast<int>(type));
}

void atitc_decode(const unsigned char* encoded, unsigned char* out, int width, int height, ATITCDecodeFlag type) {
    blocks::decodeLevel(encoded, out, width, height, atitc_block_size(type), decodeBlock, static_cast<int>(type));
}

}  // namespace kumo
