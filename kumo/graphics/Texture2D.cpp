/*
 * Turns raw pixels, decoded images and rendered text into a GL texture, and keeps the size, format
 * and alpha flags that describe it. The loading paths all end in initWithMipmaps, where the GL
 * object is made; initWithData wraps plain bytes as a single level for it. The table of pixel
 * formats decides which GL constants and row sizes an upload uses. The two file-level settings are
 * shared by all textures and read while an image or text is loaded, so they must be set before
 * that. Loading needs a current GL context.
 */
#include "kumo/graphics/Texture2D.h"

#include "kumo/foundation/Data.h"
#include "kumo/foundation/Director.h"
#include "kumo/foundation/Log.h"
#include "kumo/graphics/GLProgram.h"
#include "kumo/graphics/GLProgramCache.h"
#include "kumo/graphics/GLStateCache.h"
#include "kumo/graphics/FontDefinition.h"
#include "kumo/platform/Configuration.h"
#include "kumo/platform/Device.h"
#include "kumo/platform/Image.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace kumo {

namespace {

constexpr GLenum kGLBGRA = 0x80E1;
// Fills the format and type columns of the compressed rows: glCompressedTexImage2D takes only an
// internal format.
constexpr GLenum kNoGLEnum = static_cast<GLenum>(-1);
// The block formats' names, as their extensions define them.
constexpr GLenum kGLCompressedRGBAS3TCDXT1 = 0x83F1;
constexpr GLenum kGLCompressedRGBAS3TCDXT3 = 0x83F2;
constexpr GLenum kGLCompressedRGBAS3TCDXT5 = 0x83F3;
constexpr GLenum kGLATCRGB = 0x8C92;
constexpr GLenum kGLATCExplicitAlpha = 0x8C93;
constexpr GLenum kGLATCInterpolatedAlpha = 0x87EE;

// AUTO leaves an image in its own render format and text in RGBA8888.
Texture2D::PixelFormat s_defaultAlphaPixelFormat = Texture2D::PixelFormat::AUTO;
// Consulted only for PVR images that do not state themselves whether their alpha is premultiplied.
bool s_PVRHaveAlphaPremultiplied = false;

// Bytes GL reads for one level of uncompressed pixels packed at the alignment the upload
// chooses (rows carry no padding then); saturates instead of overflowing.
int64_t uncompressedLevelLength(int width, int height, int bitsPerPixel) {
    // Widened before the multiplication, so a large width cannot overflow an int. A 3 x 2 level at
    // 24 bits has rows of 9 bytes and needs 18.
    int64_t rowBytes = static_cast<int64_t>(width) * bitsPerPixel / 8;
    // The height must be at least 1 for this division; initWithMipmaps refuses smaller sizes and
    // halves no level below 1. The saturated result is larger than any int length, so such a level
    // is always refused.
    if (rowBytes > std::numeric_limits<int64_t>::max() / height) {
        return std::numeric_limits<int64_t>::max();
    }
    return rowBytes * height;
}

}  // namespace

