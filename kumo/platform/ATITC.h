#pragma once
// ATC blocks (AMD_compressed_ATC_texture: RGB, explicit alpha, interpolated alpha), decoded
// in software for a GPU without the extension.

namespace kumo {

/// The kind of block: colour only, explicit 4-bit alpha, interpolated alpha.
enum class ATITCDecodeFlag { ATC_RGB = 1, ATC_EXPLICIT_ALPHA = 3, ATC_INTERPOLATED_ALPHA = 5 };

/// Bytes of one encoded block: 8 for ATC RGB, 16 for the others.
int atitc_block_size(ATITCDecodeFlag type);

/// One block into a 4 x 4 tile of R, G, B, A bytes, rows top to bottom. The alpha formats
/// keep their 8 bytes of alpha first, then the 8 bytes of colour.
void atitc_decode_block(const unsigned char* block, unsigned char* tile, ATITCDecodeFlag type);

/// A width x height level into width x height R, G, B, A pixels. The input must hold
/// every block that covers the level.
void atitc_decode(const unsigned char* encoded, unsigned char* out, int width, int height, ATITCDecodeFlag type);

}  // namespace kumo
