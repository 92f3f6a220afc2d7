#pragma once
// Shared pieces of the shader program tests: an offscreen colour buffer to draw into, a
// director whose matrices are the identity, and uniform read-back.

#include "kumo/foundation/AutoreleasePool.h"
#include "kumo/foundation/Director.h"
#include "kumo/foundation/PoolManager.h"
#include "kumo/graphics/GLStateCache.h"
#include "kumo/platform/GLES.h"
#include "support/GLTestContext.h"
#include "support/GLTestDrawing.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace kumo::test {

/// A small RGBA colour buffer bound as the framebuffer, with the viewport over it.
class OffscreenTarget {
public:
    static constexpr int kSize = 8;

    OffscreenTarget() {
        glGenRenderbuffers(1, &_renderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, _renderbuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, kSize, kSize);
        glGenFramebuffers(1, &_framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  _renderbuffer);
        EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER),
                  static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        glViewport(0, 0, kSize, kSize);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_SCISSOR_TEST);
    }
    ~OffscreenTarget() {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &_framebuffer);
        glDeleteRenderbuffers(1, &_renderbuffer);
    }
    OffscreenTarget(const OffscreenTarget&) = delete;
    OffscreenTarget& operator=(const OffscreenTarget&) = delete;

    void clear(float r, float g, float b, float a) {
        glClearColor(r, g, b, a);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    std::uint32_t centre() const { return readPixel(kSize / 2, kSize / 2); }

private:
    GLuint _framebuffer = 0;
    GLuint _renderbuffer = 0;
};

/// A GL texture of RGBA texels, `width` by `height`, nearest filtering, bound on unit 0.
inline GLuint makeTexture(int width, int height, const std::vector<std::uint8_t>& rgba) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    GL::bindTexture2DN(0, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 rgba.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return texture;
}

/// A director with identity projection and model-view, so positions are device coordinates.
inline Director* identityDirector() {
    Director* director = Director::getInstance();
    director->loadIdentityMatrix(Director::MatrixStackType::PROJECTION);
    director->loadIdentityMatrix(Director::MatrixStackType::MODELVIEW);
    return director;
}

/// A context that is current and a state cache and GL that agree: no blending, no program.
inline bool prepareGL() {
    if (sharedGLContext() == nullptr) {
        return false;
    }
    while (glGetError() != GL_NO_ERROR) {
    }
    glUseProgram(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    GL::invalidateStateCache();
    GL::blendFunc(GL_ONE, GL_ZERO);
    GL::enableVertexAttribs(0);
    return true;
}

inline std::vector<GLfloat> uniformFloats(GLuint program, GLint location, std::size_t count) {
    std::vector<GLfloat> values(count, -12345.0f);
    glGetUniformfv(program, location, values.data());
    return values;
}

inline GLint uniformInt(GLuint program, GLint location) {
    GLint value = -12345;
    glGetUniformiv(program, location, &value);
    return value;
}

/// Empties the autorelease pool, so autoreleased test objects go now.
inline void drainPool() { PoolManager::getInstance()->getCurrentPool()->clear(); }

/// A full-viewport quad for the position attribute at `location`, as client memory.
inline void drawFullQuad(GLuint positionLocation) {
    static const GLfloat corners[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    GL::enableVertexAttribs(1u << positionLocation);
    glVertexAttribPointer(positionLocation, 2, GL_FLOAT, GL_FALSE, 0, corners);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

}  // namespace kumo::test