// Built once, on the first call. A format without a row cannot be uploaded and counts as 0 bits
// per pixel. The columns are internal format, format, type, bits per pixel and the compressed
// flag, then a last flag that nothing here reads.
const Texture2D::PixelFormatInfoMap& Texture2D::getPixelFormatInfoMap() {
    static const PixelFormatInfoMap table = {
        {PixelFormat::BGRA8888, {kGLBGRA, kGLBGRA, GL_UNSIGNED_BYTE, 32, false, true}},
        {PixelFormat::RGBA8888, {GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 32, false, true}},
        {PixelFormat::RGBA4444, {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 16, false, true}},
        {PixelFormat::RGB5A1, {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 16, false, true}},
        {PixelFormat::RGB565, {GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 16, false, false}},
        {PixelFormat::RGB888, {GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, 24, false, false}},
        {PixelFormat::A8, {GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 8, false, false}},
        {PixelFormat::I8, {GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE, 8, false, false}},
        {PixelFormat::AI88,
         {GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 16, false, true}},
        {PixelFormat::PVRTC2,
         {GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, kNoGLEnum, kNoGLEnum, 2, true, false}},
        {PixelFormat::PVRTC2A,
         {GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, kNoGLEnum, kNoGLEnum, 2, true, true}},
        {PixelFormat::PVRTC4,
         {GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, kNoGLEnum, kNoGLEnum, 4, true, false}},
        {PixelFormat::PVRTC4A,
         {GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, kNoGLEnum, kNoGLEnum, 4, true, true}},
        // S3TC and ATC images stay compressed only on a GPU that draws them (the image
        // readers decode them otherwise); without these rows such a GPU could not upload them.
        {PixelFormat::S3TC_DXT1, {kGLCompressedRGBAS3TCDXT1, kNoGLEnum, kNoGLEnum, 4, true, true}},
        {PixelFormat::S3TC_DXT3, {kGLCompressedRGBAS3TCDXT3, kNoGLEnum, kNoGLEnum, 8, true, true}},
        {PixelFormat::S3TC_DXT5, {kGLCompressedRGBAS3TCDXT5, kNoGLEnum, kNoGLEnum, 8, true, true}},
        {PixelFormat::ATC_RGB, {kGLATCRGB, kNoGLEnum, kNoGLEnum, 4, true, false}},
        {PixelFormat::ATC_EXPLICIT_ALPHA, {kGLATCExplicitAlpha, kNoGLEnum, kNoGLEnum, 8, true, true}},
        {PixelFormat::ATC_INTERPOLATED_ALPHA, {kGLATCInterpolatedAlpha, kNoGLEnum, kNoGLEnum, 8, true, true}},
    };
    return table;
}

Texture2D::Texture2D() = default;

// Gives back the program reference taken in setGLProgram and the GL name; an empty texture has
// name 0 and nothing to delete.
Texture2D::~Texture2D() {
    if (_shaderProgram != nullptr) {
        _shaderProgram->release();
    }
    if (_name != 0) {
        GL::deleteTexture(_name);
    }
}

// Affects later loads only: textures already uploaded keep their format.
void Texture2D::setDefaultAlphaPixelFormat(PixelFormat format) {
    s_defaultAlphaPixelFormat = format;
}

Texture2D::PixelFormat Texture2D::getDefaultAlphaPixelFormat() {
    return s_defaultAlphaPixelFormat;
}

// Read once as an image is loaded, so changing it does not alter textures that exist.
void Texture2D::PVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied) {
    s_PVRHaveAlphaPremultiplied = haveAlphaPremultiplied;
}

bool Texture2D::getPVRImagesHavePremultipliedAlpha() {
    return s_PVRHaveAlphaPremultiplied;
}

// Picks the largest alignment that divides the row, so GL expects no padding between rows. Rows of
// 12 bytes give 4, of 10 bytes 2 and of 9 bytes 1. With 4 for the 10-byte row, GL would step 12
// bytes per row and skew the picture.
GLint Texture2D::unpackAlignmentForRow(int pixelsWide, int bitsPerPixel) {
    int64_t rowBytes = static_cast<int64_t>(pixelsWide) * bitsPerPixel / 8;
    if (rowBytes % 8 == 0) {
        return 8;
    }
    if (rowBytes % 4 == 0) {
        return 4;
    }
    if (rowBytes % 2 == 0) {
        return 2;
    }
    return 1;
}

