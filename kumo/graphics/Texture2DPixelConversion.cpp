// Conversions between the byte pixel formats of kumo::Texture2D. Every origin is read as
// R, G, B, A (grey as I, I, I) and written in the target's layout; 16-bit targets are native
// 16-bit words.

#include "kumo/graphics/Texture2D.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace kumo {

namespace {

using PixelFormat = Texture2D::PixelFormat;

// One pixel on its way from readPixel to writePixel, each channel 0 to 255 whatever the origin.
// The channels are full unsigned ints, so the weighted sum in intensity (at most 255 * 1000 + 500)
// and the shifts in writePixel have room without casts.
struct Rgba {
    unsigned r, g, b, a;
};

// Gives the step through the source and through the output in convertFrom. The 0 of the default
// case must never reach the division there: the wrappers below pass only origins listed here, and
// isConversionListed accepts only targets listed here. A format added to that list needs a size
// here too.
int bytesPerPixel(PixelFormat format) {
    switch (format) {
        case PixelFormat::RGBA8888:
            return 4;
        case PixelFormat::RGB888:
            return 3;
        case PixelFormat::RGB565:
        case PixelFormat::AI88:
        case PixelFormat::RGBA4444:
        case PixelFormat::RGB5A1:
            return 2;
        case PixelFormat::A8:
        case PixelFormat::I8:
            return 1;
        default:
            return 0;
    }
}

// Which targets each origin converts to; any other pair passes the data through unchanged.
bool isConversionListed(PixelFormat origin, PixelFormat target) {
    switch (target) {
        case PixelFormat::RGBA8888:
        case PixelFormat::RGB888:
        case PixelFormat::I8:
        case PixelFormat::AI88:
            // A request for the origin itself is not a conversion. This keeps a rule for callers:
            // a returned format equal to the origin means they got their own data back and have
            // nothing to free.
            return origin != target;
        case PixelFormat::RGB565:
        case PixelFormat::RGBA4444:
        case PixelFormat::RGB5A1:
            return true;
        case PixelFormat::A8:
            // Formats without alpha have nothing to give an alpha-only texture.
            return origin == PixelFormat::AI88 || origin == PixelFormat::RGBA8888;
        default:
            return false;
    }
}

// Origins without alpha are read as opaque, so an RGB888 pixel written as RGBA4444 gets alpha 15.
Rgba readPixel(PixelFormat origin, const unsigned char* p) {
    switch (origin) {
        case PixelFormat::I8:
            return {p[0], p[0], p[0], 255};
        case PixelFormat::AI88:
            return {p[0], p[0], p[0], p[1]};
        case PixelFormat::RGB888:
            return {p[0], p[1], p[2], 255};
        default:
            // Stands for RGBA8888, the one remaining origin the wrappers pass. It reads four
            // bytes, so a shorter pixel format must not fall through to it.
            return {p[0], p[1], p[2], p[3]};
    }
}

// Equals the grey value itself for grey pixels (R = G = B).
unsigned intensity(const Rgba& c) {
    // The weights add up to 1000 and the 500 rounds to the nearest value. Pure red 255 gives 76745
    // / 1000 = 76, grey 200 gives 200500 / 1000 = 200, and white stays 255, so the result fits a
    // byte.
    return (c.r * 299 + c.g * 587 + c.b * 114 + 500) / 1000;
}

void writeWord(unsigned char* out, unsigned value) {
    auto word = static_cast<uint16_t>(value);
    // Copying the bytes keeps the machine's own byte order and asks no alignment of `out`.
    std::memcpy(out, &word, sizeof(word));
}

void writePixel(PixelFormat target, const Rgba& c, unsigned char* out) {
    switch (target) {
        case PixelFormat::RGBA8888:
            out[0] = static_cast<unsigned char>(c.r);
            out[1] = static_cast<unsigned char>(c.g);
            out[2] = static_cast<unsigned char>(c.b);
            out[3] = static_cast<unsigned char>(c.a);
            break;
        case PixelFormat::RGB888:
            out[0] = static_cast<unsigned char>(c.r);
            out[1] = static_cast<unsigned char>(c.g);
            out[2] = static_cast<unsigned char>(c.b);
            break;
        case PixelFormat::RGB565:
            // Each channel keeps its top bits and the rest are cut, not rounded. (255, 128, 0)
            // becomes 31 << 11 | 32 << 5 | 0 = 0xFC00.
            writeWord(out, (c.r >> 3) << 11 | (c.g >> 2) << 5 | (c.b >> 3));
            break;
        case PixelFormat::RGBA4444:
            // Four top bits per channel, red highest and alpha lowest: (255, 128, 0, 255) becomes
            // 0xF80F.
            writeWord(out, (c.r >> 4) << 12 | (c.g >> 4) << 8 | (c.b >> 4) << 4 | (c.a >> 4));
            break;
        case PixelFormat::RGB5A1:
            // Alpha shrinks to one bit: 128 and above become 1, 127 and below become 0.
            writeWord(out, (c.r >> 3) << 11 | (c.g >> 3) << 6 | (c.b >> 3) << 1 | (c.a >> 7));
            break;
        case PixelFormat::A8:
            out[0] = static_cast<unsigned char>(c.a);
            break;
        case PixelFormat::I8:
            out[0] = static_cast<unsigned char>(intensity(c));
            break;
        case PixelFormat::AI88:
            out[0] = static_cast<unsigned char>(intensity(c));
            out[1] = static_cast<unsigned char>(c.a);
            break;
        default:
            break;
    }
}

PixelFormat convertFrom(PixelFormat origin, const unsigned char* data, ssize_t dataLen,
                        PixelFormat target, unsigned char** outData, ssize_t* outDataLen) {
    // The unchanged pointer and length go back together with the origin format, which tells the
    // caller that no buffer was made.
    if (data == nullptr || !isConversionListed(origin, target)) {
        *outData = const_cast<unsigned char*>(data);
        *outDataLen = dataLen;
        return origin;
    }
    int inBytes = bytesPerPixel(origin);
    int outBytes = bytesPerPixel(target);
    // Only whole pixels are converted; a trailing partial pixel is dropped.
    ssize_t pixels = dataLen > 0 ? dataLen / inBytes : 0;
    // For example, 10 bytes of RGB888 hold 3 whole pixels, so RGBA8888 output is 12 bytes long.
    ssize_t length = pixels * outBytes;
    // At least one byte is requested because malloc(0) may return null, which would look like a
    // lack of memory. Empty input thus still yields a buffer to free, with length 0.
    auto* out = static_cast<unsigned char*>(std::malloc(length > 0 ? static_cast<size_t>(length) : 1));
    // Running out of memory ends like an unlisted pair: the caller gets its own data in the origin
    // format.
    if (out == nullptr) {
        *outData = const_cast<unsigned char*>(data);
        *outDataLen = dataLen;
        return origin;
    }
    const unsigned char* in = data;
    unsigned char* write = out;
    for (ssize_t i = 0; i < pixels; ++i, in += inBytes, write += outBytes) {
        writePixel(target, readPixel(origin, in), write);
    }
    *outData = out;
    *outDataLen = length;
    return target;
}

}  // namespace

