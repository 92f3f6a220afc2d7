/*
 * Renders strings into textures with Texture2D::initWithString and checks the result on the GPU.
 * The tests fill in the fixture's FontDefinition, build a texture, and read its pixels back
 * through a framebuffer. Where exact pixels matter, the bytes are compared with what
 * Device::getTextureDataForText draws for the same settings. Two process-wide settings, the
 * content scale factor and the default alpha format, are changed by single tests and put back in
 * TearDown.
 */
#include "kumo/graphics/Texture2D.h"

#include "kumo/foundation/Director.h"
#include "kumo/graphics/FontDefinition.h"
#include "kumo/graphics/GLStateCache.h"
#include "kumo/platform/Configuration.h"
#include "kumo/platform/Device.h"
#include "support/GLTestContext.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace kumo {
namespace {

struct Releaser {
    // Gives back the reference that new created, also when a failed ASSERT leaves the test early.
    void operator()(Ref* object) const { object->release(); }
};
using TexturePtr = std::unique_ptr<Texture2D, Releaser>;

// The texture's level 0 read back through a framebuffer, first uploaded row first.
std::vector<std::uint8_t> readBack(const Texture2D& texture) {
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.getName(), 0);
    // This is an EXPECT because ASSERT returns without a value and does not compile in a function
    // that returns one.
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum{GL_FRAMEBUFFER_COMPLETE});
    // Four bytes per pixel whatever format the texture has, since glReadPixels below asks for RGBA
    // bytes.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(texture.getPixelsWide()) * texture.getPixelsHigh() * 4);
    // Rows must be tightly packed to fit the vector. With an alignment of 8 left set, a row 3
    // pixels wide would take 16 bytes instead of 12.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, texture.getPixelsWide(), texture.getPixelsHigh(), GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    return pixels;
}

// Asks the device directly, without a texture, for the bytes a test should find. The width and
// height are outputs, filled in by the device.
std::vector<std::uint8_t> deviceBytes(const char* text, const FontDefinition& definition, Device::TextAlignCode code,
                                      int& width, int& height) {
    bool premultiplied = false;
    Data data = Device::getTextureDataForText(text, definition, code, width, height, premultiplied);
    // The bytes are copied out because data is destroyed when the function returns.
    return std::vector<std::uint8_t>(data.getBytes(), data.getBytes() + data.getSize());
}

class Texture2DText : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes googletest skip the test body, so no test runs its GL calls
        // without a context.
        ASSERT_NE(test::sharedGLContext(), nullptr);
        Configuration::getInstance()->gatherGPUInfo();
        GL::invalidateStateCache();
        definition._fontName = "Helvetica";
        definition._fontSize = 32;
    }
    // Runs after a failed ASSERT too, so a changed scale factor or format does not reach the next
    // test.
    void TearDown() override {
        Director::getInstance()->setContentScaleFactor(1.0f);
        Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::AUTO);
    }

    FontDefinition definition;
};

TEST_F(Texture2DText, JapaneseHasInkWhereEachGlyphIs) {
    TexturePtr texture(new Texture2D());
    ASSERT_TRUE(texture->initWithString("猫が好き", definition));
    EXPECT_EQ(texture->getPixelFormat(), Texture2D::PixelFormat::RGBA8888);
    EXPECT_TRUE(texture->hasPremultipliedAlpha());
    const int width = texture->getPixelsWide();
    const int height = texture->getPixelsHigh();
    // A full-width glyph at size 32 is about 32 pixels wide. Asking for 28 each, 112 in all,
    // leaves room for differences between fonts.
    EXPECT_GE(width, 4 * 28);
    EXPECT_GE(height, 32);
    const std::vector<std::uint8_t> pixels = readBack(*texture);
    // Four full-width glyphs: each quarter of the line holds solid ink, and the far corners none.
    const int quarter = width / 4;
    for (int glyph = 0; glyph < 4; ++glyph) {
        int solid = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = glyph * quarter; x < (glyph + 1) * quarter; ++x) {
                // Byte 3 of each pixel is alpha. Only fully opaque pixels add 1, so faint smoothed
                // edges do not pass for ink.
                solid += pixels[(static_cast<std::size_t>(y) * width + x) * 4 + 3] == 255;
            }
        }
        EXPECT_GT(solid, 10) << "glyph " << glyph;
    }
    // The alpha of the first pixel, and below it the alpha of the last.
    EXPECT_EQ(pixels[3], 0);
    EXPECT_EQ(pixels[pixels.size() - 1], 0);
}

// One pair of alignments and the single device code it has to turn into.
struct CodeCase {
    TextHAlignment h;
    TextVAlignment v;
    Device::TextAlignCode code;
};

class Texture2DTextAlignment : public Texture2DText, public ::testing::WithParamInterface<CodeCase> {};