// The content size passed in is ignored: it is taken from the pixel size instead. Null data is
// allowed for an uncompressed format and reserves storage without filling it. The const is cast
// away only to fit MipmapInfo; the bytes are just handed to GL.
bool Texture2D::initWithData(const void* data, ssize_t dataLen, PixelFormat pixelFormat,
                             int pixelsWide, int pixelsHigh, const Size& /*contentSize*/) {
    MipmapInfo level;
    level.address = static_cast<unsigned char*>(const_cast<void*>(data));
    // A level's length is an int: clamping keeps a huge length from wrapping to a negative one.
    level.len = dataLen > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                                          : static_cast<int>(dataLen);
    // With length 0, uncompressed data that is not null is refused as too short.
    if (dataLen < 0) {
        level.len = 0;
    }
    return initWithMipmaps(&level, 1, pixelFormat, pixelsWide, pixelsHigh);
}

// Levels come largest first, each half the size of the one before. All arguments are checked
// before the old texture is touched, so a refusal there leaves the object as it was; once the old
// name is deleted, any failure leaves it empty.
bool Texture2D::initWithMipmaps(MipmapInfo* mipmaps, int count, PixelFormat pixelFormat,
                                int pixelsWide, int pixelsHigh) {
    if (mipmaps == nullptr || count < 1 || pixelsWide < 1 || pixelsHigh < 1) {
        return false;
    }
    const auto& table = getPixelFormatInfoMap();
    auto found = table.find(pixelFormat);
    if (found == table.end()) {
        return false;
    }
    const PixelFormatInfo& info = found->second;

    Configuration* configuration = Configuration::getInstance();
    // Support for any one of these families lets a compressed format pass; a format the GPU does
    // not take then shows up as a GL error at the upload.
    if (info.compressed && !configuration->supportsPVRTC() && !configuration->supportsETC() &&
        !configuration->supportsS3TC() && !configuration->supportsATITC()) {
        return false;
    }

    // GL reads exactly one level's bytes from each address: a level shorter than that is
    // refused before anything changes.
    {
        int width = pixelsWide;
        int height = pixelsHigh;
        // Walks the sizes as the upload loop does: 8 x 2 is followed by 4 x 1, 2 x 1 and 1 x 1,
        // since no side drops below 1.
        for (int i = 0; i < count; ++i) {
            const MipmapInfo& level = mipmaps[i];
            if (level.address != nullptr && level.len < 0) {
                return false;
            }
            // Only uncompressed lengths can be worked out from the bits per pixel; a compressed
            // level's length is passed on for GL to check.
            if (!info.compressed && level.address != nullptr &&
                level.len < uncompressedLevelLength(width, height, info.bpp)) {
                return false;
            }
            width = std::max(width >> 1, 1);
            height = std::max(height >> 1, 1);
        }
    }

    // One level can use the alignment of its own row. In a chain the row size changes: 4 pixels of
    // RGB888 take 12 bytes, the next level's 2 take 6, so an alignment of 4 would misread the
    // second. Alignment 1 suits every packed row.
    if (count == 1 && !info.compressed) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignmentForRow(pixelsWide, info.bpp));
    } else {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    }

    // An error left over from unrelated calls must not be taken for this upload's.
    for (int i = 0; i < 32 && glGetError() != GL_NO_ERROR; ++i) {
    }

    // Loading again into the same object replaces its texture, so the old name must go first or it
    // would leak.
    if (_name != 0) {
        GL::deleteTexture(_name);
        _name = 0;
    }
    glGenTextures(1, &_name);
    // Without a current context GL hands out no name and reports no error: a texture made
    // then would pass for one and draw nothing for good.
    if (_name == 0) {
        kumo::log("Texture2D: no texture can be made without a current GL context");
        // The old texture is already deleted, so its size and format must not outlive it.
        resetToEmpty();
        return false;
    }
    GL::bindTexture2D(_name);

    // Must be set before setFilterParameters, which chooses the minifying filter from it. A mipmap
    // filter on a texture with one level would leave it incomplete, and it would not sample
    // properly.
    _hasMipmaps = count > 1;
    setFilterParameters();
    // OpenGL ES 2 samples textures whose sides are not powers of two only when both directions
    // clamp to the edge.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    int width = pixelsWide;
    int height = pixelsHigh;
    for (int i = 0; i < count; ++i) {
        const MipmapInfo& level = mipmaps[i];
        if (info.compressed) {
            glCompressedTexImage2D(GL_TEXTURE_2D, i, info.internalFormat, width, height, 0,
                                   level.len, level.address);
        } else {
            glTexImage2D(GL_TEXTURE_2D, i, static_cast<GLint>(info.internalFormat), width, height,
                         0, info.format, info.type, level.address);
        }
        // Checked after each level, so the first failure stops the chain; the queue was drained
        // above, so the error belongs to this upload.
        if (glGetError() != GL_NO_ERROR) {
            // Never leave a half-made texture that still reports its old size.
            resetToEmpty();
            return false;
        }
        width = std::max(width >> 1, 1);
        height = std::max(height >> 1, 1);
    }

    // Kept in pixels; getContentSize converts it when asked. These fields are written only once
    // every level is in.
    _contentSize = Size(static_cast<float>(pixelsWide), static_cast<float>(pixelsHigh));
    _pixelsWide = pixelsWide;
    _pixelsHigh = pixelsHigh;
    _pixelFormat = pixelFormat;
    _maxS = 1.0f;
    _maxT = 1.0f;
    // Pixels alone do not tell whether alpha is premultiplied. Callers that know must set the flag
    // after this returns, or it is lost here.
    _hasPremultipliedAlpha = false;
    setGLProgram(GLProgramCache::getInstance()->getGLProgram(
        GLProgram::SHADER_NAME_POSITION_TEXTURE));
    return true;
}

