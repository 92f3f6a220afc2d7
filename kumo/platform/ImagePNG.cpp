// PNG decoding of kumo::Image through libpng.

#include "kumo/platform/Image.h"

#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

namespace kumo {

namespace {

// Decodes a PNG held in memory to 8 bits per channel. PngSource is the read position that libpng
// advances through readFromMemory. initWithPngData creates the libpng structures and releases them
// on every path, while decode does the work that an error may leave by a long jump. What decode
// allocates is recorded in PngDecode, so the caller can still free it after such a jump.
struct PngSource {
    const unsigned char* data;
    size_t size;
    size_t offset;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t length) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    // A request is met in full or ends the decode, since png_error does not return. The offset
    // never passes the size, so the subtraction cannot wrap.
    if (length > source->size - source->offset) {
        png_error(png, "pngReaderCallback failed");
    }
    std::memcpy(out, source->data + source->offset, length);
    source->offset += length;
}

// Errors go back to the decoder and are reported as failure; nothing is printed.
[[noreturn]] void failQuietly(png_structp png, png_const_charp /*message*/) {
    // libpng requires its error handler not to return; this lands at the setjmp in decode.
    png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp) {}

// Everything the decoder touches after setjmp lives here, in the caller's frame, so a long
// jump out of libpng cannot leave it indeterminate.
struct PngDecode {
    png_structp png = nullptr;
    png_infop info = nullptr;
    PngSource source{};
    png_bytep* rows = nullptr;
    unsigned char* pixels = nullptr;
    ssize_t length = 0;
    int width = 0;
    int height = 0;
    Texture2D::PixelFormat format = Texture2D::PixelFormat::NONE;
};

// The part that libpng may leave by a long jump: no C++ object with a destructor in here.
bool decode(PngDecode& d) {
    // The first call yields 0 and goes on; a libpng error comes back here with 1.
    if (setjmp(png_jmpbuf(d.png))) {
        return false;
    }
    png_set_read_fn(d.png, &d.source, readFromMemory);
    png_read_info(d.png, d.info);

    d.width = static_cast<int>(png_get_image_width(d.png, d.info));
    d.height = static_cast<int>(png_get_image_height(d.png, d.info));
    int bitDepth = png_get_bit_depth(d.png, d.info);
    int colorType = png_get_color_type(d.png, d.info);

    // These requests bring every file to 8 bits per channel. A 4-bit palette image with
    // transparency comes out as RGBA, a 16-bit grey one as 8-bit grey.
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(d.png);
    }
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) {
        png_set_expand_gray_1_2_4_to_8(d.png);
    }
    if (png_get_valid(d.png, d.info, PNG_INFO_tRNS)) {
        png_set_tRNS_to_alpha(d.png);
    }
    if (bitDepth == 16) {
        png_set_scale_16(d.png);
    }
    if (bitDepth < 8) {
        png_set_packing(d.png);
    }
    png_set_interlace_handling(d.png);
    // Must follow all the requests above: the colour type and row size read below then describe
    // the converted rows, not those in the file.
    png_read_update_info(d.png, d.info);

    switch (png_get_color_type(d.png, d.info)) {
        case PNG_COLOR_TYPE_GRAY:
            d.format = Texture2D::PixelFormat::I8;
            break;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            d.format = Texture2D::PixelFormat::AI88;
            break;
        case PNG_COLOR_TYPE_RGB:
            d.format = Texture2D::PixelFormat::RGB888;
            break;
        case PNG_COLOR_TYPE_RGB_ALPHA:
            d.format = Texture2D::PixelFormat::RGBA8888;
            break;
        default:
            return false;
    }

    size_t rowBytes = png_get_rowbytes(d.png, d.info);
    // The row size already includes the channels, hence a factor of 1.
    d.length = Image::checkedDataLength(static_cast<int64_t>(rowBytes), d.height, 1);
    if (d.length < 0) {
        return false;
    }
    d.pixels = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(d.length)));
    d.rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * static_cast<size_t>(d.height)));
    if (d.pixels == nullptr || d.rows == nullptr) {
        return false;
    }
    for (int y = 0; y < d.height; ++y) {
        d.rows[y] = d.pixels + rowBytes * static_cast<size_t>(y);
    }
    png_read_image(d.png, d.rows);
    // Reads the chunks after the pixels, so an error there fails the image too.
    png_read_end(d.png, nullptr);
    return true;
}

}  // namespace

bool Image::initWithPngData(const unsigned char* data, ssize_t dataLen) {
    clearPixels();
    if (data == nullptr || dataLen < 8 || png_sig_cmp(data, 0, 8) != 0) {
        return false;
    }

    PngDecode d;
    // The signature test consumed nothing; libpng reads those 8 bytes again from offset 0.
    d.source = PngSource{data, static_cast<size_t>(dataLen), 0};
    d.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, failQuietly, ignoreWarning);
    if (d.png == nullptr) {
        return false;
    }
    d.info = png_create_info_struct(d.png);
    bool decoded = d.info != nullptr && decode(d);
    png_destroy_read_struct(&d.png, d.info != nullptr ? &d.info : nullptr, nullptr);
    // The row table only points into the pixels and is not needed after decoding, whether it
    // succeeded or not.
    std::free(d.rows);
    if (!decoded) {
        std::free(d.pixels);
        return false;
    }

    _data = d.pixels;
    _dataLen = d.length;
    _width = d.width;
    _height = d.height;
    _renderFormat = d.format;
    _preMulti = false;
    if (_renderFormat == Texture2D::PixelFormat::RGBA8888) {
        premultipliedAlphaData();
    }
    return true;
}

}  // namespace kumo
