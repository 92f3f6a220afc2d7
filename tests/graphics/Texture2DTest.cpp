/*
 * Exercises Texture2D from its format table and CPU pixel conversions up to uploads on a live GL
 * context. The plain tests check tables and converted bytes without touching GL, while the fixture
 * tests upload raw data, mipmap chains or images and then inspect GL state or pixels. Pixel checks
 * go through readBack, which draws the texture into a render target and returns words that asWords
 * can produce from the source bytes. The default alpha format, GL error flags, state cache and
 * Configuration are shared by the whole process, so the fixture resets them around its tests.
 */
#include "kumo/graphics/Texture2D.h"

#include "kumo/foundation/Director.h"
#include "kumo/graphics/GLProgram.h"
#include "kumo/graphics/GLProgramCache.h"
#include "kumo/graphics/GLStateCache.h"
#include "kumo/platform/Configuration.h"
#include "kumo/platform/Image.h"
#include "graphics/RenderTarget.h"
#include "platform/CompressedImageFiles.h"
#include "platform/GPUCapabilities.h"
#include "platform/ImageFixtures.h"
#include "support/GLTestContext.h"
#include "support/GLTestDrawing.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace kumo {
namespace {

using test::Bytes;
using PixelFormat = Texture2D::PixelFormat;

// Lets unique_ptr end its hold with release() instead of delete, so the object's own reference
// counting decides when it is destroyed.
struct Releaser {
    void operator()(Ref* object) const { object->release(); }
};
using TexturePtr = std::unique_ptr<Texture2D, Releaser>;
using ImagePtr = std::unique_ptr<Image, Releaser>;

TexturePtr newTexture() {
    return TexturePtr(new Texture2D());
}

// Wraps tightly packed RGBA bytes at 8 bits per channel as an Image. A failed init is recorded
// with EXPECT, because ASSERT returns without a value and cannot be used in a function that
// returns one, so the caller still gets the image.
ImagePtr rawImage(const Bytes& rgba, int width, int height, bool premultiplied = false) {
    ImagePtr image(new Image());
    EXPECT_TRUE(image->initWithRawData(rgba.data(), static_cast<ssize_t>(rgba.size()), width,
                                       height, 8, premultiplied));
    return image;
}

// Feeds a complete encoded file held in memory to the Image decoder. As in rawImage, a decoding
// failure marks the test as failed but the image is still returned.
ImagePtr decodedImage(const Bytes& file) {
    ImagePtr image(new Image());
    EXPECT_TRUE(image->initWithImageData(file.data(), static_cast<ssize_t>(file.size())));
    return image;
}

// Gives the two bytes of a 16-bit pixel in the machine's own byte order, as the conversions store
// them. On a little-endian machine word(0xF800) is {0x00, 0xF8}.
Bytes word(uint16_t value) {
    Bytes bytes(2);
    std::memcpy(bytes.data(), &value, 2);
    return bytes;
}

// Takes the first argument by value, so appending to it leaves the caller's bytes alone.
Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

GLint boundTextureParameter(const Texture2D& texture, GLenum parameter) {
    // glGetTexParameteriv answers for whichever texture is bound, so the bind has to come first.
    // It goes through the state cache to keep the cache and GL in step, and the texture stays
    // bound afterwards.
    GL::bindTexture2D(texture.getName());
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, parameter, &value);
    return value;
}

// Draws the texture over a target of its own size, one texel per pixel, and reads every
// pixel back as 0xRRGGBBAA, row 0 being the first row of the uploaded data.
std::vector<uint32_t> readBack(const Texture2D& texture) {
    // The program is built at the first call and kept for the rest of the process, which relies on
    // the tests sharing one GL context. A new context would make this name meaningless.
    static GLuint program = 0;
    if (program == 0) {
        GLuint vertex = test::compileShader(
            GL_VERTEX_SHADER,
            "attribute vec2 a_position;\n"
            "varying vec2 v_texCoord;\n"
            "void main() { v_texCoord = a_position * 0.5 + 0.5; gl_Position = vec4(a_position, 0.0, 1.0); }\n");
        GLuint fragment = test::compileShader(GL_FRAGMENT_SHADER,
                                              "precision highp float;\n"
                                              "uniform sampler2D u_texture;\n"
                                              "varying vec2 v_texCoord;\n"
                                              "void main() { gl_FragColor = texture2D(u_texture, v_texCoord); }\n");
        program = glCreateProgram();
        glAttachShader(program, vertex);
        glAttachShader(program, fragment);
        // An attribute location only takes effect at the next link, so this must stay before
        // glLinkProgram. The drawing code below relies on location 0.
        glBindAttribLocation(program, 0, "a_position");
        glLinkProgram(program);
        // The shaders are still attached here, so GL only marks them for deletion and frees them
        // once the program no longer holds them.
        glDeleteShader(vertex);
        glDeleteShader(fragment);
    }
    const int width = texture.getPixelsWide();
    const int height = texture.getPixelsHigh();
    // With the target exactly as large as the texture, each pixel centre lands on a texel centre.
    // For a width of 5, pixel 0 samples at 0.5 / 5, the middle of texel 0, so even linear
    // filtering returns the texel unmixed.
    test::RenderTarget target(width, height);
    // The corners are read from client memory, which OES vertex array objects other than the
    // default one do not allow.
    glBindVertexArrayOES(0);
    // Blending would mix the texel with the target's contents, and the alpha read back would no
    // longer be the texture's own.
    glDisable(GL_BLEND);
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "u_texture"), 0);
    GL::bindTexture2DN(0, texture.getName());
    const float corners[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    // With a buffer bound, the pointer passed to glVertexAttribPointer would be taken as an offset
    // into that buffer instead of an address. The corners array must also stay alive until the
    // draw call.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, corners);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    std::vector<uint32_t> pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            pixels.push_back(target.pixel(x, y));
        }
    }
    // Program, attribute array and blending were changed behind the state cache.
    GL::invalidateStateCache();
    return pixels;
}