// Antialiasing and the shader program are kept, so a later load starts with the same filter
// choice. Name 0 is what marks the texture as empty for the other methods.
void Texture2D::resetToEmpty() {
    if (_name != 0) {
        GL::deleteTexture(_name);
        _name = 0;
    }
    _pixelFormat = PixelFormat::AUTO;
    _pixelsWide = 0;
    _pixelsHigh = 0;
    _maxS = 0.0f;
    _maxT = 0.0f;
    _contentSize = Size();
    _hasPremultipliedAlpha = false;
    _hasMipmaps = false;
}

bool Texture2D::initWithImage(Image* image) {
    return initWithImage(image, getDefaultAlphaPixelFormat());
}

// The requested format counts only for a single uncompressed level. Mipmapped and compressed
// images are uploaded in their render format, without conversion.
bool Texture2D::initWithImage(Image* image, PixelFormat format) {
    if (image == nullptr) {
        return false;
    }
    int maxTextureSize = Configuration::getInstance()->getMaxTextureSize();
    int width = image->getWidth();
    int height = image->getHeight();
    if (width > maxTextureSize || height > maxTextureSize) {
        return false;
    }

    PixelFormat renderFormat = image->getRenderFormat();
    if (format == PixelFormat::AUTO || format == PixelFormat::NONE) {
        format = renderFormat;
    }

    if (image->getNumberOfMipmaps() > 1) {
        return initWithMipmaps(image->getMipmaps(), image->getNumberOfMipmaps(), renderFormat,
                               width, height);
    }
    if (image->isCompressed()) {
        return initWithData(image->getData(), image->getDataLen(), renderFormat, width, height,
                            Size(static_cast<float>(width), static_cast<float>(height)));
    }

    unsigned char* converted = nullptr;
    ssize_t convertedLen = 0;
    // The upload must use the returned format, which describes the bytes actually produced, rather
    // than the one asked for.
    PixelFormat uploadFormat = convertDataToFormat(image->getData(), image->getDataLen(),
                                                   renderFormat, format, &converted, &convertedLen);
    bool uploaded = initWithData(converted, convertedLen, uploadFormat, width, height,
                                 Size(static_cast<float>(width), static_cast<float>(height)));
    // The result may be the image's own buffer, which the image still owns; only a separate one is
    // freed. GL has copied the pixels by now.
    if (converted != image->getData()) {
        std::free(converted);
    }
    if (!uploaded) {
        return false;
    }

    // The image's own statement wins, then the shared setting for PVR files; anything else counts
    // as not premultiplied. This has to follow the upload, which clears the flag.
    if (image->hasPremultipliedAlpha()) {
        _hasPremultipliedAlpha = image->isPremultipliedAlpha();
    } else if (image->getFileType() == Image::Format::PVR) {
        _hasPremultipliedAlpha = s_PVRHaveAlphaPremultiplied;
    } else {
        _hasPremultipliedAlpha = false;
    }
    return true;
}

