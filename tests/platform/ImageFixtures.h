/*
 * Turns known pixels and a few settings into encoded images, and wraps payloads in gzip or KCZ
 * containers. Each encode function takes one library from setup to finish and returns a byte
 * vector the caller owns; buffers that libjpeg and libwebp allocate are copied and then freed.
 * TIFF alone goes through a file on disk, whose path a TempDirectory can hand out and later
 * delete. Failures that are checked become non-fatal gtest expectations, so the calling test runs
 * on with whatever bytes came back.
 */
#pragma once
// Image files made by the real encoders (libpng, libjpeg, libtiff, libwebp, zlib) from pixels
// the tests know, so decoded results can be held against the encoder's own input.

#include <gtest/gtest.h>

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <unistd.h>
#include <webp/encode.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kumo::test {

using Bytes = std::vector<std::uint8_t>;

// ---- PNG ---------------------------------------------------------------------------------

struct PngDescription {
    // Width and height have to be set: libpng refuses a zero dimension.
    int width = 0;
    int height = 0;
    int bitDepth = 8;
    // For a palette image the samples are indices into `palette`, which must then be filled, as
    // libpng will not write such a file without one.
    int colorType = PNG_COLOR_TYPE_RGB;
    bool interlaced = false;
    /// Row after row; one sample per byte below 8 bits, big-endian pairs at 16 bits.
    Bytes samples;
    std::vector<png_color> palette;
    /// Alpha per palette entry (tRNS of a palette image).
    Bytes paletteAlpha;
    /// The one transparent grey or RGB value (tRNS of other images), when set.
    bool hasTransparentColor = false;
    // Read only when hasTransparentColor is set; its values are on the scale of bitDepth.
    png_color_16 transparentColor{};
};

namespace detail {

// libpng's write callback. The io pointer is the vector writePng registered, and appending keeps
// the chunks in file order.
inline void appendPngBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// A vector has nothing to flush, but passing null instead would make libpng use its default, which
// treats the io pointer as a FILE*.
inline void flushNothing(png_structp) {}

// Kept free of objects with destructors: libpng leaves it by a long jump on error.
inline bool writePng(png_structp png, png_infop info, const PngDescription& d, Bytes* out,
                     png_bytep* rows) {
    // Returns 0 when first called. A later libpng error jumps back here with a nonzero value, so
    // this must come before the calls below that can fail.
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_set_write_fn(png, out, appendPngBytes, flushNothing);
    // The header goes first because libpng checks the palette and transparency that follow against
    // its colour type and bit depth.
    png_set_IHDR(png, info, static_cast<png_uint_32>(d.width), static_cast<png_uint_32>(d.height),
                 d.bitDepth, d.colorType,
                 d.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!d.palette.empty()) {
        png_set_PLTE(png, info, d.palette.data(), static_cast<int>(d.palette.size()));
    }
    // The list may be shorter than the palette; PNG treats the remaining entries as opaque.
    if (!d.paletteAlpha.empty()) {
        png_set_tRNS(png, info, d.paletteAlpha.data(), static_cast<int>(d.paletteAlpha.size()),
                     nullptr);
    }
    if (d.hasTransparentColor) {
        png_set_tRNS(png, info, nullptr, 0, &d.transparentColor);
    }
    // Writes the chunks that were set above, so palette and transparency must be in place by now.
    // The settings below change only how rows are taken in.
    png_write_info(png, info);
    // Samples arrive one per byte and libpng packs them: five 4-bit pixels go in as 5 bytes and
    // are stored in 3.
    if (d.bitDepth < 8) {
        png_set_packing(png);
    }
    // Lets libpng pick the pixels of each of Adam7's seven passes out of the same full rows.
    if (d.interlaced) {
        png_set_interlace_handling(png);
    }
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    return true;
}

}  // namespace detail