// Packs RGBA bytes into the same 0xRRGGBBAA words that readBack returns: {1, 2, 3, 4} becomes
// 0x01020304.
std::vector<uint32_t> asWords(const Bytes& rgba) {
    std::vector<uint32_t> words;
    // The bound i + 3 < size skips an incomplete pixel at the end and holds for empty input, where
    // size() - 3 would wrap around.
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
        // The casts matter: a byte is promoted to signed int, and shifting a value of 128 or more
        // left by 24 would not fit in one.
        words.push_back(uint32_t(rgba[i]) << 24 | uint32_t(rgba[i + 1]) << 16 |
                        uint32_t(rgba[i + 2]) << 8 | rgba[i + 3]);
    }
    return words;
}

// Gives each GL test a current context, fresh GPU information, an invalidated state cache and no
// pending GL error, then checks that the test left no error behind.
class Texture2DTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes googletest skip the test body, though TearDown still runs.
        ASSERT_NE(test::sharedGLContext(), nullptr);
        Configuration::getInstance()->gatherGPUInfo();
        GL::invalidateStateCache();
        // GL can hold several error flags and returns one per call, so the loop runs until none is
        // left. Otherwise an older error would be blamed on this test by TearDown.
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    void TearDown() override {
        // The default format is a static setting that initWithImage reads when no format is given.
        // Without this reset, one test's choice would change the uploads of the tests after it.
        Texture2D::setDefaultAlphaPixelFormat(PixelFormat::AUTO);
        EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
    }
    static int maxTextureSize() { return Configuration::getInstance()->getMaxTextureSize(); }
};

// ---- Format table and conversions --------------------------------------------------------

TEST(Texture2DFormatTableTest, ListsTheUploadableFormats) {
    struct Row {
        PixelFormat format;
        Texture2D::PixelFormatInfo info;
    };
    // Compressed uploads take only an internal format, so the table marks their unused format and
    // type fields with this all-ones value.
    const GLenum none = static_cast<GLenum>(-1);
    const Row rows[] = {
        {PixelFormat::BGRA8888, {0x80E1, 0x80E1, GL_UNSIGNED_BYTE, 32, false, true}},
        {PixelFormat::RGBA8888, {GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 32, false, true}},
        {PixelFormat::RGBA4444, {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 16, false, true}},
        {PixelFormat::RGB5A1, {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 16, false, true}},
        {PixelFormat::RGB565, {GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 16, false, false}},
        {PixelFormat::RGB888, {GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, 24, false, false}},
        {PixelFormat::A8, {GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, 8, false, false}},
        {PixelFormat::I8, {GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE, 8, false, false}},
        {PixelFormat::AI88, {GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 16, false, true}},
        {PixelFormat::PVRTC2, {0x8C01, none, none, 2, true, false}},
        {PixelFormat::PVRTC2A, {0x8C03, none, none, 2, true, true}},
        {PixelFormat::PVRTC4, {0x8C00, none, none, 4, true, false}},
        {PixelFormat::PVRTC4A, {0x8C02, none, none, 4, true, true}},
        {PixelFormat::S3TC_DXT1, {0x83F1, none, none, 4, true, true}},
        {PixelFormat::S3TC_DXT3, {0x83F2, none, none, 8, true, true}},
        {PixelFormat::S3TC_DXT5, {0x83F3, none, none, 8, true, true}},
        {PixelFormat::ATC_RGB, {0x8C92, none, none, 4, true, false}},
        {PixelFormat::ATC_EXPLICIT_ALPHA, {0x8C93, none, none, 8, true, true}},
        {PixelFormat::ATC_INTERPOLATED_ALPHA, {0x87EE, none, none, 8, true, true}},
    };
    const auto& table = Texture2D::getPixelFormatInfoMap();
    // The equal size together with the lookup of each distinct row below proves that the table
    // holds exactly these formats and no extra ones.
    EXPECT_EQ(table.size(), std::size(rows));
    for (const Row& row : rows) {
        auto found = table.find(row.format);
        // ASSERT rather than EXPECT, since the next line dereferences the iterator and must not do
        // so at end().
        ASSERT_NE(found, table.end()) << static_cast<int>(row.format);
        const auto& info = found->second;
        EXPECT_EQ(info.internalFormat, row.info.internalFormat) << static_cast<int>(row.format);
        EXPECT_EQ(info.format, row.info.format) << static_cast<int>(row.format);
        EXPECT_EQ(info.type, row.info.type) << static_cast<int>(row.format);
        EXPECT_EQ(info.bpp, row.info.bpp) << static_cast<int>(row.format);
        EXPECT_EQ(info.compressed, row.info.compressed) << static_cast<int>(row.format);
        EXPECT_EQ(info.alpha, row.info.alpha) << static_cast<int>(row.format);
    }
    // Neither format is in the table, and the lookup must answer 0 for them instead of failing.
    EXPECT_EQ(Texture2D::getBitsPerPixelForFormat(PixelFormat::NONE), 0u);
    EXPECT_EQ(Texture2D::getBitsPerPixelForFormat(PixelFormat::ETC), 0u);
}

