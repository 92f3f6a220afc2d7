#pragma once
// What the S3TC and ATC decoders share: alpha blocks and the walk over a level's 4 x 4
// blocks. Decoded pixels are four bytes each, R, G, B, A.

#include <cstdint>

namespace kumo::blocks {

/// Bytes of one decoded 4 x 4 block.
constexpr int DECODED_BLOCK_SIZE = 64;

/// One palette colour, 8 bits a channel (kept wider while it is worked out).
struct Colour {
    int r, g, b;
};

/// RGB565 to 8 bits a channel: green by bit replication, red and blue shifted only.
Colour expand565(unsigned value);
/// (weightA * a + weightB * b) * 21 >> 6 per channel: a third when the weights sum to 3.
Colour mixInThirds(const Colour& a, int weightA, const Colour& b, int weightB);

/// The 4 x 4 tile of a colour block (end points, then 32 bits of 2-bit indices, least
/// significant first, pixels in row order): each pixel its palette entry, with the entry's
/// alpha plus `alpha` of the pixel (none: null).
void writePaletteTile(const unsigned char* colourBlock, const Colour palette[4], const int paletteAlpha[4],
                      const unsigned char* alpha, unsigned char* tile);

/// 64 bits of 4-bit alpha values, least significant first, each scaled by 17.
void decodeExplicitAlpha(const unsigned char* block, unsigned char alpha[16]);
/// Two end points and 48 bits of 3-bit indices into the eight-value table they span.
void decodeInterpolatedAlpha(const unsigned char* block, unsigned char alpha[16]);

/// Kinds of block by their alpha, the same numbers for S3TC and ATC.
enum AlphaKind { NO_ALPHA = 1, EXPLICIT_ALPHA = 3, INTERPOLATED_ALPHA = 5 };

/// Decodes the alpha half of a block of `kind` into `alpha` (all 0 for NO_ALPHA) and answers
/// where the colour half starts.
const unsigned char* decodeAlpha(const unsigned char* block, int kind, unsigned char alpha[16]);

/// Encoded bytes of a width x height level: the blocks that cover it.
uint64_t encodedLevelSize(uint64_t width, uint64_t height, int blockBytes);

/// Decodes every block of a width x height level, row by row of blocks, with
/// `decodeBlock` (an encoded block into a 4 x 4 RGBA tile) and writes the pixels inside the
/// level to `out`, width x 4 bytes a row. The input must hold encodedLevelSize bytes.
void decodeLevel(const unsigned char* encoded, unsigned char* out, int width, int height, int blockBytes,
                 void (*decodeBlock)(const unsigned char* block, unsigned char* tile, int type), int type);

}  // namespace kumo::blocks