// Lays row pointers over a copy of the samples and leaves the libpng calls to writePng. If
// encoding fails, the test is marked failed and the bytes written so far are returned.
inline Bytes encodePng(const PngDescription& d) {
    int channels = 1;
    switch (d.colorType) {
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            channels = 2;
            break;
        case PNG_COLOR_TYPE_RGB:
            channels = 3;
            break;
        case PNG_COLOR_TYPE_RGB_ALPHA:
            channels = 4;
            break;
        default:
            break;
    }
    // Unpacked size of a row: 5 RGB pixels take 5 * 3 * 2 = 30 bytes at 16 bits, while 5 grey
    // pixels take 5 bytes at any depth up to 8.
    size_t rowBytes = static_cast<size_t>(d.width) * channels * (d.bitDepth == 16 ? 2 : 1);
    EXPECT_EQ(d.samples.size(), rowBytes * d.height);
    std::vector<png_bytep> rows(static_cast<size_t>(d.height));
    Bytes samples = d.samples;  // libpng takes non-const rows
    for (int y = 0; y < d.height; ++y) {
        // The pointers lead into `samples`, which must not be resized until writePng has returned.
        rows[y] = samples.data() + rowBytes * y;
    }
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // The vectors live in this frame, not in writePng's, so the long jump skips no destructor.
    bool ok = detail::writePng(png, info, d, &out, rows.data());
    png_destroy_write_struct(&png, &info);
    EXPECT_TRUE(ok) << "libpng could not encode the fixture";
    return out;
}

// ---- JPEG --------------------------------------------------------------------------------

struct JpegDescription {
    int width = 0;
    int height = 0;
    // Must agree with inputSpace: 3 for JCS_RGB, 1 for JCS_GRAYSCALE, 4 for JCS_CMYK.
    int components = 3;
    J_COLOR_SPACE inputSpace = JCS_RGB;
    int quality = 95;
    bool progressive = false;
    Bytes samples;
};

inline Bytes encodeJpeg(const JpegDescription& d) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // Attached before the compressor is created, since creation can already report an error. The
    // standard manager prints a message and exits the process on a fatal one.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // With a null buffer and size 0, libjpeg allocates and grows the memory itself. Both variables
    // are valid only after jpeg_finish_compress.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(d.width);
    info.image_height = static_cast<JDIMENSION>(d.height);
    info.input_components = d.components;
    info.in_color_space = d.inputSpace;
    // Derives its settings from in_color_space, so that is set before; quality and progression
    // come after, or they would be overwritten.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, d.quality, TRUE);
    if (d.progressive) {
        jpeg_simple_progression(&info);
    }
    jpeg_start_compress(&info, TRUE);
    size_t rowBytes = static_cast<size_t>(d.width) * d.components;
    // libjpeg advances next_scanline itself with each row it accepts.
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPLE*>(d.samples.data()) + rowBytes * info.next_scanline;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // The buffer belongs to the caller, not to the compressor, so it outlives
    // jpeg_destroy_compress and is released with free.
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// ---- TIFF --------------------------------------------------------------------------------

struct TiffDescription {
    int width = 0;
    int height = 0;
    int samplesPerPixel = 3;  // 1 grey, 3 RGB, 4 RGB + unassociated alpha
    uint16_t compression = COMPRESSION_NONE;
    Bytes samples;
};

