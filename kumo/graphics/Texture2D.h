#pragma once
// One GL ES 2.0 texture object: its pixel format, size, premultiplied-alpha state, filtering
// and the shader program that draws it by default. Also home of the engine's pixel-format
// enumeration, the per-format GL table and the conversions between the byte formats.
// Main thread, GL context current.

#include "kumo/foundation/Ref.h"
#include "kumo/foundation/Size.h"
#include "kumo/platform/GLES.h"

#include <sys/types.h>

#include <map>
#include <string>

namespace kumo {

class GLProgram;
class Image;
class FontDefinition;
struct MipmapInfo;

class Texture2D : public Ref {
public:
    enum class PixelFormat {
        NONE = -1,
        /// "Whatever the source is": never stored in the format table.
        AUTO = 0,
        BGRA8888 = 1,
        RGBA8888 = 2,
        RGB888 = 3,
        RGB565 = 4,
        A8 = 5,
        I8 = 6,
        AI88 = 7,
        RGBA4444 = 8,
        RGB5A1 = 9,
        PVRTC4 = 10,
        PVRTC4A = 11,
        PVRTC2 = 12,
        PVRTC2A = 13,
        ETC = 14,
        S3TC_DXT1 = 15,
        S3TC_DXT3 = 16,
        S3TC_DXT5 = 17,
        ATC_RGB = 18,
        ATC_EXPLICIT_ALPHA = 19,
        ATC_INTERPOLATED_ALPHA = 20,
        DEFAULT = AUTO,
    };

    struct PixelFormatInfo {
        GLenum internalFormat;
        GLenum format;
        GLenum type;
        int bpp;
        bool compressed;
        bool alpha;
    };

    using PixelFormatInfoMap = std::map<PixelFormat, PixelFormatInfo>;

    Texture2D();
    ~Texture2D() override;

    Texture2D(const Texture2D&) = delete;
    Texture2D& operator=(const Texture2D&) = delete;

    /// One level of `dataLen` bytes. The content size becomes the pixel size; the
    /// contentSize argument is kept for callers and not consulted. Null data allocates the
    /// texture without filling it.
    bool initWithData(const void* data, ssize_t dataLen, PixelFormat pixelFormat, int pixelsWide,
                      int pixelsHigh, const Size& contentSize);

    /// Uploads `count` levels (level 0 at pixelsWide x pixelsHigh, each next one halved).
    /// A refused request (bad count, unknown format, no compressed-texture support, data
    /// shorter than its level) leaves the texture as it was. A GL error during the upload
    /// leaves it empty: no GL name, zero sizes. Either way the result is false.
    bool initWithMipmaps(MipmapInfo* mipmaps, int count, PixelFormat pixelFormat, int pixelsWide,
                         int pixelsHigh);

    /// From a decoded image, converted to the process-wide default alpha pixel format.
    bool initWithImage(Image* image);
    /// From a decoded image, converted to `format` (AUTO or NONE: the image's own format).
    bool initWithImage(Image* image, PixelFormat format);

    /// Text rendered by the device layer.
    bool initWithString(const char* text, const FontDefinition& fontDefinition);

    /// Replaces a width x height rectangle of level 0 with pixels in the texture's format.
    /// False when the texture has no GL name.
    bool updateWithData(const void* data, int offsetX, int offsetY, int width, int height);

    /// Linear filtering (the default).
    void setAntiAliasTexParameters();
    /// Nearest filtering.
    void setAliasTexParameters();

    PixelFormat getPixelFormat() const { return _pixelFormat; }
    int getPixelsWide() const { return _pixelsWide; }
    int getPixelsHigh() const { return _pixelsHigh; }
    GLuint getName() const { return _name; }
    float getMaxS() const { return _maxS; }
    void setMaxS(float maxS) { _maxS = maxS; }
    float getMaxT() const { return _maxT; }
    void setMaxT(float maxT) { _maxT = maxT; }
    const Size& getContentSizeInPixels() const { return _contentSize; }
    /// The content size in points: pixels divided by the director's content scale factor.
    Size getContentSize() const;
    bool hasPremultipliedAlpha() const { return _hasPremultipliedAlpha; }
    bool hasMipmaps() const { return _hasMipmaps; }
    bool isAntiAliasEnabled() const { return _antialiasEnabled; }

    /// 0 for NONE, otherwise the table's bits per pixel for the texture's format (0 when the
    /// table does not list it).
    unsigned int getBitsPerPixelForFormat() const;
    /// The table's bits per pixel for `format`; 0 for formats the table does not list.
    static unsigned int getBitsPerPixelForFormat(PixelFormat format);

    GLProgram* getGLProgram() const { return _shaderProgram; }
    /// Retains the new program and releases the old one.
    void setGLProgram(GLProgram* program);

    virtual std::string getDescription() const;

    static const PixelFormatInfoMap& getPixelFormatInfoMap();

    static void setDefaultAlphaPixelFormat(PixelFormat format);
    static PixelFormat getDefaultAlphaPixelFormat();
    /// Whether PVR files that cannot tell count as premultiplied.
    static void PVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied);
    static bool getPVRImagesHavePremultipliedAlpha();

    /// Converts `dataLen` bytes of `originFormat` pixels to `format`. Returns the format of
    /// the output. When a conversion happens `*outData` is a new malloc'd buffer the caller
    /// frees; otherwise `*outData` is `data` itself (not to be freed) and the origin format
    /// comes back. Only whole input pixels are converted.
    static PixelFormat convertDataToFormat(const unsigned char* data, ssize_t dataLen,
                                           PixelFormat originFormat, PixelFormat format,
                                           unsigned char** outData, ssize_t* outDataLen);

    static PixelFormat convertI8ToFormat(const unsigned char* data, ssize_t dataLen,
                                         PixelFormat format, unsigned char** outData,
                                         ssize_t* outDataLen);
    static PixelFormat convertAI88ToFormat(const unsigned char* data, ssize_t dataLen,
                                           PixelFormat format, unsigned char** outData,
                                           ssize_t* outDataLen);
    static PixelFormat convertRGB888ToFormat(const unsigned char* data, ssize_t dataLen,
                                             PixelFormat format, unsigned char** outData,
                                             ssize_t* outDataLen);
    static PixelFormat convertRGBA8888ToFormat(const unsigned char* data, ssize_t dataLen,
                                               PixelFormat format, unsigned char** outData,
                                               ssize_t* outDataLen);

    /// The unpack alignment an upload uses for one uncompressed level of `pixelsWide`
    /// pixels at `bitsPerPixel`: the largest of 8, 4, 2 that divides the row's bytes, else 1.
    static GLint unpackAlignmentForRow(int pixelsWide, int bitsPerPixel);

private:
    /// Back to the state of a new texture, deleting the GL object: what a failed upload
    /// leaves behind.
    void resetToEmpty();
    void setFilterParameters();

    PixelFormat _pixelFormat = PixelFormat::AUTO;
    int _pixelsWide = 0;
    int _pixelsHigh = 0;
    GLuint _name = 0;
    float _maxS = 0.0f;
    float _maxT = 0.0f;
    Size _contentSize;
    bool _hasPremultipliedAlpha = false;
    bool _hasMipmaps = false;
    GLProgram* _shaderProgram = nullptr;
    bool _antialiasEnabled = true;
};

}  // namespace kumo