// Has the device draw the text into RGBA pixels, converts them if another default format is set,
// and uploads them as one level. Null or empty text is refused, leaving the current texture alone.
bool Texture2D::initWithString(const char* text, const FontDefinition& fontDefinition) {
    if (text == nullptr || text[0] == '\0') {
        return false;
    }
    // The vertical code goes in the high four bits and the horizontal one in the low four: TOP
    // with LEFT gives 0x11, CENTER with CENTER 0x33. An unknown vertical value is refused, while
    // any horizontal value other than LEFT or CENTER becomes 2.
    unsigned int vertical = 0;
    switch (fontDefinition._vertAlignment) {
        case TextVAlignment::TOP: vertical = 1; break;
        case TextVAlignment::CENTER: vertical = 3; break;
        case TextVAlignment::BOTTOM: vertical = 2; break;
        default: return false;
    }
    unsigned int horizontal = 2;
    if (fontDefinition._alignment == TextHAlignment::LEFT) {
        horizontal = 1;
    } else if (fontDefinition._alignment == TextHAlignment::CENTER) {
        horizontal = 3;
    }
    const auto align = static_cast<Device::TextAlignCode>((vertical << 4) | horizontal);

    // The device renders in pixels.
    const float scale = Director::getInstance()->getContentScaleFactor();
    // Works on a copy, so the caller's definition keeps its unscaled sizes.
    FontDefinition scaled = fontDefinition;
    // Computed in double so that the range can be tested before the cast: size 13 at scale 1.5
    // gives 19.5, cut to 19.
    const double fontSize = static_cast<double>(fontDefinition._fontSize) * static_cast<double>(scale);
    // Truncated like an integer product; a size no int can hold (or NaN) is no size at all.
    scaled._fontSize = std::fabs(fontSize) < static_cast<double>(std::numeric_limits<int>::max())
                           ? static_cast<int>(fontSize)
                           : 0;
    scaled._dimensions.width *= scale;
    scaled._dimensions.height *= scale;
    scaled._stroke._strokeSize *= scale;
    // The device is always asked for text without a shadow, whatever the definition says.
    scaled._shadow._shadowEnabled = false;

    int width = 0;
    int height = 0;
    bool premultiplied = false;
    Data data = Device::getTextureDataForText(text, scaled, align, width, height, premultiplied);
    if (data.isNull()) {
        return false;
    }

    PixelFormat format = PixelFormat::RGBA8888;
    unsigned char* pixels = data.getBytes();
    ssize_t length = static_cast<ssize_t>(data.getSize());
    unsigned char* converted = nullptr;
    // Conversion is skipped when the default already matches what the device delivers.
    if (s_defaultAlphaPixelFormat != PixelFormat::AUTO && s_defaultAlphaPixelFormat != PixelFormat::RGBA8888) {
        ssize_t convertedLength = 0;
        format = convertDataToFormat(pixels, length, PixelFormat::RGBA8888, s_defaultAlphaPixelFormat, &converted,
                                     &convertedLength);
        // When the conversion hands back its input, the bytes belong to `data`. Clearing the
        // pointer then makes the free below do nothing instead of freeing them a second time.
        if (converted != pixels) {
            pixels = converted;
            length = convertedLength;
        } else {
            converted = nullptr;
        }
    }
    const bool uploaded =
        initWithData(pixels, length, format, width, height,
                     Size(static_cast<float>(width), static_cast<float>(height)));
    std::free(converted);
    // Set after initWithData, which resets the flag to false on success.
    _hasPremultipliedAlpha = premultiplied;
    return uploaded;
}