// This wrapper and the three after it fix the origin, so convertFrom only sees formats that
// readPixel can decode.
Texture2D::PixelFormat Texture2D::convertI8ToFormat(const unsigned char* data, ssize_t dataLen,
                                                    PixelFormat format, unsigned char** outData,
                                                    ssize_t* outDataLen) {
    return convertFrom(PixelFormat::I8, data, dataLen, format, outData, outDataLen);
}

Texture2D::PixelFormat Texture2D::convertAI88ToFormat(const unsigned char* data, ssize_t dataLen,
                                                      PixelFormat format, unsigned char** outData,
                                                      ssize_t* outDataLen) {
    return convertFrom(PixelFormat::AI88, data, dataLen, format, outData, outDataLen);
}

Texture2D::PixelFormat Texture2D::convertRGB888ToFormat(const unsigned char* data, ssize_t dataLen,
                                                        PixelFormat format, unsigned char** outData,
                                                        ssize_t* outDataLen) {
    return convertFrom(PixelFormat::RGB888, data, dataLen, format, outData, outDataLen);
}

Texture2D::PixelFormat Texture2D::convertRGBA8888ToFormat(const unsigned char* data,
                                                          ssize_t dataLen, PixelFormat format,
                                                          unsigned char** outData,
                                                          ssize_t* outDataLen) {
    return convertFrom(PixelFormat::RGBA8888, data, dataLen, format, outData, outDataLen);
}

Texture2D::PixelFormat Texture2D::convertDataToFormat(const unsigned char* data, ssize_t dataLen,
                                                      PixelFormat originFormat, PixelFormat format,
                                                      unsigned char** outData,
                                                      ssize_t* outDataLen) {
    if (format == originFormat || format == PixelFormat::AUTO) {
        *outData = const_cast<unsigned char*>(data);
        *outDataLen = dataLen;
        return originFormat;
    }
    switch (originFormat) {
        case PixelFormat::I8:
            return convertI8ToFormat(data, dataLen, format, outData, outDataLen);
        case PixelFormat::AI88:
            return convertAI88ToFormat(data, dataLen, format, outData, outDataLen);
        case PixelFormat::RGB888:
            return convertRGB888ToFormat(data, dataLen, format, outData, outDataLen);
        case PixelFormat::RGBA8888:
            return convertRGBA8888ToFormat(data, dataLen, format, outData, outDataLen);
        // Origins with no reader here, such as RGB565, A8 or the compressed formats, pass through
        // whatever the target. Callers must therefore go by the returned format, not the one they
        // asked for.
        default:
            *outData = const_cast<unsigned char*>(data);
            *outDataLen = dataLen;
            return originFormat;
    }
}

}  // namespace kumo
