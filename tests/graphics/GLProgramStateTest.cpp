/*
 * Checks how a program state stores uniform and attribute values and sends them to GL when
 * applied. Most tests take a shared state by program name, set values or callbacks on it, call
 * apply and then read the uniforms, flags or pixels back from GL. One test compiles its own
 * program for uniform types the built-in ones lack. States and programs live in two singleton
 * caches that remember what was sent, so the fixture empties both before each test.
 */
#include "kumo/graphics/GLProgramState.h"

#include "graphics/ShaderTestSupport.h"
#include "kumo/graphics/GLProgram.h"
#include "kumo/graphics/GLProgramCache.h"
#include "kumo/graphics/GLProgramStateCache.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using kumo::GLProgram;
using kumo::GLProgramCache;
using kumo::GLProgramState;
using kumo::GLProgramStateCache;
using kumo::Mat4;
using kumo::Vec4;

class GLProgramStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(kumo::test::prepareGL());
        kumo::test::identityDirector();
        // Fresh programs, so no uniform value is cached from another test.
        GLProgramStateCache::destroyInstance();
        GLProgramCache::destroyInstance();
    }
    void TearDown() override {
        GLProgramStateCache::destroyInstance();
        kumo::test::drainPool();
    }

    // Reads the value out of GL rather than from the state, so the tests see what was really sent.
    static std::vector<GLfloat> uniform4(GLProgram* program, const char* name) {
        return kumo::test::uniformFloats(program->getProgram(), program->getUniformLocation(name),
                                         4);
    }
};

TEST_F(GLProgramStateTest, OneSharedStatePerProgramName) {
    GLProgramState* first =
        GLProgramState::getOrCreateWithGLProgramName("ShaderPositionTextureColor_noMVP");
    GLProgramState* second =
        GLProgramState::getOrCreateWithGLProgramName("ShaderPositionTextureColor_noMVP");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->getReferenceCount(), 1u);  // the cache's reference only
    EXPECT_EQ(first->getGLProgram(),
              GLProgramCache::getInstance()->getGLProgram("ShaderPositionTextureColor_noMVP"));

    GLProgramState* other = GLProgramState::getOrCreateWithGLProgramName("ShaderPositionColor");
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, first);

    EXPECT_EQ(GLProgramState::getOrCreateWithGLProgramName("NoSuchProgram"), nullptr);
}

TEST_F(GLProgramStateTest, UniformValuesStartAtZeroAndAreSentOnlyWhenChanged) {
    GLProgramState* state =
        GLProgramState::getOrCreateWithGLProgramName("ShaderPositionTexture_uColor");
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->getUniformCount(), 1u);
    ASSERT_NE(state->getUniformValue("u_color"), nullptr);
    // The matrix is a built-in that the program fills in on apply, so the state keeps no value for
    // it and counts u_color alone.
    EXPECT_EQ(state->getUniformValue("KM_MVPMatrix"), nullptr);
    GLProgram* program = state->getGLProgram();

    // GL holds something else first, so the first apply is seen to send the zeros.
    program->use();
    // A direct GL call goes past the program's record of what it last sent. GL and that record now
    // differ, which makes it visible whether apply sends anything.
    glUniform4f(program->getUniformLocation("u_color"), 1, 1, 1, 1);
    state->apply(Mat4());
    EXPECT_THAT(uniform4(program, "u_color"), ::testing::ElementsAre(0, 0, 0, 0));

    // GL holds ones again while the last value sent was zeros. The state's value has not changed,
    // so apply must skip it and leave the ones; reading zeros would mean a needless send.
    glUniform4f(program->getUniformLocation("u_color"), 1, 1, 1, 1);
    state->apply(Mat4());
    EXPECT_THAT(uniform4(program, "u_color"), ::testing::ElementsAre(1, 1, 1, 1))
        << "an unchanged value was sent again";

    state->setUniformVec4("u_color", Vec4(0.25f, 0.5f, 0.75f, 1.0f));
    state->setUniformVec4("u_missing", Vec4(9, 9, 9, 9));  // ignored
    state->apply(Mat4());
    // These fractions are exact in binary floating point, so they can be compared without a
    // tolerance.
    EXPECT_THAT(uniform4(program, "u_color"), ::testing::ElementsAre(0.25f, 0.5f, 0.75f, 1.0f));
}