// Overwrites a rectangle of level 0 only; size, format and any smaller levels stay as they are.
// The data must be in the texture's own pixel format, since the table row for that format tells GL
// how to read it. An empty texture is refused.
bool Texture2D::updateWithData(const void* data, int offsetX, int offsetY, int width, int height) {
    if (_name == 0) {
        return false;
    }
    const auto& table = getPixelFormatInfoMap();
    auto found = table.find(_pixelFormat);
    if (found == table.end()) {
        return false;
    }
    GL::bindTexture2D(_name);
    glTexSubImage2D(GL_TEXTURE_2D, 0, offsetX, offsetY, width, height, found->second.format,
                    found->second.type, data);
    return true;
}

// Acts on whichever texture is bound, so callers bind this one first. The mipmap variants read the
// single nearest level. Magnifying never uses smaller levels, so that filter depends on
// antialiasing alone.
void Texture2D::setFilterParameters() {
    GLint minFilter;
    if (_antialiasEnabled) {
        minFilter = _hasMipmaps ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR;
    } else {
        minFilter = _hasMipmaps ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST;
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, _antialiasEnabled ? GL_LINEAR : GL_NEAREST);
}

// The choice is remembered even while there is no GL texture; the next load applies it through
// setFilterParameters.
void Texture2D::setAntiAliasTexParameters() {
    if (_antialiasEnabled) {
        return;
    }
    _antialiasEnabled = true;
    if (_name == 0) {
        return;
    }
    GL::bindTexture2D(_name);
    setFilterParameters();
}

// The counterpart for hard pixel edges; asking for the mode already in force returns before any GL
// call.
void Texture2D::setAliasTexParameters() {
    if (!_antialiasEnabled) {
        return;
    }
    _antialiasEnabled = false;
    if (_name == 0) {
        return;
    }
    GL::bindTexture2D(_name);
    setFilterParameters();
}

// Converts the stored pixels to points: 200 pixels wide at a scale factor of 2 gives 100.
Size Texture2D::getContentSize() const {
    float scale = Director::getInstance()->getContentScaleFactor();
    return Size(_contentSize.width / scale, _contentSize.height / scale);
}

// Gives 0 for NONE and for formats without a table row, such as AUTO; PVRTC4 gives 4 and AI88
// gives 16.
unsigned int Texture2D::getBitsPerPixelForFormat(PixelFormat format) {
    if (format == PixelFormat::NONE) {
        return 0;
    }
    const auto& table = getPixelFormatInfoMap();
    auto found = table.find(format);
    return found == table.end() ? 0u : static_cast<unsigned int>(found->second.bpp);
}

unsigned int Texture2D::getBitsPerPixelForFormat() const {
    return getBitsPerPixelForFormat(_pixelFormat);
}

// Holds one reference to the program in use; null just drops it. Setting the same program again
// returns early, so its count is not touched. The new program is retained before the old one is
// released.
void Texture2D::setGLProgram(GLProgram* program) {
    if (program == _shaderProgram) {
        return;
    }
    if (program != nullptr) {
        program->retain();
    }
    if (_shaderProgram != nullptr) {
        _shaderProgram->release();
    }
    _shaderProgram = program;
}

std::string Texture2D::getDescription() const {
    char text[128];
    // snprintf cuts the text to the buffer and always ends it with a null. The casts make the
    // arguments match %ld and %f whatever the fields' own types are.
    std::snprintf(text, sizeof(text),
                  "<Texture2D | Name = %u | Dimensions = %ld x %ld | Coordinates = (%.2f, %.2f)>",
                  _name, static_cast<long>(_pixelsWide), static_cast<long>(_pixelsHigh),
                  static_cast<double>(_maxS), static_cast<double>(_maxT));
    return text;
}

}  // namespace kumo
