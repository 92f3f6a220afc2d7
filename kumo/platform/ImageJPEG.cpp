// JPEG decoding of kumo::Image through libjpeg.

#include "kumo/platform/Image.h"

#include "kumo/foundation/Log.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace kumo {

namespace {

struct JpegErrorManager {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void returnToDecoder(j_common_ptr info) {
    auto* errors = reinterpret_cast<JpegErrorManager*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

// Warnings (a file cut short, corrupt data that libjpeg can pad over) are not printed.
void ignoreMessage(j_common_ptr) {}

// A progressive file may repeat its scans without end, each one a pass over every block of
// the image; an encoder writes about ten.
constexpr int kMaxScans = 100;

// Called by libjpeg as it reads the file: more scans than the limit end the decode.
void limitScans(j_common_ptr info) {
    const auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (decompress->input_scan_number > kMaxScans) {
        kumo::log("Image: a JPEG of more than %d scans refused", kMaxScans);
        std::longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->jump, 1);
    }
}

// Everything the decoder touches after setjmp lives here, in the caller's frame, so a long
// jump out of libjpeg cannot leave it indeterminate.
struct JpegDecode {
    jpeg_decompress_struct info{};
    JpegErrorManager errors{};
    jpeg_progress_mgr progress{};
    unsigned char* pixels = nullptr;
    ssize_t length = 0;
    int width = 0;
    int height = 0;
    Texture2D::PixelFormat format = Texture2D::PixelFormat::NONE;
};

// The part that libjpeg may leave by a long jump: no C++ object with a destructor in here.
bool decode(JpegDecode& d, const unsigned char* data, ssize_t dataLen) {
    if (setjmp(d.errors.jump)) {
        return false;
    }
    jpeg_create_decompress(&d.info);
    d.progress.progress_monitor = limitScans;
    d.info.progress = &d.progress;  // set after creation, which clears the rest
    jpeg_mem_src(&d.info, data, static_cast<unsigned long>(dataLen));
    jpeg_read_header(&d.info, TRUE);

    if (d.info.jpeg_color_space == JCS_GRAYSCALE) {
        d.info.out_color_space = JCS_GRAYSCALE;
        d.format = Texture2D::PixelFormat::I8;
    } else {
        d.info.out_color_space = JCS_RGB;
        d.format = Texture2D::PixelFormat::RGB888;
    }
    // Refuse a forged frame size before libjpeg sizes its own buffers by it.
    int outputComponents = d.format == Texture2D::PixelFormat::I8 ? 1 : 3;
    if (Image::checkedDataLength(d.info.image_width, d.info.image_height, outputComponents) < 0) {
        return false;
    }
    jpeg_start_decompress(&d.info);

    d.width = static_cast<int>(d.info.output_width);
    d.height = static_cast<int>(d.info.output_height);
    int components = d.info.output_components;
    d.length = Image::checkedDataLength(d.width, d.height, components);
    if (d.length < 0) {
        return false;
    }
    d.pixels = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(d.length)));
    if (d.pixels == nullptr) {
        return false;
    }
    size_t rowBytes = static_cast<size_t>(d.width) * static_cast<size_t>(components);
    while (d.info.output_scanline < d.info.output_height) {
        JSAMPROW row = d.pixels + rowBytes * d.info.output_scanline;
        // A memory source never suspends; no line read would mean a loop without end.
        if (jpeg_read_scanlines(&d.info, &row, 1) != 1) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool Image::initWithJpgData(const unsigned char* data, ssize_t dataLen) {
    clearPixels();
    if (data == nullptr || dataLen < 1) {
        return false;
    }

    JpegDecode d;
    d.info.err = jpeg_std_error(&d.errors.manager);
    d.errors.manager.error_exit = returnToDecoder;
    d.errors.manager.output_message = ignoreMessage;
    bool decoded = decode(d, data, dataLen);
    jpeg_destroy_decompress(&d.info);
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
    return true;
}

}  // namespace kumo
