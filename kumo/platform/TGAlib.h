#pragma once
// Truevision TGA files: true-colour (type 2), greyscale (3) and run-length true-colour (10)
// images. A TGA file has no signature: the image loader tries it on whatever no other
// decoder recognised.

namespace kumo {

/// What tgaLoadBuffer reports in `tImageTGA::status`.
enum {
    TGA_OK = 0,
    TGA_ERROR_READING_FILE = 2,   // pixel data missing from the input
    TGA_ERROR_INDEXED_COLOR = 3,  // colour-mapped image
    TGA_ERROR_MEMORY = 4,         // header unreadable, or no memory for the pixels
    TGA_ERROR_COMPRESSED_FILE = 5 // an image type (or pixel depth) that is not read
};

/// The loader's result. Made with malloc; free it with tgaDestroy.
struct tImageTGA {
    int status;
    unsigned char type;
    unsigned char pixelDepth;
    short width;
    short height;
    /// width x height x pixelDepth / 8 bytes (malloc'd), rows in the file's order unless
    /// `flipped`.
    unsigned char* imageData;
    /// The rows were reversed (descriptor bit 5).
    int flipped;
    /// Alpha bits per pixel the descriptor names (its low four bits).
    unsigned char attributeBits;
};

/// Reads type, size, depth and descriptor; false for input shorter than the 18-byte header
/// or for sizes that are not positive.
bool tgaLoadHeader(const unsigned char* buffer, unsigned long bufSize, tImageTGA* info);
/// Copies (types 2 and 3) or expands (type 10) the pixels into `info->imageData`, which holds
/// room for them. False when an uncompressed image's pixels are not all there.
bool tgaLoadImageData(const unsigned char* buffer, unsigned long bufSize, tImageTGA* info);
/// Reverses the order of the rows; false when the row buffer cannot be had.
bool tgaFlipImage(tImageTGA* info);
/// The loaded image with its status; null only for null input. A size the bytes after the
/// header could not produce (all pixels uncompressed; packets of a header byte and one pixel,
/// 128 pixels each, run-length) is refused with TGA_ERROR_READING_FILE before any pixel
/// memory is taken.
tImageTGA* tgaLoadBuffer(const unsigned char* buffer, long size);
/// Frees the record and the pixels it still holds.
void tgaDestroy(tImageTGA* info);

}  // namespace kumo