TEST_F(GLProgramStateTest, AStateWithoutValuesMakesItsProgramCurrentAndSendsBuiltIns) {
    GLProgramState* state =
        GLProgramState::getOrCreateWithGLProgramName("ShaderPositionTextureColor");
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->getUniformCount(), 0u);
    // With no program current, the match checked below can only come from apply.
    kumo::GL::useProgram(0);

    Mat4 modelView;
    modelView.translate(3, 4, 5);
    state->apply(modelView);
    // No attribute was given a pointer or a callback, so there is none to enable.
    EXPECT_EQ(state->getVertexAttribsFlags(), 0u);

    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(static_cast<GLuint>(current), state->getGLProgram()->getProgram());
    // The projection is the identity, so the MVP matrix is the model-view.
    const std::vector<GLfloat> mvp = kumo::test::uniformFloats(
        state->getGLProgram()->getProgram(),
        state->getGLProgram()->getBuiltInUniformLocation(GLProgram::UNIFORM_MVP_MATRIX), 16);
    // The matrix is stored column by column, so elements 12 to 15 are the last column, which holds
    // the translation.
    EXPECT_THAT(std::vector<float>(mvp.begin() + 12, mvp.end()),
                ::testing::ElementsAre(3, 4, 5, 1));
}

// A quad of a known colour drawn through a built-in program, its attributes and uniforms
// applied by the state.
TEST_F(GLProgramStateTest, DrawsAQuadWithTheValuesItApplies) {
    kumo::test::OffscreenTarget target;
    target.clear(0, 0, 0, 1);

    GLProgramState* state =
        GLProgramState::getOrCreateWithGLProgramName("ShaderPositionColor_noMVP");
    ASSERT_NE(state, nullptr);
    // Left half only, in colour (32, 64, 128, 255).
    const std::array<GLfloat, 8> corners = {-1, -1, 0, -1, -1, 1, 0, 1};
    const std::array<GLubyte, 16> colours = {32, 64, 128, 255, 32, 64, 128, 255,
                                             32, 64, 128, 255, 32, 64, 128, 255};
    // With no buffer bound, GL takes the pointers below as addresses in memory. With one bound, it
    // would read them as offsets into that buffer. The arrays must live until the draw.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    state->setVertexAttribPointer("a_position", 2, GL_FLOAT, GL_FALSE, 0, corners.data());
    // GL_TRUE scales the bytes to the range 0 to 1, so 32 is sent as 32 / 255 and comes back as
    // 0x20.
    state->setVertexAttribPointer("a_color", 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, colours.data());
    // The program has no such attribute. The call must change nothing, and the flags checked below
    // hold position and colour only.
    state->setVertexAttribPointer("a_missing", 4, GL_FLOAT, GL_FALSE, 0, corners.data());
    state->apply(Mat4());
    EXPECT_EQ(state->getVertexAttribsFlags(),
              kumo::GL::VERTEX_ATTRIB_FLAG_POSITION | kumo::GL::VERTEX_ATTRIB_FLAG_COLOR);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

    EXPECT_EQ(kumo::test::readPixel(1, 4), 0x204080FFu);
    // Lies in the right half, which the quad leaves uncovered, so the opaque black of the clear
    // remains.
    EXPECT_EQ(kumo::test::readPixel(6, 4), 0x000000FFu);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLProgramStateTest, UniformColourReachesThePixels) {
    kumo::test::OffscreenTarget target;
    target.clear(0, 0, 0, 1);
    const GLuint texture = kumo::test::makeTexture(1, 1, {255, 255, 255, 255});

    GLProgramState* state =
        GLProgramState::getOrCreateWithGLProgramName("ShaderPositionTexture_uColor");
    ASSERT_NE(state, nullptr);
    state->setUniformVec4("u_color", Vec4(1.0f, 0.5f, 0.0f, 1.0f));
    state->apply(Mat4());
    // No array feeds the texture coordinate, so this one value holds at every vertex.
    glVertexAttrib4f(GLProgram::VERTEX_ATTRIB_TEX_COORD, 0.5f, 0.5f, 0, 1);
    kumo::test::drawFullQuad(GLProgram::VERTEX_ATTRIB_POSITION);
    // Half of 255 is 127.5, which is expected to come back rounded up as 0x80.
    EXPECT_EQ(target.centre(), 0xFF8000FFu);
    kumo::GL::deleteTexture(texture);
}

