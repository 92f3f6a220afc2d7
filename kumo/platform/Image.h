#pragma once
// Decoded pixels of one image file, ready for a texture to upload. The file may sit inside a
// gzip or KCZ container; its type is told by its signature. PNG, JPEG, TIFF and WebP are
// decoded by their libraries; container formats keep their payload with mipmap levels.

#include "kumo/foundation/Ref.h"
#include "kumo/graphics/Texture2D.h"

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace kumo {

struct tImageTGA;

/// One level of pixel data, pointing into the image's data.
struct MipmapInfo {
    unsigned char* address = nullptr;
    int len = 0;
};

class Image : public Ref {
public:
    /// Most mipmap levels an image holds.
    static constexpr int MIPMAP_MAX = 16;
    /// Largest pixel buffer a decoder allocates (8192 x 8192 RGBA). Files that claim more are
    /// refused before any allocation, so a forged header cannot exhaust memory.
    static constexpr ssize_t MAX_DATA_LENGTH = 256 * 1024 * 1024;

    enum class Format {
        JPG = 0,
        PNG = 1,
        TIFF = 2,
        WEBP = 3,
        PVR = 4,
        ETC = 5,
        S3TC = 6,
        ATITC = 7,
        TGA = 8,
        UNKNOWN = 10,
    };

    Image();
    ~Image() override;

    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    /// Resolves `path` through FileUtils, reads the file and decodes it.
    bool initWithImageFile(const std::string& path);
    /// The same for a path already resolved (safe off the main thread).
    bool initWithImageFileThreadSafe(const std::string& fullpath);
    /// Decodes file bytes, unwrapping a gzip or KCZ container first. The bytes are not
    /// modified and stay the caller's.
    bool initWithImageData(const unsigned char* data, ssize_t dataLen);
    /// Copies width x height RGBA8888 pixels. False when a size is not positive, the pixel
    /// buffer would pass MAX_DATA_LENGTH, or `dataLen` is short of the pixels.
    /// `bitsPerComponent` is not consulted.
    bool initWithRawData(const unsigned char* data, ssize_t dataLen, int width, int height,
                         int bitsPerComponent, bool preMulti = false);

    unsigned char* getData() const { return _data; }
    ssize_t getDataLen() const { return _dataLen; }
    Format getFileType() const { return _fileType; }
    Texture2D::PixelFormat getRenderFormat() const { return _renderFormat; }
    int getWidth() const { return _width; }
    int getHeight() const { return _height; }
    int getNumberOfMipmaps() const { return _numberOfMipmaps; }
    MipmapInfo* getMipmaps() { return _mipmaps; }
    /// The colour channels are already multiplied by alpha.
    bool isPremultipliedAlpha() const { return _preMulti; }
    /// False when the file cannot tell whether it is premultiplied (PVR version 2).
    bool hasPremultipliedAlpha() const { return _hasPremultipliedAlpha; }
    const std::string& getFilePath() const { return _filePath; }
    /// The pixel-format table's compressed flag for the render format (false for formats
    /// the table does not list).
    bool isCompressed() const;

    static Format detectFormat(const unsigned char* data, ssize_t dataLen);

    static bool isPng(const unsigned char* data, ssize_t dataLen);
    static bool isJpg(const unsigned char* data, ssize_t dataLen);
    static bool isTiff(const unsigned char* data, ssize_t dataLen);
    static bool isWebp(const unsigned char* data, ssize_t dataLen);
    static bool isPvr(const unsigned char* data, ssize_t dataLen);
    static bool isEtc(const unsigned char* data, ssize_t dataLen);
    static bool isS3TC(const unsigned char* data, ssize_t dataLen);
    static bool isATITC(const unsigned char* data, ssize_t dataLen);

    /// Bytes of a width x height buffer at `bytesPerPixel`, computed without overflow; -1
    /// when a factor is not positive or the result passes MAX_DATA_LENGTH.
    static ssize_t checkedDataLength(int64_t width, int64_t height, int64_t bytesPerPixel);

    bool initWithPngData(const unsigned char* data, ssize_t dataLen);
    bool initWithJpgData(const unsigned char* data, ssize_t dataLen);
    bool initWithTiffData(const unsigned char* data, ssize_t dataLen);
    bool initWithWebpData(const unsigned char* data, ssize_t dataLen);
    bool initWithPVRData(const unsigned char* data, ssize_t dataLen);
    bool initWithETCData(const unsigned char* data, ssize_t dataLen);
    bool initWithS3TCData(const unsigned char* data, ssize_t dataLen);
    bool initWithATITCData(const unsigned char* data, ssize_t dataLen);
    /// Takes over the pixels of a loaded TGA record (they leave the record on success and are
    /// freed on failure).
    bool initWithTGAData(tImageTGA* tgaData);
    bool initWithPVRv2Data(const unsigned char* data, ssize_t dataLen);
    bool initWithPVRv3Data(const unsigned char* data, ssize_t dataLen);

    /// Multiplies RGBA8888 colour channels by their alpha in place and marks the image
    /// premultiplied.
    void premultipliedAlphaData();

protected:
    /// A chain of mipmap levels of 4 x 4 blocks as a DDS or KTX file lays it out.
    struct BlockLevelChain {
        const char* container = "";
        /// The first level (its size word, with `sizeWords`) and the bytes from there on.
        const unsigned char* data = nullptr;
        size_t length = 0;
        uint32_t width = 0;
        uint32_t height = 0;
        uint32_t levelCount = 0;
        int blockBytes = 0;
        /// Every level is preceded by its size in bytes (KTX).
        bool sizeWords = false;
        /// The GPU draws the blocks: they stay compressed in `hardwareFormat`.
        bool hardware = false;
        Texture2D::PixelFormat hardwareFormat = Texture2D::PixelFormat::NONE;
        /// Decodes one level into R, G, B, A bytes.
        void (*decode)(const unsigned char* encoded, unsigned char* out, int width, int height, int type) = nullptr;
        int decodeType = 0;
    };

    /// Lays the chain's levels out against the bytes there are, then keeps them compressed
    /// or decodes them. False, with a log line, when the header and the bytes disagree.
    bool initWithBlockLevels(const BlockLevelChain& chain);
    /// Copies a PVR payload and takes the image's size; false for a size that is not positive.
    bool copyPVRPayload(const char* version, const unsigned char* data, uint32_t width, uint32_t height,
                        size_t length);
    /// Cuts `levelCount` levels from the copied data, or with a negative count as many as it
    /// takes to use up `levelBytes`; every level must lie within those bytes and the slots.
    bool cutPVRLevels(const char* version, int levelCount, size_t levelBytes);

    /// Frees the pixels and forgets size, format and levels: what a failed decoder leaves.
    void clearPixels();

    unsigned char* _data = nullptr;
    ssize_t _dataLen = 0;
    int _width = 0;
    int _height = 0;
    Format _fileType = Format::UNKNOWN;
    Texture2D::PixelFormat _renderFormat = Texture2D::PixelFormat::NONE;
    bool _preMulti = false;
    MipmapInfo _mipmaps[MIPMAP_MAX];
    int _numberOfMipmaps = 0;
    bool _hasPremultipliedAlpha = true;
    std::string _filePath;
};

}  // namespace kumo
