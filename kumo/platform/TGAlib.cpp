#include "kumo/platform/TGAlib.h"

#include "kumo/foundation/Log.h"
#include "kumo/platform/Image.h"

#include <cstdlib>
#include <cstring>

namespace kumo {

namespace {

constexpr unsigned long kHeaderSize = 18;

// The pixels start after the header, the image-ID field and any colour map.
unsigned long pixelDataOffset(const unsigned char* buffer) {
    const unsigned long idLength = buffer[0];
    unsigned long colourMapBytes = 0;
    if (buffer[1] != 0) {
        const unsigned long entries = buffer[5] | (static_cast<unsigned long>(buffer[6]) << 8);
        colourMapBytes = entries * ((buffer[7] + 7ul) / 8);
    }
    return kHeaderSize + idLength + colourMapBytes;
}

unsigned long pixelBytes(const tImageTGA* info) { return info->pixelDepth / 8ul; }

// A run-length packet is a header byte and at least one pixel, and gives at most 128 pixels.
constexpr unsigned long kMostPixelsPerPacket = 128;

// Whether the bytes after the header could hold the pixels it claims: all of them for an
// uncompressed image, enough packets for a run-length one (which may still be cut short).
// Nothing is allocated for a claim the file could not make good.
bool claimFitsInput(const unsigned char* buffer, unsigned long bufSize, const tImageTGA* info) {
    const unsigned long offset = pixelDataOffset(buffer);
    const unsigned long available = bufSize > offset ? bufSize - offset : 0;
    const unsigned long step = pixelBytes(info);
    const unsigned long pixels = static_cast<unsigned long>(info->width) * static_cast<unsigned long>(info->height);
    if (info->type == 10) {
        const unsigned long packets = available / (1 + step);
        if (pixels > packets * kMostPixelsPerPacket) {
            kumo::log("TGA: a run-length image of %d x %d needs at least %lu packets, but %lu bytes hold at most "
                      "%lu; refused",
                      info->width, info->height, (pixels + kMostPixelsPerPacket - 1) / kMostPixelsPerPacket,
                      available, packets);
            return false;
        }
        return true;
    }
    if (available / step < pixels) {
        kumo::log("TGA: an image of %d x %d needs %lu bytes of pixels, but %lu are there; refused", info->width,
                  info->height, pixels * step, available);
        return false;
    }
    return true;
}

}  // namespace

bool tgaLoadHeader(const unsigned char* buffer, unsigned long bufSize, tImageTGA* info) {
    if (bufSize < kHeaderSize) {
        return false;
    }
    info->type = buffer[2];
    info->width = static_cast<short>(buffer[12] | (buffer[13] << 8));
    info->height = static_cast<short>(buffer[14] | (buffer[15] << 8));
    info->pixelDepth = buffer[16];
    info->flipped = (buffer[17] & 0x20) != 0 ? 1 : 0;
    info->attributeBits = buffer[17] & 0x0F;
    return info->width > 0 && info->height > 0;
}

bool tgaLoadImageData(const unsigned char* buffer, unsigned long bufSize, tImageTGA* info) {
    const unsigned long step = pixelBytes(info);
    const unsigned long total = static_cast<unsigned long>(info->width) * static_cast<unsigned long>(info->height) * step;
    unsigned long offset = pixelDataOffset(buffer);
    if (info->type == 2 || info->type == 3) {
        if (offset > bufSize || bufSize - offset < total) {
            return false;
        }
        std::memcpy(info->imageData, buffer + offset, total);
        return true;
    }
    // Run-length packets: a header byte, then one pixel repeated (bit 7 set) or that many
    // pixels as they are. A stream that ends early leaves the rest of the image black.
    unsigned long written = 0;
    while (written < total && offset < bufSize) {
        const unsigned char header = buffer[offset++];
        const unsigned long count = (header & 0x7Fu) + 1u;
        const bool run = (header & 0x80u) != 0;
        for (unsigned long i = 0; i < count && written < total; ++i) {
            if (offset + step > bufSize) {
                return true;
            }
            std::memcpy(info->imageData + written, buffer + offset, step);
            written += step;
            if (!run) {
                offset += step;
            }
        }
        if (run) {
            offset += step;
        }
    }
    return true;
}

bool tgaFlipImage(tImageTGA* info) {
    const size_t rowBytes = static_cast<size_t>(info->width) * pixelBytes(info);
    auto* row = static_cast<unsigned char*>(std::malloc(rowBytes));
    if (row == nullptr) {
        return false;
    }
    for (int top = 0, bottom = info->height - 1; top < bottom; ++top, --bottom) {
        unsigned char* a = info->imageData + static_cast<size_t>(top) * rowBytes;
        unsigned char* b = info->imageData + static_cast<size_t>(bottom) * rowBytes;
        std::memcpy(row, a, rowBytes);
        std::memcpy(a, b, rowBytes);
        std::memcpy(b, row, rowBytes);
    }
    std::free(row);
    return true;
}

tImageTGA* tgaLoadBuffer(const unsigned char* buffer, long size) {
    if (buffer == nullptr) {
        return nullptr;
    }
    auto* info = static_cast<tImageTGA*>(std::calloc(1, sizeof(tImageTGA)));
    if (info == nullptr) {
        return nullptr;
    }
    const unsigned long length = size > 0 ? static_cast<unsigned long>(size) : 0;
    if (!tgaLoadHeader(buffer, length, info)) {
        info->status = TGA_ERROR_MEMORY;
        return info;
    }
    if (info->type == 1) {
        info->status = TGA_ERROR_INDEXED_COLOR;
        return info;
    }
    const bool depthRead = info->pixelDepth == 8 || info->pixelDepth == 16 || info->pixelDepth == 24 ||
                           info->pixelDepth == 32;
    if ((info->type != 2 && info->type != 3 && info->type != 10) || !depthRead) {
        info->status = TGA_ERROR_COMPRESSED_FILE;
        return info;
    }
    if (!claimFitsInput(buffer, length, info)) {
        info->status = TGA_ERROR_READING_FILE;
        return info;
    }
    const ssize_t total = Image::checkedDataLength(info->width, info->height, pixelBytes(info));
    // Zeroed: what a run-length stream cut short never reaches stays black.
    info->imageData = total < 0 ? nullptr : static_cast<unsigned char*>(std::calloc(1, static_cast<size_t>(total)));
    if (info->imageData == nullptr) {
        info->status = TGA_ERROR_MEMORY;
        return info;
    }
    if (!tgaLoadImageData(buffer, length, info)) {
        info->status = TGA_ERROR_READING_FILE;
        return info;
    }
    if (info->pixelDepth >= 24) {
        // Stored B, G, R(, A): swap to R, G, B(, A).
        const unsigned long step = pixelBytes(info);
        for (ssize_t i = 0; i + 2 < total; i += static_cast<ssize_t>(step)) {
            const unsigned char blue = info->imageData[i];
            info->imageData[i] = info->imageData[i + 2];
            info->imageData[i + 2] = blue;
        }
    }
    info->status = TGA_OK;
    if (info->flipped != 0 && !tgaFlipImage(info)) {
        info->status = TGA_ERROR_MEMORY;
    }
    return info;
}

void tgaDestroy(tImageTGA* info) {
    if (info != nullptr) {
        std::free(info->imageData);
        std::free(info);
    }
}

}  // namespace kumo