TEST(Texture2DConversionTest, ConvertsEveryListedPair) {
    struct Row {
        PixelFormat origin;
        PixelFormat target;
        Bytes expectedFirst;  // for the first input pixel; the second is all 255
    };
    const Bytes white = {255, 255, 255, 255};
    const Bytes inputs[] = {{183}, {183, 90}, {200, 100, 50}, {200, 100, 50, 127}};
    // Picks the sample pixel in the layout of the origin format. It returns a copy, which the loop
    // can extend without altering the shared inputs.
    auto input = [&](PixelFormat origin) {
        switch (origin) {
            case PixelFormat::I8:
                return inputs[0];
            case PixelFormat::AI88:
                return inputs[1];
            case PixelFormat::RGB888:
                return inputs[2];
            default:
                return inputs[3];
        }
    };
    // Packed formats keep the top bits of each channel. Grey 183 is 10110111 in binary, so RGB565
    // gets 10110, 101101 and 10110, which is 0xB5B6. One-bit alpha is set only from 128 up: 90 and
    // 127 both give 0, hence 0xB5AC and 0xCB0C. Grey from colour is a weighted sum: 0.299 × 200 +
    // 0.587 × 100 + 0.114 × 50 is about 124.2, stored as 124.
    const Row rows[] = {
        {PixelFormat::I8, PixelFormat::RGBA8888, {183, 183, 183, 255}},
        {PixelFormat::I8, PixelFormat::RGB888, {183, 183, 183}},
        {PixelFormat::I8, PixelFormat::RGB565, word(0xB5B6)},
        {PixelFormat::I8, PixelFormat::AI88, {183, 255}},
        {PixelFormat::I8, PixelFormat::RGBA4444, word(0xBBBF)},
        {PixelFormat::I8, PixelFormat::RGB5A1, word(0xB5AD)},
        {PixelFormat::AI88, PixelFormat::RGBA8888, {183, 183, 183, 90}},
        {PixelFormat::AI88, PixelFormat::RGB888, {183, 183, 183}},
        {PixelFormat::AI88, PixelFormat::RGB565, word(0xB5B6)},
        {PixelFormat::AI88, PixelFormat::A8, {90}},
        {PixelFormat::AI88, PixelFormat::I8, {183}},
        {PixelFormat::AI88, PixelFormat::RGBA4444, word(0xBBB5)},
        {PixelFormat::AI88, PixelFormat::RGB5A1, word(0xB5AC)},
        {PixelFormat::RGB888, PixelFormat::RGBA8888, {200, 100, 50, 255}},
        {PixelFormat::RGB888, PixelFormat::RGB565, word(0xCB26)},
        {PixelFormat::RGB888, PixelFormat::I8, {124}},
        {PixelFormat::RGB888, PixelFormat::AI88, {124, 255}},
        {PixelFormat::RGB888, PixelFormat::RGBA4444, word(0xC63F)},
        {PixelFormat::RGB888, PixelFormat::RGB5A1, word(0xCB0D)},
        {PixelFormat::RGBA8888, PixelFormat::RGB888, {200, 100, 50}},
        {PixelFormat::RGBA8888, PixelFormat::RGB565, word(0xCB26)},
        {PixelFormat::RGBA8888, PixelFormat::A8, {127}},
        {PixelFormat::RGBA8888, PixelFormat::I8, {124}},
        {PixelFormat::RGBA8888, PixelFormat::AI88, {124, 127}},
        {PixelFormat::RGBA8888, PixelFormat::RGBA4444, word(0xC637)},
        {PixelFormat::RGBA8888, PixelFormat::RGB5A1, word(0xCB0C)},
    };
    for (const Row& row : rows) {
        Bytes in = input(row.origin);
        // Appends a second pixel of the same size with all bytes 255. It shows that the conversion
        // steps correctly through both input and output, which a single pixel could not.
        in.insert(in.end(), white.begin(), white.begin() + static_cast<long>(in.size()));
        unsigned char* out = nullptr;
        ssize_t outLen = 0;
        PixelFormat result = Texture2D::convertDataToFormat(
            in.data(), static_cast<ssize_t>(in.size()), row.origin, row.target, &out, &outLen);
        // An all-255 pixel stays all ones in each listed target, so the expected second pixel is
        // simply as many 255 bytes as the first one has.
        const Bytes expected =
            concat(row.expectedFirst, Bytes(row.expectedFirst.size(), 255));
        EXPECT_EQ(result, row.target) << int(row.origin) << " -> " << int(row.target);
        // A listed conversion must return a new buffer. The check is fatal because the loop ends
        // with free(), which must never be given memory that belongs to the input vector.
        ASSERT_NE(out, in.data());
        EXPECT_EQ(Bytes(out, out + outLen), expected)
            << int(row.origin) << " -> " << int(row.target);
        // The converted buffer belongs to the caller and comes from malloc, so it is released with
        // free and not delete[].
        std::free(out);
    }
}

