#pragma once
// What the renderer tests share: a small offscreen colour target to draw into, a director
// projection that maps points to its pixels one to one, the GPU path (vertex array objects
// or plain buffers) the configuration reports, and quads of one colour.

#include "kumo/foundation/Color4B.h"
#include "kumo/foundation/Director.h"
#include "kumo/foundation/Mat4.h"
#include "kumo/foundation/V3F_C4B_T2F_Quad.h"
#include "kumo/graphics/GLProgramStateCache.h"
#include "kumo/graphics/GLStateCache.h"
#include "kumo/platform/Configuration.h"
#include "kumo/platform/GLES.h"
#include "support/GLTestContext.h"
#include "support/GLTestDrawing.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace kumo::test {

/// A width x height RGBA colour texture bound as the draw framebuffer, cleared to
/// transparent black, with the viewport on it.
class RenderTarget {
public:
    RenderTarget(int width, int height) {
        glGenTextures(1, &_texture);
        glBindTexture(GL_TEXTURE_2D, _texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glBindTexture(GL_TEXTURE_2D, 0);
        glGenFramebuffers(1, &_framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _texture, 0);
        EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum{GL_FRAMEBUFFER_COMPLETE});
        glViewport(0, 0, width, height);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        // The texture was bound behind the state cache's back.
        GL::invalidateStateCache();
    }
    ~RenderTarget() {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &_framebuffer);
        glDeleteTextures(1, &_texture);
    }
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    /// 0xRRGGBBAA at pixel (x, y), origin bottom-left.
    std::uint32_t pixel(int x, int y) const { return readPixel(x, y); }

private:
    GLuint _texture = 0;
    GLuint _framebuffer = 0;
};

/// The configuration answers as a GPU with shareable vertex array objects (gathered from the
/// real context) or as one not yet known, which has none.
inline void useVertexArrayObjects(bool useVAO) {
    Configuration::destroyInstance();
    Configuration* configuration = Configuration::getInstance();
    if (useVAO) {
        configuration->gatherGPUInfo();
        ASSERT_TRUE(configuration->supportsShareableVAO()) << "the GPU has no vertex array objects";
    }
    GL::invalidateStateCache();
    GL::bindVAO(0);
}

/// Lets go of the program states a test made, so that no program stays retained by them
/// into other tests.
inline void releaseSharedProgramStates() {
    GLProgramStateCache::destroyInstance();
}

/// A window of width x height points, with a projection drawing point (x, y) at pixel (x, y).
inline void projectPointsToPixels(int width, int height) {
    Director* director = Director::getInstance();
    director->updateWinSizeInPoints(Size(static_cast<float>(width), static_cast<float>(height)));
    Mat4 projection;
    Mat4::createOrthographicOffCenter(0, static_cast<float>(width), 0, static_cast<float>(height),
                                      -1, 1, &projection);
    director->loadMatrix(Director::MatrixStackType::PROJECTION, projection);
}

/// The rectangle [x0, x1] x [y0, y1] in one colour; texture coordinates span 0 to 1.
inline V3F_C4B_T2F_Quad solidQuad(float x0, float y0, float x1, float y1, Color4B color) {
    V3F_C4B_T2F_Quad quad;
    quad.tl = {Vec3(x0, y1, 0), color, Tex2F(0, 1)};
    quad.bl = {Vec3(x0, y0, 0), color, Tex2F(0, 0)};
    quad.tr = {Vec3(x1, y1, 0), color, Tex2F(1, 1)};
    quad.br = {Vec3(x1, y0, 0), color, Tex2F(1, 0)};
    return quad;
}

constexpr std::uint32_t kClear = 0x00000000;
constexpr std::uint32_t kRed = 0xFF0000FF;
constexpr std::uint32_t kGreen = 0x00FF00FF;
constexpr std::uint32_t kBlue = 0x0000FFFF;

inline const Color4B kRedColor{255, 0, 0, 255};
inline const Color4B kGreenColor{0, 255, 0, 255};
inline const Color4B kBlueColor{0, 0, 255, 255};

}  // namespace kumo::test