// A program of its own, for the uniform types the built-ins do not have.
constexpr const char* kTypedVertex = R"(
attribute vec4 a_position;
void main() { gl_Position = KM_MVPMatrix * a_position; }
)";
// Each uniform feeds the output colour. The linker may drop one that does not, and its location
// would then be -1 and the count below wrong.
constexpr const char* kTypedFragment = R"(
uniform int u_int;
uniform float u_float;
uniform vec2 u_vec2;
uniform vec3 u_vec3;
uniform mat4 u_mat4;
uniform sampler2D u_texture;
uniform ivec2 u_ivec2;
void main() {
    gl_FragColor = vec4(float(u_int) + u_float + float(u_ivec2.x)) + vec4(u_vec2, u_vec3.xy) +
                   u_mat4 * texture2D(u_texture, vec2(0.5));
}
)";

TEST_F(GLProgramStateTest, EveryUniformTypeIsAppliedThroughTheProgram) {
    GLProgram* program = GLProgram::createWithByteArrays(kTypedVertex, kTypedFragment);
    ASSERT_NE(program, nullptr);
    // Made directly rather than through the state cache, so the test owns it and its release at
    // the end drops the reference to the program.
    auto* state = new GLProgramState();
    ASSERT_TRUE(state->init(program));
    EXPECT_EQ(program->getReferenceCount(), 2u);  // the pool's and the state's
    // The sampler and u_ivec2 are counted too, although nothing in the state sets the latter.
    EXPECT_EQ(state->getUniformCount(), 7u);

    GLuint texture = 0;
    // Only a name is needed: the texture is bound but nothing is drawn with it, so it gets no
    // image.
    glGenTextures(1, &texture);
    const GLuint name = program->getProgram();
    const auto location = [&](const char* uniform) { return program->getUniformLocation(uniform); };

    state->setUniformInt("u_int", 7);
    state->setUniformFloat("u_float", 2.5f);
    const GLfloat vec2[2] = {1.5f, -1.5f};
    state->getUniformValue("u_vec2")->setVec2(vec2);
    const GLfloat vec3[3] = {1, 2, 3};
    state->getUniformValue("u_vec3")->setVec3(vec3);
    Mat4 matrix;
    matrix.translate(7, 8, 9);
    state->setUniformMat4("u_mat4", matrix);
    // The last argument is the texture unit. Apply binds the texture to unit 3 and sends the
    // number 3, not the texture's name, to the sampler; both are checked below.
    state->setUniformTexture("u_texture", texture, 3);
    program->use();
    glUniform2i(location("u_ivec2"), 4, 5);  // a type no value applies

    state->apply(Mat4());
    EXPECT_EQ(kumo::test::uniformInt(name, location("u_int")), 7);
    EXPECT_THAT(kumo::test::uniformFloats(name, location("u_float"), 1),
                ::testing::ElementsAre(2.5f));
    EXPECT_THAT(kumo::test::uniformFloats(name, location("u_vec2"), 2),
                ::testing::ElementsAre(1.5f, -1.5f));
    EXPECT_THAT(kumo::test::uniformFloats(name, location("u_vec3"), 3),
                ::testing::ElementsAre(1, 2, 3));
    EXPECT_THAT(kumo::test::uniformFloats(name, location("u_mat4"), 16),
                ::testing::ElementsAreArray(matrix.m));
    EXPECT_EQ(kumo::test::uniformInt(name, location("u_texture")), 3);
    EXPECT_EQ(kumo::GL::stateCacheMirror().boundTextures[3], texture);
    // The 4 and 5 written by hand must survive apply, which leaves a uniform of this type alone.
    GLint ivec2[2] = {};
    glGetUniformiv(name, location("u_ivec2"), ivec2);
    EXPECT_EQ(ivec2[0], 4);
    EXPECT_EQ(ivec2[1], 5);

    state->release();
    // The state has given its reference back and the pool's remains.
    EXPECT_EQ(program->getReferenceCount(), 1u);
    kumo::GL::deleteTexture(texture);
}