// Full red fills the top five bits of RGB565, 31 << 11 = 0xF800. As grey it is 0.299 × 255 = 76.2,
// cut to 76.
TEST(Texture2DConversionTest, PureRedGivesF800AndIntensity76) {
    const Bytes red = {255, 0, 0};
    unsigned char* out = nullptr;
    ssize_t outLen = 0;
    Texture2D::convertDataToFormat(red.data(), 3, PixelFormat::RGB888, PixelFormat::RGB565, &out, &outLen);
    EXPECT_EQ(Bytes(out, out + outLen), word(0xF800));
    std::free(out);
    Texture2D::convertDataToFormat(red.data(), 3, PixelFormat::RGB888, PixelFormat::I8, &out, &outLen);
    EXPECT_EQ(Bytes(out, out + outLen), Bytes{76});
    std::free(out);
}

// A pair without a converter returns the origin format, and the output pointer is the input
// itself. Callers must compare pointers before freeing, which is why nothing is freed here.
TEST(Texture2DConversionTest, UnlistedPairsPassTheDataThrough) {
    struct Row {
        PixelFormat origin;
        PixelFormat target;
    };
    const Row rows[] = {
        {PixelFormat::I8, PixelFormat::A8},         {PixelFormat::RGB888, PixelFormat::A8},
        {PixelFormat::RGBA8888, PixelFormat::RGBA8888}, {PixelFormat::AI88, PixelFormat::AUTO},
        {PixelFormat::RGB565, PixelFormat::RGBA8888},   {PixelFormat::A8, PixelFormat::I8},
        {PixelFormat::RGBA8888, PixelFormat::BGRA8888}, {PixelFormat::I8, PixelFormat::PVRTC4},
    };
    const Bytes data = {1, 2, 3, 4, 5, 6, 7, 8};
    for (const Row& row : rows) {
        unsigned char* out = nullptr;
        ssize_t outLen = 0;
        PixelFormat result = Texture2D::convertDataToFormat(data.data(), 8, row.origin, row.target,
                                                            &out, &outLen);
        EXPECT_EQ(result, row.origin) << int(row.origin) << " -> " << int(row.target);
        EXPECT_EQ(out, data.data());
        EXPECT_EQ(outLen, 8);
    }
}

// Seven bytes divided by three give two whole RGB pixels, so the output is 2 × 4 = 8 bytes and the
// stray 70 appears nowhere in it.
TEST(Texture2DConversionTest, OnlyWholePixelsAreConverted) {
    const Bytes data = {10, 20, 30, 40, 50, 60, 70};  // two RGB pixels and one stray byte
    unsigned char* out = nullptr;
    ssize_t outLen = 0;
    ASSERT_EQ(Texture2D::convertDataToFormat(data.data(), 7, PixelFormat::RGB888,
                                             PixelFormat::RGBA8888, &out, &outLen),
              PixelFormat::RGBA8888);
    EXPECT_EQ(Bytes(out, out + outLen), (Bytes{10, 20, 30, 255, 40, 50, 60, 255}));
    std::free(out);
}

// ---- Upload --------------------------------------------------------------------------------

