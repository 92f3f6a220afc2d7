/*
 * Draws rectangles, polygons and outlines straight from the caller's points in one colour. The
 * public functions choose a GL mode and pass the points to drawArrays, which fetches the shared
 * program through lazyInit, sets its uniforms and draws at once. No blend function is set here, so
 * the one in force applies.
 */
#include "kumo/scene/draw/DrawPrimitives.h"

#include "kumo/foundation/Director.h"
#include "kumo/graphics/GLProgram.h"
#include "kumo/graphics/GLProgramCache.h"
#include "kumo/graphics/GLStateCache.h"
#include "kumo/graphics/Renderer.h"
#include "kumo/platform/GLES.h"

namespace kumo::DrawPrimitives {

// Points are handed to GL as tightly packed float pairs, colours as four floats.
static_assert(sizeof(Vec2) == 2 * sizeof(GLfloat));
// drawArrays passes the address of r and lets GL read four floats from there.
static_assert(sizeof(Color4F) == 4 * sizeof(GLfloat));

namespace {

GLProgram* s_shader = nullptr;
GLint s_colorLocation = -1;
GLint s_pointSizeLocation = -1;
bool s_initialized = false;
const Color4F s_drawColor(1.0f, 1.0f, 1.0f, 1.0f);

void lazyInit() {
    if (s_initialized) {
        return;
    }
    s_shader = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR);
    if (s_shader == nullptr) {
        return;  // no built-in programs yet: try again at the next draw
    }
    // This reference keeps the program alive while s_shader points to it; free gives it back.
    s_shader->retain();
    s_colorLocation = s_shader->getUniformLocation("u_color");
    s_pointSizeLocation = s_shader->getUniformLocation("u_pointSize");
    s_initialized = true;
}

void drawArrays(GLenum mode, const Vec2* points, unsigned int count, const Color4F& color) {
    if (points == nullptr || count == 0) {
        return;
    }
    lazyInit();
    if (s_shader == nullptr) {
        return;
    }
    s_shader->use();
    s_shader->setUniformsForBuiltins();
    s_shader->setUniformLocationWith4fv(s_colorLocation, &color.r, 1);

    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION);
    // The points come from client memory, not from whatever buffer is bound.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // GL reads the points during the draw call below, so they need to live only until this
    // function returns.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, points);
    glDrawArrays(mode, 0, static_cast<GLsizei>(count));

    if (Renderer* renderer = Director::getInstance()->getRenderer()) {
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(static_cast<ssize_t>(count));
    }
}

}  // namespace

void free() {
    if (s_shader != nullptr) {
        s_shader->release();
        s_shader = nullptr;
    }
    // Makes lazyInit look up the program and its uniform locations anew.
    s_initialized = false;
}

void drawSolidRect(Vec2 origin, Vec2 destination, Color4F color) {
    // The corners run around the rectangle, as the fan needs: (0, 0) and (2, 1) give (0, 0), (2,
    // 0), (2, 1), (0, 1).
    const Vec2 vertices[] = {
        origin,
        Vec2(destination.x, origin.y),
        destination,
        Vec2(origin.x, destination.y),
    };
    drawSolidPoly(vertices, 4, color);
}

void drawSolidPoly(const Vec2* poli, unsigned int numberOfPoints, Color4F color) {
    drawArrays(GL_TRIANGLE_FAN, poli, numberOfPoints, color);
}

void drawPoly(const Vec2* poli, unsigned int numberOfPoints, bool closePolygon) {
    drawArrays(closePolygon ? GL_LINE_LOOP : GL_LINE_STRIP, poli, numberOfPoints, s_drawColor);
}

}  // namespace kumo::DrawPrimitives