// The 160 x 90 box is larger than the text, so each alignment puts the ink somewhere else and a
// wrong code changes the bytes.
TEST_P(Texture2DTextAlignment, UploadsWhatTheDeviceDrawsForTheAlignment) {
    definition._alignment = GetParam().h;
    definition._vertAlignment = GetParam().v;
    definition._dimensions = Size(160, 90);
    TexturePtr texture(new Texture2D());
    ASSERT_TRUE(texture->initWithString("Cat", definition));
    int width = 0;
    int height = 0;
    const auto expected = deviceBytes("Cat", definition, GetParam().code, width, height);
    ASSERT_EQ(texture->getPixelsWide(), width);
    ASSERT_EQ(texture->getPixelsHigh(), height);
    EXPECT_EQ(readBack(*texture), expected);
}

// A centred axis drops out of the code's name: LEFT with CENTER gives LEFT, CENTER with TOP gives
// TOP, and only CENTER with CENTER gives CENTER.
INSTANTIATE_TEST_SUITE_P(
    AllNine, Texture2DTextAlignment,
    ::testing::Values(CodeCase{TextHAlignment::LEFT, TextVAlignment::TOP, Device::TextAlignCode::TOP_LEFT},
                      CodeCase{TextHAlignment::CENTER, TextVAlignment::TOP, Device::TextAlignCode::TOP},
                      CodeCase{TextHAlignment::RIGHT, TextVAlignment::TOP, Device::TextAlignCode::TOP_RIGHT},
                      CodeCase{TextHAlignment::LEFT, TextVAlignment::CENTER, Device::TextAlignCode::LEFT},
                      CodeCase{TextHAlignment::CENTER, TextVAlignment::CENTER, Device::TextAlignCode::CENTER},
                      CodeCase{TextHAlignment::RIGHT, TextVAlignment::CENTER, Device::TextAlignCode::RIGHT},
                      CodeCase{TextHAlignment::LEFT, TextVAlignment::BOTTOM, Device::TextAlignCode::BOTTOM_LEFT},
                      CodeCase{TextHAlignment::CENTER, TextVAlignment::BOTTOM, Device::TextAlignCode::BOTTOM},
                      CodeCase{TextHAlignment::RIGHT, TextVAlignment::BOTTOM, Device::TextAlignCode::BOTTOM_RIGHT}));

// All four attempts use the same texture object, so the final name of 0 shows that none of them
// left a GL texture in it.
TEST_F(Texture2DText, RefusesWhatCannotBeDrawn) {
    TexturePtr texture(new Texture2D());
    EXPECT_FALSE(texture->initWithString(nullptr, definition));
    EXPECT_FALSE(texture->initWithString("", definition));
    FontDefinition odd = definition;
    odd._vertAlignment = static_cast<TextVAlignment>(7);
    EXPECT_FALSE(texture->initWithString("Cat", odd));
    FontDefinition noSize = definition;
    noSize._fontSize = 0;
    EXPECT_FALSE(texture->initWithString("Cat", noSize));
    EXPECT_EQ(texture->getName(), 0u);
}

TEST_F(Texture2DText, ScalesSizeBoxAndStrokeToPixels) {
    FontDefinition scaled = definition;
    scaled._dimensions = Size(60, 25);
    scaled._stroke = {true, Color3B(0, 0, 255), 1.5f};
    Director::getInstance()->setContentScaleFactor(2.0f);
    TexturePtr texture(new Texture2D());
    ASSERT_TRUE(texture->initWithString("Cat", scaled));
    // A box 120 pixels wide (wider than the text) plus a 3-pixel stroke margin on each side.
    EXPECT_EQ(texture->getPixelsWide(), 126);

    // The same definition written out in pixels at scale 2: font 32 becomes 64, the box 60 x 25
    // becomes 120 x 50, and the stroke 1.5 becomes 3. The device call takes these numbers as they
    // are.
    FontDefinition inPixels = scaled;
    inPixels._fontSize = 64;
    inPixels._dimensions = Size(120, 50);
    inPixels._stroke._strokeSize = 3.0f;
    int width = 0;
    int height = 0;
    // The definition leaves its alignment at the defaults, which the test expects to mean centred
    // at the top.
    const auto expected = deviceBytes("Cat", inPixels, Device::TextAlignCode::TOP, width, height);
    EXPECT_EQ(texture->getPixelsHigh(), height);
    EXPECT_EQ(readBack(*texture), expected);
}

TEST_F(Texture2DText, ConvertsToTheDefaultAlphaFormat) {
    // Set before the texture is made, because initWithString reads the default when it picks the
    // format. The flag checked below must survive the conversion from 8 to 4 bits a channel.
    Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGBA4444);
    TexturePtr texture(new Texture2D());
    ASSERT_TRUE(texture->initWithString("Cat", definition));
    EXPECT_EQ(texture->getPixelFormat(), Texture2D::PixelFormat::RGBA4444);
    EXPECT_TRUE(texture->hasPremultipliedAlpha());
}

}  // namespace
}  // namespace kumo
