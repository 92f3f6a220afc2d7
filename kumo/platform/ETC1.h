#pragma once
// ETC1 blocks (as the OES_compressed_ETC1_RGB8_texture extension defines them) and the PKM
// file header around them. Decoding is done in software: the engine never uploads ETC.

#include <cstdint>

namespace kumo {

/// Bytes of a PKM header; the blocks follow it.
constexpr int ETC_PKM_HEADER_SIZE = 16;
/// Bytes of one encoded 4 x 4 block.
constexpr int ETC1_ENCODED_BLOCK_SIZE = 8;
/// Bytes of one decoded 4 x 4 block, RGB888.
constexpr int ETC1_DECODED_BLOCK_SIZE = 48;

/// "PKM 10", format 0, and encoded sizes that round the real ones up by less than 4.
/// `header` must hold ETC_PKM_HEADER_SIZE bytes.
bool etc1_pkm_is_valid(const unsigned char* header);
unsigned etc1_pkm_get_width(const unsigned char* header);
unsigned etc1_pkm_get_height(const unsigned char* header);

/// Encoded bytes of an image: 8 per block of the size rounded up to whole blocks.
uint64_t etc1_get_encoded_data_size(unsigned width, unsigned height);

/// Decodes one sub-block of a block into `out` (a 4 x 4 RGB888 tile): the base colour
/// (r, g, b), the modifier table `table`, the pixel indices `low`, and which half
/// (`second`) of the block split by `flipped`.
void etc1_decode_subblock(unsigned char* out, int r, int g, int b, int table, uint32_t low, bool second,
                          bool flipped);
/// Decodes one 8-byte block into a 4 x 4 RGB888 tile, rows top to bottom.
void etc1_decode_block(const unsigned char* in, unsigned char* out);

/// Decodes width x height pixels from the blocks that cover them, row by row of blocks,
/// into `out` with `stride` bytes per row: RGB888 for pixelSize 3, little-endian RGB565
/// for 2. 0, or -1 for any other pixelSize. The input must hold
/// etc1_get_encoded_data_size bytes.
int etc1_decode_image(const unsigned char* in, unsigned char* out, unsigned width, unsigned height,
                      unsigned pixelSize, unsigned stride);

}  // namespace kumo
