#pragma once
// Small drawing helpers for tests that link the engine's GL: a one-colour shader program,
// rectangles in normalised device coordinates, and pixel read-back as 0xRRGGBBAA.

#include "kumo/platform/GLES.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace kumo::test {

inline GLuint compileShader(GLenum type, const char* source) {
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    EXPECT_EQ(ok, GL_TRUE) << source;
    return shader;
}

/// A linked program drawing attribute 0 (vec2 position) in the uniform colour "u_color".
inline GLuint makeSolidColorProgram() {
    const GLuint vertex = compileShader(GL_VERTEX_SHADER,
                                        "attribute vec2 a_position;\n"
                                        "uniform float u_depth;\n"
                                        "void main() { gl_Position = vec4(a_position, u_depth, 1.0); }\n");
    const GLuint fragment = compileShader(GL_FRAGMENT_SHADER,
                                          "precision mediump float;\n"
                                          "uniform vec4 u_color;\n"
                                          "void main() { gl_FragColor = u_color; }\n");
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glBindAttribLocation(program, 0, "a_position");
    glLinkProgram(program);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    EXPECT_EQ(ok, GL_TRUE);
    return program;
}

/// Fills the rectangle [x0, x1] x [y0, y1] in device coordinates at `depth` (-1 near, 1 far)
/// with `program`, which must be current and made by makeSolidColorProgram. Enables vertex
/// attribute array 0 directly, past any state cache.
inline void fillRect(GLuint program, float x0, float y0, float x1, float y1,
                     std::array<float, 4> rgba, float depth = 0.0f) {
    const std::array<float, 8> corners = {x0, y0, x1, y0, x0, y1, x1, y1};
    glUniform4f(glGetUniformLocation(program, "u_color"), rgba[0], rgba[1], rgba[2], rgba[3]);
    glUniform1f(glGetUniformLocation(program, "u_depth"), depth);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, corners.data());
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

/// The pixel at (x, y) of the bound read framebuffer, origin bottom-left, as 0xRRGGBBAA.
inline std::uint32_t readPixel(int x, int y) {
    std::array<std::uint8_t, 4> p{};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
           (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
}

}  // namespace kumo::test
