#pragma once
// S3TC blocks (DXT1, DXT3, DXT5, as EXT_texture_compression_s3tc defines them), decoded in
// software for a GPU without the extension.

namespace kumo {

/// The kind of block: colour only, explicit 4-bit alpha, interpolated alpha.
enum class S3TCDecodeFlag { DXT1 = 1, DXT3 = 3, DXT5 = 5 };

/// Bytes of one encoded block: 8 for DXT1, 16 for the others.
int s3tc_block_size(S3TCDecodeFlag type);

/// One block into a 4 x 4 tile of R, G, B, A bytes, rows top to bottom. For DXT3 and DXT5
/// the 8 bytes of alpha come first, then the 8 bytes of colour.
void s3tc_decode_block(const unsigned char* block, unsigned char* tile, S3TCDecodeFlag type);

/// A width x height level into width x height R, G, B, A pixels. The input must hold
/// every block that covers the level.
void s3tc_decode(const unsigned char* encoded, unsigned char* out, int width, int height, S3TCDecodeFlag type);

}  // namespace kumo