TEST_F(GLProgramStateTest, CallbacksReplaceValuesAndValuesReplaceCallbacks) {
    GLProgramState* state =
        GLProgramState::getOrCreateWithGLProgramName("ShaderPositionTexture_uColor");
    ASSERT_NE(state, nullptr);
    GLProgram* program = state->getGLProgram();
    int calls = 0;
    // The callback captures locals by reference while the cached state lives on after this
    // function, so it must not be applied once the test has returned. Here the value set further
    // down replaces it.
    state->setUniformCallback("u_color", [&](GLProgram* calledWith, kumo::Uniform* uniform) {
        ++calls;
        EXPECT_EQ(calledWith, program);
        ASSERT_NE(uniform, nullptr);
        EXPECT_EQ(uniform->name, "u_color");
        calledWith->setUniformLocationWith4f(uniform->location, 0.5f, 0.5f, 0.5f, 0.5f);
    });
    state->apply(Mat4());
    state->apply(Mat4());
    // A callback runs on every apply. The check that skips unchanged values does not cover it, so
    // two applies make two calls.
    EXPECT_EQ(calls, 2);
    EXPECT_THAT(uniform4(program, "u_color"), ::testing::ElementsAre(0.5f, 0.5f, 0.5f, 0.5f));

    state->setUniformVec4("u_color", Vec4(1, 0, 0, 1));
    state->apply(Mat4());
    // Setting a value removed the callback, so the count stays at 2 after a third apply.
    EXPECT_EQ(calls, 2);
    EXPECT_THAT(uniform4(program, "u_color"), ::testing::ElementsAre(1, 0, 0, 1));
}

TEST_F(GLProgramStateTest, AttributeCallbacksAreCalledWithTheirRecord) {
    GLProgramState* state =
        GLProgramState::getOrCreateWithGLProgramName("ShaderPositionColor_noMVP");
    ASSERT_NE(state, nullptr);
    std::vector<std::string> called;
    state->setVertexAttribCallback("a_color", [&](kumo::VertexAttrib* attrib) {
        // A failed ASSERT leaves only the callback, not the test, so the checks after apply still
        // run.
        ASSERT_NE(attrib, nullptr);
        called.push_back(attrib->name);
    });
    state->apply(Mat4());
    EXPECT_THAT(called, ::testing::ElementsAre("a_color"));
    // A callback alone is enough to enable the attribute; no pointer was set for it.
    EXPECT_EQ(state->getVertexAttribsFlags(), kumo::GL::VERTEX_ATTRIB_FLAG_COLOR);
    EXPECT_EQ(kumo::GL::stateCacheMirror().enabledVertexAttribs,
              kumo::GL::VERTEX_ATTRIB_FLAG_COLOR);

    // Without the flags only the values are applied.
    kumo::GL::enableVertexAttribs(0);
    state->applyAttributes(false);
    // The callback ran a second time, so passing false skips the enabling but not the values.
    EXPECT_EQ(called.size(), 2u);
    EXPECT_EQ(kumo::GL::stateCacheMirror().enabledVertexAttribs, 0u);
}

TEST_F(GLProgramStateTest, RetainedStatesOutliveTheirCache) {
    kumo::test::OffscreenTarget target;
    GLProgramState* kept = GLProgramState::getOrCreateWithGLProgramName("ShaderPosition_uColor");
    ASSERT_NE(kept, nullptr);
    kept->retain();

    GLProgramStateCache::destroyInstance();
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    GLProgramState* fresh = GLProgramState::getOrCreateWithGLProgramName("ShaderPosition_uColor");
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, kept);
    // Only the state cache was destroyed. The program cache still has the program, so the old and
    // the new state share it.
    EXPECT_EQ(fresh->getGLProgram(), kept->getGLProgram());

    // The old state still draws.
    target.clear(0, 0, 0, 1);
    // Set on the old state alone; the new one shares the program but keeps its own values.
    kept->setUniformVec4("u_color", Vec4(0, 1, 0, 1));
    kept->apply(Mat4());
    kumo::test::drawFullQuad(GLProgram::VERTEX_ATTRIB_POSITION);
    EXPECT_EQ(target.centre(), 0x00FF00FFu);
    kept->release();
}

}  // namespace