/// Writes the file through libtiff at `path` and returns its bytes.
inline Bytes encodeTiff(const TiffDescription& d, const std::string& path) {
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    EXPECT_NE(tiff, nullptr) << path;
    // EXPECT_NE does not leave the function, so the null handle is turned away here.
    if (tiff == nullptr) {
        return {};
    }
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(d.width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(d.height));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, d.samplesPerPixel);
    // Channels are interleaved, so one scanline call carries a whole row of all of them.
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC,
                 d.samplesPerPixel == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, d.compression);
    // Small strips make even tiny images span several: 5 rows give strips of 2, 2 and 1.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 2);
    // RGB accounts for three samples; the fourth has to be declared, here as alpha not multiplied
    // into the colours.
    if (d.samplesPerPixel == 4) {
        uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    size_t rowBytes = static_cast<size_t>(d.width) * d.samplesPerPixel;
    Bytes samples = d.samples;
    for (int y = 0; y < d.height; ++y) {
        EXPECT_EQ(TIFFWriteScanline(tiff, samples.data() + rowBytes * y, static_cast<uint32_t>(y), 0), 1);
    }
    // Closing writes out the last strip and the directory, so the file is read back only
    // afterwards.
    TIFFClose(tiff);
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// ---- WebP --------------------------------------------------------------------------------

inline Bytes encodeWebpLossless(const Bytes& rgba, int width, int height) {
    uint8_t* output = nullptr;
    // The stride is in bytes. Default settings may change the colour of fully transparent pixels,
    // so only visible ones are sure to come back exactly.
    size_t size = WebPEncodeLosslessRGBA(rgba.data(), width, height, width * 4, &output);
    EXPECT_GT(size, 0u) << "libwebp could not encode the fixture";
    Bytes out(output, output + size);
    WebPFree(output);
    return out;
}

// Quality runs from 0 to 100. The result is lossy, so decoded pixels can be compared only within a
// tolerance.
inline Bytes encodeWebpLossy(const Bytes& rgb, int width, int height, float quality) {
    uint8_t* output = nullptr;
    size_t size = WebPEncodeRGB(rgb.data(), width, height, width * 3, quality, &output);
    EXPECT_GT(size, 0u) << "libwebp could not encode the fixture";
    Bytes out(output, output + size);
    WebPFree(output);
    return out;
}

// ---- Containers --------------------------------------------------------------------------

inline Bytes gzipWrap(const Bytes& payload) {
    z_stream stream{};
    // 15 is the largest window, 32 KiB; adding 16 asks for a gzip header and trailer in place of
    // zlib's.
    EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound needs the initialised stream. Room for the worst case lets a single Z_FINISH
    // call reach Z_STREAM_END.
    Bytes out(deflateBound(&stream, payload.size()) + 32);
    stream.next_in = const_cast<Bytef*>(payload.data());
    stream.avail_in = static_cast<uInt>(payload.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

/// A plain (not enciphered) KCZ container: "KCZ!", compression 0, version 2, the
/// big-endian payload length at byte 12, then a zlib stream.
inline Bytes kczWrap(const Bytes& payload) {
    uLongf compressedSize = compressBound(payload.size());
    Bytes compressed(compressedSize);
    // compressedSize goes in as the capacity and comes out as the length written, hence the resize
    // below.
    EXPECT_EQ(compress2(compressed.data(), &compressedSize, payload.data(), payload.size(), 9), Z_OK);
    compressed.resize(compressedSize);
    Bytes out = {'K', 'C', 'Z', '!', 0, 0, 0, 2, 0, 0, 0, 0};
    auto length = static_cast<uint32_t>(payload.size());
    // Most significant byte first: a payload of 300 bytes, 0x12C, gives 0, 0, 1, 44. This is the
    // length before compression.
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<uint8_t>(length >> shift));
    }
    out.insert(out.end(), compressed.begin(), compressed.end());
    return out;
}

// ---- Files -------------------------------------------------------------------------------

/// A fresh directory under the system's temporary directory, removed with its files.
class TempDirectory {
public:
    TempDirectory() {
        // mkdtemp writes the final name over the X's, so this must be a writable array; `_path`
        // keeps a copy beyond the constructor.
        char pattern[] = "/tmp/kumo-images-XXXXXX";
        const char* made = mkdtemp(pattern);
        EXPECT_NE(made, nullptr);
        _path = made != nullptr ? made : "/tmp";
    }
    // Files go first because rmdir removes only an empty directory. A name that was handed out but
    // not created just makes std::remove fail, which is ignored.
    ~TempDirectory() {
        for (const std::string& file : _files) {
            std::remove(file.c_str());
        }
        rmdir(_path.c_str());
    }
    // A copy would delete the same files and directory a second time.
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    /// The path of `name` inside the directory (removed with it).
    std::string file(const std::string& name) {
        _files.push_back(_path + "/" + name);
        return _files.back();
    }

    std::string write(const std::string& name, const Bytes& bytes) {
        std::string path = file(name);
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

private:
    std::string _path;
    std::vector<std::string> _files;
};

/// A deterministic pattern of `count` bytes that differs from pixel to pixel and channel
/// to channel.
inline Bytes patternBytes(size_t count, unsigned seed = 0) {
    Bytes out(count);
    for (size_t i = 0; i < count; ++i) {
        // Example: i = 8, seed = 1 gives 584 + 41 + 19 = 644, kept as 132. Neighbouring bytes
        // differ by 73, or by 92 where i / 7 steps up, modulo 256, so they are never equal.
        out[i] = static_cast<uint8_t>((i * 73 + seed * 41 + (i / 7) * 19) & 0xFF);
    }
    return out;
}

}  // namespace kumo::test