TEST_F(Texture2DTest, UploadsRgbaAndReadsItBack) {
    const Bytes rgba = test::patternBytes(5 * 3 * 4, 11);
    TexturePtr texture = newTexture();
    // The content size argument of 99 x 99 differs from the pixel size on purpose: the checks
    // below expect 5 x 3, so the argument has no influence on the stored size.
    ASSERT_TRUE(texture->initWithData(rgba.data(), static_cast<ssize_t>(rgba.size()),
                                      PixelFormat::RGBA8888, 5, 3, Size(99, 99)));
    EXPECT_NE(texture->getName(), 0u);
    EXPECT_EQ(texture->getPixelFormat(), PixelFormat::RGBA8888);
    EXPECT_EQ(texture->getPixelsWide(), 5);
    EXPECT_EQ(texture->getPixelsHigh(), 3);
    EXPECT_TRUE(texture->getContentSizeInPixels().equals(Size(5, 3)));
    EXPECT_EQ(texture->getMaxS(), 1.0f);
    EXPECT_EQ(texture->getMaxT(), 1.0f);
    EXPECT_FALSE(texture->hasMipmaps());
    EXPECT_FALSE(texture->hasPremultipliedAlpha());
    EXPECT_EQ(texture->getBitsPerPixelForFormat(), 32u);
    EXPECT_EQ(texture->getGLProgram(),
              GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE));
    EXPECT_EQ(boundTextureParameter(*texture, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(boundTextureParameter(*texture, GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(readBack(*texture), asWords(rgba));

    char expected[128];
    std::snprintf(expected, sizeof(expected),
                  "<Texture2D | Name = %u | Dimensions = 5 x 3 | Coordinates = (1.00, 1.00)>",
                  texture->getName());
    EXPECT_EQ(texture->getDescription(), expected);
}

// The alignment is the largest of 8, 4, 2 and 1 that divides the bytes in a row. RGB888 at width 3
// has 9 bytes and needs 1, at width 2 it has 6 and takes 2, and RGBA8888 at width 2 has 8 and
// takes 8.
TEST_F(Texture2DTest, UnpackAlignmentFollowsTheRowSize) {
    struct Row {
        PixelFormat format;
        int width;
        GLint alignment;
    };
    const Row rows[] = {
        {PixelFormat::RGB888, 3, 1},   {PixelFormat::RGB888, 2, 2},   {PixelFormat::RGBA8888, 2, 8},
        {PixelFormat::RGBA8888, 1, 4}, {PixelFormat::A8, 6, 2},       {PixelFormat::I8, 5, 1},
        {PixelFormat::AI88, 4, 8},     {PixelFormat::RGB565, 3, 2},   {PixelFormat::RGBA4444, 2, 4},
    };
    for (const Row& row : rows) {
        const int bpp = static_cast<int>(Texture2D::getBitsPerPixelForFormat(row.format));
        // Two rows of data, since the alignment only affects where the second and later rows are
        // read from.
        Bytes data(static_cast<size_t>(row.width * 2 * bpp / 8), 0x40);
        TexturePtr texture = newTexture();
        ASSERT_TRUE(texture->initWithData(data.data(), static_cast<ssize_t>(data.size()), row.format,
                                          row.width, 2, Size()));
        GLint alignment = 0;
        // The upload leaves its alignment set in GL, so the value it used can be read afterwards.
        // The static helper must agree with it.
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        EXPECT_EQ(alignment, row.alignment) << int(row.format) << " width " << row.width;
        EXPECT_EQ(Texture2D::unpackAlignmentForRow(row.width, bpp), row.alignment);
    }
}

TEST_F(Texture2DTest, OddRowsOfRgbKeepTheirPlace) {
    // 9 bytes a row: any alignment above 1 would shift every row after the first.
    const Bytes rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30, 40, 50, 60, 70, 80, 90};
    TexturePtr texture = newTexture();
    ASSERT_TRUE(texture->initWithData(rgb.data(), 18, PixelFormat::RGB888, 3, 2, Size()));
    // Formats without alpha read back as opaque, so the fourth texel 10, 20, 30 becomes
    // 0x0A141EFF.
    EXPECT_EQ(readBack(*texture), (std::vector<uint32_t>{0xFF0000FF, 0x00FF00FF, 0x0000FFFF,
                                                         0x0A141EFF, 0x28323CFF, 0x46505AFF}));
}

TEST_F(Texture2DTest, MipmapLevelsAreUploadedWithMipmapFiltering) {
    Bytes level0 = test::patternBytes(4 * 2 * 4, 1);
    Bytes level1 = test::patternBytes(2 * 1 * 4, 2);
    Bytes level2 = test::patternBytes(1 * 1 * 4, 3);
    // Each level halves both sides, never below 1: 4 x 2, 2 x 1 and 1 x 1, or 32, 8 and 4 bytes of
    // RGBA. GL treats a mipmapped texture as complete only when the chain reaches 1 x 1.
    MipmapInfo levels[3] = {{level0.data(), 32}, {level1.data(), 8}, {level2.data(), 4}};
    TexturePtr texture = newTexture();
    ASSERT_TRUE(texture->initWithMipmaps(levels, 3, PixelFormat::RGBA8888, 4, 2));
    EXPECT_TRUE(texture->hasMipmaps());
    GLint alignment = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    // Mipmap uploads use alignment 1, which suits any row length, instead of working it out from
    // the row as the single-level case does.
    EXPECT_EQ(alignment, 1);
    EXPECT_EQ(boundTextureParameter(*texture, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_NEAREST);
    texture->setAliasTexParameters();
    EXPECT_EQ(boundTextureParameter(*texture, GL_TEXTURE_MIN_FILTER), GL_NEAREST_MIPMAP_NEAREST);
    // Magnification never uses smaller levels, so this filter has no mipmap variant.
    EXPECT_EQ(boundTextureParameter(*texture, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
}

TEST_F(Texture2DTest, FilteringFlagsApplyNowOrAtTheNextUpload) {
    TexturePtr texture = newTexture();
    texture->setAliasTexParameters();  // no GL name yet: only the flag changes
    EXPECT_FALSE(texture->isAntiAliasEnabled());
    EXPECT_EQ(texture->getName(), 0u);
    const Bytes rgba(16, 9);
    // The flag stored before the texture existed must now decide the filters of the new GL
    // texture.
    ASSERT_TRUE(texture->initWithData(rgba.data(), 16, PixelFormat::RGBA8888, 2, 2, Size()));
    EXPECT_EQ(boundTextureParameter(*texture, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(boundTextureParameter(*texture, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    texture->setAntiAliasTexParameters();
    EXPECT_EQ(boundTextureParameter(*texture, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(boundTextureParameter(*texture, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
}

TEST_F(Texture2DTest, AGLErrorDuringUploadLeavesTheTextureEmpty) {
    const Bytes rgba(4 * 4 * 4, 0x33);
    TexturePtr texture = newTexture();
    ASSERT_TRUE(texture->initWithData(rgba.data(), 64, PixelFormat::RGBA8888, 4, 4, Size()));
    const GLuint oldName = texture->getName();

    // Wider than GL allows: glTexImage2D itself fails.
    EXPECT_FALSE(texture->initWithData(nullptr, 0, PixelFormat::RGBA8888, maxTextureSize() + 1, 1,
                                       Size()));
    // A failure inside GL comes after the old texture has been given up, so the object ends up
    // empty. This differs from requests refused beforehand, which keep the old texture.
    EXPECT_EQ(texture->getName(), 0u);
    EXPECT_FALSE(glIsTexture(oldName));
    EXPECT_EQ(texture->getPixelsWide(), 0);
    EXPECT_EQ(texture->getPixelsHigh(), 0);
    EXPECT_TRUE(texture->getContentSizeInPixels().equals(Size()));
    EXPECT_EQ(texture->getMaxS(), 0.0f);
    EXPECT_EQ(texture->getBitsPerPixelForFormat(), 0u);
    // Without a GL texture there is nothing to update, so the call has to report failure.
    EXPECT_FALSE(texture->updateWithData(rgba.data(), 0, 0, 1, 1));

    // The texture can be filled again afterwards.
    ASSERT_TRUE(texture->initWithData(rgba.data(), 64, PixelFormat::RGBA8888, 4, 4, Size()));
    EXPECT_EQ(readBack(*texture), asWords(rgba));
}

TEST_F(Texture2DTest, AnErrorLeftByEarlierCallsDoesNotFailTheUpload) {
    glEnable(0x7FFF);  // leaves GL_INVALID_ENUM pending
    const Bytes rgba(16, 0x77);
    TexturePtr texture = newTexture();
    // The upload judges success by GL errors, so it must discard the pending one first. TearDown
    // also fails the test if that error is still there.
    EXPECT_TRUE(texture->initWithData(rgba.data(), 16, PixelFormat::RGBA8888, 2, 2, Size()));
    EXPECT_NE(texture->getName(), 0u);
}

TEST_F(Texture2DTest, RefusedRequestsLeaveTheTextureAsItWas) {
    const Bytes rgba(4 * 4 * 4, 0x21);
    TexturePtr texture = newTexture();
    ASSERT_TRUE(texture->initWithData(rgba.data(), 64, PixelFormat::RGBA8888, 4, 4, Size()));
    const GLuint name = texture->getName();

    Bytes short0(63, 0x10);  // one byte short of 4 x 4 RGBA, exactly sized on the heap
    Bytes level0(64, 1);
    // Level 1 of a 4 x 4 RGBA chain is 2 x 2 and needs 16 bytes, so this is one byte short. Level
    // 0 is valid, which means the whole chain has to be checked before anything is uploaded.
    Bytes shortLevel1(15, 2);
    MipmapInfo shortChain[2] = {{level0.data(), 64}, {shortLevel1.data(), 15}};
    MipmapInfo okLevel = {level0.data(), 64};
    struct Case {
        const char* name;
        std::function<bool()> upload;
    };
    const Case cases[] = {
        {"data shorter than the level",
         [&] { return texture->initWithData(short0.data(), 63, PixelFormat::RGBA8888, 4, 4, Size()); }},
        {"mipmap level shorter than its size",
         [&] { return texture->initWithMipmaps(shortChain, 2, PixelFormat::RGBA8888, 4, 4); }},
        {"no levels", [&] { return texture->initWithMipmaps(&okLevel, 0, PixelFormat::RGBA8888, 4, 4); }},
        {"null levels", [&] { return texture->initWithMipmaps(nullptr, 1, PixelFormat::RGBA8888, 4, 4); }},
        {"AUTO format", [&] { return texture->initWithMipmaps(&okLevel, 1, PixelFormat::AUTO, 4, 4); }},
        {"ETC format", [&] { return texture->initWithMipmaps(&okLevel, 1, PixelFormat::ETC, 4, 4); }},
        {"zero width", [&] { return texture->initWithMipmaps(&okLevel, 1, PixelFormat::RGBA8888, 0, 4); }},
    };
    // The cases share one texture, so a request that damaged it would also show up in the later
    // cases and in the final pixel comparison.
    for (const Case& c : cases) {
        EXPECT_FALSE(c.upload()) << c.name;
        EXPECT_EQ(texture->getName(), name) << c.name;
        EXPECT_EQ(texture->getPixelsWide(), 4) << c.name;
    }
    EXPECT_EQ(readBack(*texture), asWords(rgba));
}

TEST_F(Texture2DTest, PvrtcWithoutGpuSupportIsNotUploaded) {
    Bytes blocks(32, 0);  // 8 x 8 at 4 bits per pixel
    TexturePtr texture = newTexture();
    // 8 × 8 × 4 / 8 is 32 bytes, so the data has the right size and only the missing format
    // support can cause the refusal.
    EXPECT_FALSE(texture->initWithData(blocks.data(), 32, PixelFormat::PVRTC4, 8, 8, Size()));
    EXPECT_EQ(texture->getName(), 0u);
    EXPECT_EQ(texture->getPixelsWide(), 0);
}

TEST_F(Texture2DTest, UpdateReplacesARectangle) {
    Bytes rgba(3 * 2 * 4, 0);
    TexturePtr texture = newTexture();
    EXPECT_FALSE(texture->updateWithData(rgba.data(), 0, 0, 1, 1));
    ASSERT_TRUE(texture->initWithData(rgba.data(), 24, PixelFormat::RGBA8888, 3, 2, Size()));
    const Bytes patch = {1, 2, 3, 4, 5, 6, 7, 8};
    // The arguments are x, y, width and height. In a texture 3 wide, the patch at (1, 1) covers
    // pixels 1 × 3 + 1 = 4 and 5, and the other four must stay 0.
    ASSERT_TRUE(texture->updateWithData(patch.data(), 1, 1, 2, 1));
    EXPECT_EQ(readBack(*texture),
              (std::vector<uint32_t>{0, 0, 0, 0, 0x01020304, 0x05060708}));
}

TEST_F(Texture2DTest, ContentSizeIsInPoints) {
    Director* director = Director::getInstance();
    const float scale = director->getContentScaleFactor();
    TexturePtr texture = newTexture();
    // Null data with length 0 is accepted and only reserves storage, which is enough for a test of
    // sizes.
    ASSERT_TRUE(texture->initWithData(nullptr, 0, PixelFormat::RGBA8888, 200, 100, Size()));
    director->setContentScaleFactor(2.0f);
    // The size in points is worked out at the time of the call: 200 x 100 pixels at a scale of 2
    // give 100 x 50, although the scale was set after the upload.
    EXPECT_TRUE(texture->getContentSize().equals(Size(100, 50)));
    // The director is shared by the whole process, so its scale has to be put back. The pixel size
    // does not depend on it.
    director->setContentScaleFactor(scale);
    EXPECT_TRUE(texture->getContentSizeInPixels().equals(Size(200, 100)));
}

// ---- From images -----------------------------------------------------------------------------

TEST_F(Texture2DTest, JpegBecomesOpaqueRgbaUnderTheDefaultFormat) {
    test::JpegDescription jpeg;
    jpeg.width = 8;
    jpeg.height = 4;
    jpeg.samples = Bytes(8 * 4 * 3, 0);
    for (size_t i = 0; i < jpeg.samples.size(); i += 3) {
        jpeg.samples[i] = 200;  // flat colour: the encoder keeps it within a step or two
        jpeg.samples[i + 1] = 40;
        jpeg.samples[i + 2] = 90;
    }
    ImagePtr image = decodedImage(test::encodeJpeg(jpeg));
    ASSERT_EQ(image->getRenderFormat(), PixelFormat::RGB888);
    Texture2D::setDefaultAlphaPixelFormat(PixelFormat::RGBA8888);
    TexturePtr texture = newTexture();
    ASSERT_TRUE(texture->initWithImage(image.get()));
    EXPECT_EQ(texture->getPixelFormat(), PixelFormat::RGBA8888);
    EXPECT_FALSE(texture->hasPremultipliedAlpha());
    // JPEG is lossy, so the reference is what the decoder produced and not the 200, 40, 90 that
    // went in. The decoded data has 3 bytes per pixel, and the conversion adds an alpha of 255.
    const unsigned char* decoded = image->getData();
    const std::vector<uint32_t> pixels = readBack(*texture);
    for (size_t i = 0; i < pixels.size(); ++i) {
        EXPECT_EQ(pixels[i], uint32_t(decoded[3 * i]) << 24 | uint32_t(decoded[3 * i + 1]) << 16 |
                                 uint32_t(decoded[3 * i + 2]) << 8 | 0xFF)
            << i;
    }
}

TEST_F(Texture2DTest, ImageFormatIsConvertedOrKept) {
    struct Row {
        PixelFormat requested;
        PixelFormat uploaded;
    };
    // AUTO and NONE ask for no conversion and keep the image's own format, while the other formats
    // are converted on the CPU before the upload.
    const Row rows[] = {
        {PixelFormat::AUTO, PixelFormat::RGBA8888},     {PixelFormat::NONE, PixelFormat::RGBA8888},
        {PixelFormat::RGBA4444, PixelFormat::RGBA4444}, {PixelFormat::RGB565, PixelFormat::RGB565},
        {PixelFormat::A8, PixelFormat::A8},             {PixelFormat::AI88, PixelFormat::AI88},
    };
    // Opaque black, opaque white, transparent white and transparent black. Channels of 0 and 255
    // lose nothing in the conversion to grey, so the read-back can be compared exactly.
    const Bytes rgba = {0, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255, 0, 0, 0, 0, 0};
    ImagePtr image = rawImage(rgba, 2, 2);
    for (const Row& row : rows) {
        TexturePtr texture = newTexture();
        ASSERT_TRUE(texture->initWithImage(image.get(), row.requested)) << int(row.requested);
        EXPECT_EQ(texture->getPixelFormat(), row.uploaded) << int(row.requested);
    }
    // Grey and alpha come back through the framebuffer as (I, I, I, A).
    TexturePtr ai88 = newTexture();
    ASSERT_TRUE(ai88->initWithImage(image.get(), PixelFormat::AI88));
    EXPECT_EQ(readBack(*ai88), (std::vector<uint32_t>{0x000000FF, 0xFFFFFFFF, 0xFFFFFF00, 0}));
}

TEST_F(Texture2DTest, PremultipliedStateComesFromTheImage) {
    const Bytes rgba(16, 128);
    for (bool premultiplied : {false, true}) {
        ImagePtr image = rawImage(rgba, 2, 2, premultiplied);
        TexturePtr texture = newTexture();
        ASSERT_TRUE(texture->initWithImage(image.get(), PixelFormat::RGBA8888));
        EXPECT_EQ(texture->hasPremultipliedAlpha(), premultiplied);
    }
    // A decoded PNG with alpha is premultiplied, and so is its texture.
    test::PngDescription png;
    png.width = 2;
    png.height = 1;
    png.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    png.samples = {200, 100, 50, 127, 10, 20, 30, 255};
    ImagePtr decoded = decodedImage(test::encodePng(png));
    TexturePtr texture = newTexture();
    ASSERT_TRUE(texture->initWithImage(decoded.get()));
    EXPECT_TRUE(texture->hasPremultipliedAlpha());
    // Each colour of the first pixel is scaled by its alpha of 127 / 255: 200, 100 and 50 become
    // 100, 50 and 25, or 0x64, 0x32 and 0x19. The second pixel has alpha 255 and keeps its
    // colours.
    EXPECT_EQ(readBack(*texture), (std::vector<uint32_t>{0x6432197F, 0x0A141EFF}));
}

TEST_F(Texture2DTest, ImagesBeyondTheMaximumTextureSizeAreRefused) {
    const int tooBig = maxTextureSize() + 1;
    // If the limit were reported as 0, both shapes would shrink to 1 x 1 and the test would say
    // nothing about large images.
    ASSERT_GT(tooBig, 1);
    for (auto [width, height] : {std::pair{tooBig, 1}, std::pair{1, tooBig}}) {
        // One side is always 1, so the same tooBig × 4 bytes fit both the wide and the tall image,
        // and each side is checked against the limit on its own.
        ImagePtr image = rawImage(Bytes(static_cast<size_t>(tooBig) * 4, 1), width, height);
        TexturePtr texture = newTexture();
        EXPECT_FALSE(texture->initWithImage(image.get())) << width << " x " << height;
        EXPECT_EQ(texture->getName(), 0u);
    }
    TexturePtr texture = newTexture();
    EXPECT_FALSE(texture->initWithImage(nullptr));
}

TEST_F(Texture2DTest, AnEmptyImageGivesNoTexture) {
    // The image is never initialised, so it has no pixels to upload.
    ImagePtr image(new Image());
    TexturePtr texture = newTexture();
    EXPECT_FALSE(texture->initWithImage(image.get()));
    EXPECT_EQ(texture->getName(), 0u);
}

// A DXT1 file whose blocks use only their end points, green and black: the GPU's decoding and
// the software decoder agree on those exactly.
Bytes greenAndBlackDds() {
    // Each number picks one of the block's two end points. Only 0 and 1 appear, because 2 and 3
    // stand for blended or transparent colours, and which of those applies depends on the order of
    // the end points, which differs between the two blocks.
    const std::array<int, 16> checker = {0, 1, 0, 1, 1, 0, 1, 0, 0, 1, 0, 1, 1, 0, 1, 0};
    Bytes blocks = test::colourBlock(0x07E0, 0x0000, checker);
    // The same pattern with the end points swapped, so the second block starts black where the
    // first starts green. Mixed-up blocks would therefore be noticed.
    test::append(blocks, test::colourBlock(0x0000, 0x07E0, checker));
    return test::dds("DXT1", 8, 4, 1, blocks);
}

TEST_F(Texture2DTest, S3TCDrawsTheSameCompressedOnTheGPUAsDecodedInSoftware) {
    const Bytes file = greenAndBlackDds();
    // The order matters. The image is read while the caller's pretended capabilities apply, which
    // settles whether it stays compressed or is decoded. Only then is Configuration rebuilt from
    // the real GPU for the upload.
    auto upload = [&](Texture2D& texture) {
        Image* image = new Image();
        EXPECT_TRUE(image->initWithImageData(file.data(), static_cast<ssize_t>(file.size())));
        Configuration::destroyInstance();  // the real GPU again, for the upload
        Configuration::getInstance()->gatherGPUInfo();
        EXPECT_TRUE(texture.initWithImage(image));
        image->release();
    };
    if (!Configuration::getInstance()->supportsS3TC()) {
        GTEST_SKIP() << "this GPU draws no S3TC";
    }
    Texture2D compressed;
    {
        test::ScopedGPUCapabilities gpu({.s3tc = true});
        upload(compressed);
    }
    EXPECT_EQ(compressed.getPixelFormat(), PixelFormat::S3TC_DXT1);
    Texture2D decoded;
    {
        // With no capabilities claimed, the image loader has to decode the blocks itself, and the
        // texture arrives as RGBA8888.
        test::ScopedGPUCapabilities gpu({});
        upload(decoded);
    }
    EXPECT_EQ(decoded.getPixelFormat(), PixelFormat::RGBA8888);
    const std::vector<uint32_t> pixels = readBack(compressed);
    // The two paths must match pixel for pixel. The fixed values below guard against both being
    // wrong in the same way, such as both coming back blank.
    EXPECT_EQ(pixels, readBack(decoded));
    EXPECT_EQ(pixels[0], 0x00FF00FFu);
    EXPECT_EQ(pixels[1], 0x000000FFu);
    EXPECT_EQ(pixels[4], 0x000000FFu);  // the second block starts black
}

TEST_F(Texture2DTest, SettingsAreProcessWide) {
    // Holds whatever order the tests run in, because TearDown puts AUTO back after each fixture
    // test.
    EXPECT_EQ(Texture2D::getDefaultAlphaPixelFormat(), PixelFormat::AUTO);
    Texture2D::setDefaultAlphaPixelFormat(PixelFormat::RGBA4444);
    EXPECT_EQ(Texture2D::getDefaultAlphaPixelFormat(), PixelFormat::RGBA4444);
    ImagePtr image = rawImage(Bytes(16, 255), 2, 2);
    TexturePtr texture = newTexture();
    // No format is passed, so the process-wide default decides and the RGBA image is uploaded as
    // RGBA4444 at 16 bits per pixel.
    ASSERT_TRUE(texture->initWithImage(image.get()));
    EXPECT_EQ(texture->getPixelFormat(), PixelFormat::RGBA4444);
    EXPECT_EQ(texture->getBitsPerPixelForFormat(), 16u);
}

}  // namespace
}  // namespace kumo
