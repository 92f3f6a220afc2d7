/*
 * Encodes one generated RGBA picture into each file format in memory and times kumo::Image turning
 * those bytes back into pixels. The picture and the encoded files sit in function-local statics
 * that are filled on first use, before any timed loop starts. Both benchmarks take the format's
 * enum value as their argument, fetch the bytes through fileFor and end in setRate. The upload
 * variant must also get a current GL context before it creates textures.
 */
#include "bench/support/BenchGL.h"
#include "kumo/graphics/GLStateCache.h"
#include "kumo/graphics/Texture2D.h"
#include "kumo/platform/Image.h"
#include "kumo/platform/host/GLContext.h"

#include <benchmark/benchmark.h>

#include <jpeglib.h>
#include <png.h>
#include <webp/encode.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

// Decoding a 1024 x 1024 picture from PNG, JPEG and WebP bytes, alone and followed by the
// texture upload, on the headless GL. The files are made once by the libraries' own encoders
// from a generated picture (smooth gradients with fine noise, like artwork).

namespace {

constexpr int kSide = 1024;
constexpr double kMegapixels = kSide * kSide / 1e6;

using Bytes = std::vector<unsigned char>;

// The generator starts from a fixed seed, so each run encodes the same pixels and timings stay
// comparable. Its uint32_t arithmetic wraps by definition.
Bytes makePicture() {
    Bytes rgba(static_cast<size_t>(kSide) * kSide * 4);
    uint32_t noise = 12345;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            noise = noise * 1664525u + 1013904223u;
            unsigned char* p = &rgba[(static_cast<size_t>(y) * kSide + x) * 4];
            // The top three bits add 0 to 7 to a ramp that reaches 255 at the right edge. The mask
            // wraps the sum there: 255 + 7 = 262 becomes 6.
            p[0] = static_cast<unsigned char>((x / 4 + (noise >> 29)) & 0xFF);
            p[1] = static_cast<unsigned char>((y / 4 + (noise >> 28 & 3)) & 0xFF);
            p[2] = static_cast<unsigned char>(((x + y) / 8) & 0xFF);
            // The left half is opaque and the right half runs through alpha 128 to 255 every 128
            // rows, so decoders meet real transparency.
            p[3] = static_cast<unsigned char>(x < kSide / 2 ? 255 : 128 + (y & 127));
        }
    }
    return rgba;
}

const Bytes& picture() {
    static const Bytes rgba = makePicture();
    return rgba;
}

Bytes encodePng() {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = kSide;
    image.height = kSide;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With a null buffer libpng only reports the size needed. The second call writes the bytes and
    // updates size, to which the vector is then cut.
    png_image_write_to_memory(&image, nullptr, &size, 0, picture().data(), 0, nullptr);
    Bytes out(size);
    png_image_write_to_memory(&image, out.data(), &size, 0, picture().data(), 0, nullptr);
    out.resize(size);
    return out;
}

Bytes encodeJpeg() {
    Bytes rgb;
    rgb.reserve(static_cast<size_t>(kSide) * kSide * 3);
    // JPEG carries no alpha, so three of every four bytes are kept.
    for (size_t i = 0; i < picture().size(); i += 4) {
        rgb.insert(rgb.end(), picture().begin() + static_cast<long>(i),
                   picture().begin() + static_cast<long>(i) + 3);
    }
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The error handler has to be in place before the compressor is created, because creation
    // already reports through it.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Given a null buffer, libjpeg allocates one and may replace it as it grows. The pointer and
    // size are final only after jpeg_finish_compress, and the caller frees the memory.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = kSide;
    info.image_height = kSide;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    // jpeg_write_scanlines advances next_scanline, which is what ends this loop.
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = &rgb[static_cast<size_t>(info.next_scanline) * kSide * 3];
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

Bytes encodeWebp() {
    uint8_t* output = nullptr;
    size_t size = WebPEncodeRGBA(picture().data(), kSide, kSide, kSide * 4, 80, &output);
    Bytes out(output, output + size);
    WebPFree(output);
    return out;
}

// The first call encodes all three files, whichever format is asked for, so callers fetch their
// file before the timed loop.
const Bytes& fileFor(kumo::Image::Format format) {
    static const Bytes png = encodePng();
    static const Bytes jpeg = encodeJpeg();
    static const Bytes webp = encodeWebp();
    switch (format) {
        case kumo::Image::Format::PNG:
            return png;
        case kumo::Image::Format::JPG:
            return jpeg;
        default:
            return webp;
    }
}

bool ensureContext() {
    if (bench::makeCurrentContext() == nullptr) {
        return false;
    }
    kumo::GL::invalidateStateCache();
    kumo::Texture2D::setDefaultAlphaPixelFormat(kumo::Texture2D::PixelFormat::RGBA8888);
    return true;
}

// Each iteration counts as 1.048576 megapixels, and kIsRate divides the total by the measured
// time. The file size is divided as an integer, so a part of a kilobyte is dropped.
void setRate(benchmark::State& state) {
    state.counters["MP/s"] =
        benchmark::Counter(kMegapixels * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
    state.counters["file_KB"] = static_cast<double>(
        fileFor(static_cast<kumo::Image::Format>(state.range(0))).size() / 1024);
}

void BM_ImageDecode(benchmark::State& state) {
    const Bytes& file = fileFor(static_cast<kumo::Image::Format>(state.range(0)));
    for (auto _ : state) {
        auto* image = new kumo::Image();
        bool ok = image->initWithImageData(file.data(), static_cast<ssize_t>(file.size()));
        benchmark::DoNotOptimize(ok);
        image->release();
        if (!ok) {
            state.SkipWithError("decode failed");
            break;
        }
    }
    setRate(state);
}

void BM_ImageDecodeAndUpload(benchmark::State& state) {
    if (!ensureContext()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    const Bytes& file = fileFor(static_cast<kumo::Image::Format>(state.range(0)));
    for (auto _ : state) {
        auto* image = new kumo::Image();
        bool ok = image->initWithImageData(file.data(), static_cast<ssize_t>(file.size()));
        auto* texture = new kumo::Texture2D();
        // A failed decode skips the upload, yet both objects are still released below before the
        // loop stops.
        ok = ok && texture->initWithImage(image);
        glFinish();  // the upload is done, not only queued
        texture->release();
        image->release();
        if (!ok) {
            state.SkipWithError("decode or upload failed");
            break;
        }
    }
    setRate(state);
}

// Benchmark arguments are integers, so the enum values travel as int and are cast back from
// state.range(0).
constexpr int kPng = static_cast<int>(kumo::Image::Format::PNG);
constexpr int kJpeg = static_cast<int>(kumo::Image::Format::JPG);
constexpr int kWebp = static_cast<int>(kumo::Image::Format::WEBP);

}  // namespace

BENCHMARK(BM_ImageDecode)->ArgName("format")->Arg(kPng)->Arg(kJpeg)->Arg(kWebp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImageDecodeAndUpload)->ArgName("format")->Arg(kPng)->Arg(kJpeg)->Arg(kWebp)->Unit(benchmark::kMillisecond);
