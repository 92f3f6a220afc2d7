/*
 * Runs GLProgram against a live GL context and checks compiling, linking, the attribute and
 * uniform tables, the cache of uniform values and the uniforms the engine fills in. Most tests
 * take a linked program from build() and leave its release to the pool. Those that need to stop
 * between init and link, or need no GL program, use new and release it themselves. Results are
 * mostly read back from GL, so a value the object merely believes it has sent does not pass. The
 * tests of built-in uniforms also depend on the Director singleton, whose matrices or frame count
 * they set up before asking the program to send anything.
 */
#include "kumo/graphics/GLProgram.h"

#include "graphics/ShaderTestSupport.h"
#include "kumo/foundation/Director.h"
#include "kumo/platform/host/Clock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <regex>
#include <string>
#include <vector>

namespace {

using kumo::Director;
using kumo::GLProgram;
using kumo::Mat4;
using ::testing::HasSubstr;

// KM_MVPMatrix is used without a declaration, so this compiles only if GLProgram adds its own
// declarations to the source. It also makes the MVP matrix an active uniform in programs built
// from it.
constexpr const char* kPassThroughVertex = R"(
attribute vec4 a_position;
void main() { gl_Position = KM_MVPMatrix * a_position; }
)";

// Reads no varying and no uniform, so it links with whichever vertex shader it is paired with and
// adds nothing to the uniform tables.
constexpr const char* kWhiteFragment = R"(
void main() { gl_FragColor = vec4(1.0); }
)";

class GLProgramTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test issues GL calls
    // when preparation failed.
    void SetUp() override { ASSERT_TRUE(kumo::test::prepareGL()); }
    // Tests do not release what build() returns. Draining the pool here lets those programs go, so
    // a pointer from build() must not outlive its test.
    void TearDown() override { kumo::test::drainPool(); }

    /// A linked program, kept alive for the test.
    GLProgram* build(const char* vertex, const char* fragment) {
        GLProgram* program = GLProgram::createWithByteArrays(vertex, fragment);
        // ASSERT_NE needs a function returning void, so a failure is only recorded here and null
        // is still returned. Callers therefore repeat the check with ASSERT_NE before using the
        // pointer.
        EXPECT_NE(program, nullptr) << vertex << fragment;
        return program;
    }
};

// --- Compiling and linking ---------------------------------------------------------------

struct BrokenProgramCase {
    // Passed to SCOPED_TRACE, so a failure inside the loop says which row it belongs to.
    const char* what;
    const char* vertex;
    const char* fragment;
    const char* logged;  // what the log line carries besides GL's info log
};

// Each row breaks a single step and keeps the rest sound, so the expected message shows which step
// refused the program.
const BrokenProgramCase kBrokenPrograms[] = {
    {"vertex shader with an undeclared name", "void main() { gl_Position = undeclaredThing; }",
     kWhiteFragment, "Failed to compile vertex shader"},
    {"fragment shader with a type error", kPassThroughVertex,
     "void main() { gl_FragColor = vec3(1.0) + brokenOperand; }",
     "Failed to compile fragment shader"},
    // Compiles, but the fragment stage reads a varying the vertex stage never declares.
    {"stages that do not link", kPassThroughVertex,
     "varying vec4 v_unmatched;\nvoid main() { gl_FragColor = v_unmatched; }",
     "Failed to link program"},
};

// The log goes to stdout, which is captured around each creation so that both the program's own
// message and GL's info log can be searched.
TEST_F(GLProgramTest, BrokenProgramsAreRefusedWithGLsInfoLog) {
    for (const BrokenProgramCase& broken : kBrokenPrograms) {
        SCOPED_TRACE(broken.what);
        ::testing::internal::CaptureStdout();
        GLProgram* program = GLProgram::createWithByteArrays(broken.vertex, broken.fragment);
        // Closes the capture before the expectations run, so their failure messages are not
        // swallowed. GoogleTest allows one stdout capture at a time, so each pass has to end its
        // own.
        const std::string output = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(program, nullptr);
        EXPECT_THAT(output, HasSubstr(broken.logged));
        // Mesa's info log lines name the failure as an "error".
        EXPECT_THAT(output, HasSubstr("error"));
    }
    // A failed compile or link is reported through status queries, not as a GL error, so the error
    // flag should still be clear after all three refusals.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Takes creation apart into its two steps. A shader that does not compile already fails in init,
// while stages that merely disagree with each other pass init and fail in link.
TEST_F(GLProgramTest, InitAndLinkReportTheirOwnFailures) {
    auto* badShader = new GLProgram();
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(badShader->initWithByteArrays(kPassThroughVertex, "void main() { oops }"));
    ::testing::internal::GetCapturedStdout();
    // The reference from new belongs to the test, so it is given back by hand. This also runs the
    // release of an object whose init failed.
    badShader->release();

    auto* badLink = new GLProgram();
    // Must succeed: each stage compiles by itself, and the undeclared v_missing shows up only when
    // the stages are joined.
    ASSERT_TRUE(
        badLink->initWithByteArrays(kPassThroughVertex,
                                    "varying vec2 v_missing;\n"
                                    "void main() { gl_FragColor = vec4(v_missing, 0.0, 1.0); }"));
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(badLink->link());
    ::testing::internal::GetCapturedStdout();
    // a_position would be listed after a successful link, so an empty table shows that a failed
    // link fills in nothing.
    EXPECT_TRUE(badLink->getVertexAttribs().empty());
    EXPECT_TRUE(badLink->getUserUniforms().empty());
    badLink->release();
}

// A null vertex source is accepted by init and skips that stage instead of failing. The test never
// links, as it only looks at what was attached.
TEST_F(GLProgramTest, NullVertexSourceAttachesOnlyTheFragmentShader) {
    auto* program = new GLProgram();
    ASSERT_TRUE(program->initWithByteArrays(nullptr, kWhiteFragment));
    // Starts at a value GL would not report, so a query that writes nothing cannot pass for a
    // count.
    GLint attached = -1;
    glGetProgramiv(program->getProgram(), GL_ATTACHED_SHADERS, &attached);
    EXPECT_EQ(attached, 1);
    GLuint shader = 0;
    GLsizei count = 0;
    // Room for one name is enough, since the count above was 1. The type query then tells which of
    // the two stages it is.
    glGetAttachedShaders(program->getProgram(), 1, &count, &shader);
    GLint type = 0;
    glGetShaderiv(shader, GL_SHADER_TYPE, &type);
    EXPECT_EQ(type, GL_FRAGMENT_SHADER);
    program->release();
}

TEST_F(GLProgramTest, LinkDeletesTheShadersAndReleaseDeletesTheProgram) {
    auto* program = new GLProgram();
    ASSERT_TRUE(program->initWithByteArrays(kPassThroughVertex, kWhiteFragment));
    std::vector<GLuint> shaders(2);
    GLsizei count = 0;
    // The names are taken from GL before link, because afterwards the object reports 0 for both
    // shaders and could no longer say what they were.
    glGetAttachedShaders(program->getProgram(), 2, &count, shaders.data());
    ASSERT_EQ(count, 2);
    ASSERT_TRUE(program->link());
    for (GLuint shader : shaders) {
        GLint flagged = GL_FALSE;
        glGetShaderiv(shader, GL_DELETE_STATUS, &flagged);
        // A shader that is deleted while still attached lives on, flagged, until the program lets
        // go of it. That is why it can still be queried here and answers GL_TRUE.
        EXPECT_EQ(flagged, GL_TRUE);
    }
    // The object must also forget the two names, or a later cleanup could delete shaders that by
    // then belong to someone else.
    EXPECT_THAT(program->getDescription(),
                ::testing::EndsWith("VertexShader = 0, FragmentShader = 0>"));

    // Saved now, as the object is gone after release() and only the GL name is left to ask about.
    const GLuint name = program->getProgram();
    program->use();
    program->release();
    // Deleting the current program only flags it; once no longer current it is gone.
    kumo::GL::useProgram(0);
    EXPECT_EQ(glIsProgram(name), GL_FALSE);
}

TEST_F(GLProgramTest, DescriptionNamesTheObjectsAddressAndGLObjects) {
    auto* program = new GLProgram();
    // Before init no GL object exists, so all three names read 0 and the whole string can be
    // predicted from the address alone.
    EXPECT_EQ(
        program->getDescription(), std::string("<GLProgram = ") + [&] {
            char address[32];
            // %08zX pads with zeros to at least eight digits and lets longer addresses run on. A
            // 64-bit address needs at most 16 digits, so the buffer has room to spare.
            std::snprintf(address, sizeof(address), "%08zX",
                          reinterpret_cast<std::size_t>(program));
            return std::string(address);
        }() + " | Program = 0, VertexShader = 0, FragmentShader = 0>");
    ASSERT_TRUE(program->initWithByteArrays(kPassThroughVertex, kWhiteFragment));
    // Names are chosen by GL, so only their form is checked. The leading [1-9] rules out 0 for all
    // three, which holds between init and link while the shaders still exist. {8,} matches the
    // padded address at either pointer width.
    const std::regex described(
        "<GLProgram = [0-9A-F]{8,} \\| Program = [1-9][0-9]*, VertexShader = [1-9][0-9]*, "
        "FragmentShader = [1-9][0-9]*>");
    EXPECT_TRUE(std::regex_match(program->getDescription(), described))
        << program->getDescription();
    program->release();
}

// --- Attributes and uniform tables -------------------------------------------------------

TEST_F(GLProgramTest, PredefinedAttributesGetTheirFixedLocations) {
    // Declared out of order, and with an attribute of its own, so the linker would choose
    // other places if nothing bound them.
    GLProgram* program = build(R"(
attribute vec3 a_extra;
attribute vec3 a_normal;
attribute vec2 a_texCoord;
attribute vec4 a_color;
attribute vec4 a_position;
varying vec4 v_sum;
void main() {
    v_sum = a_color + vec4(a_texCoord, 0.0, 0.0) + vec4(a_normal + a_extra, 0.0);
    gl_Position = a_position;
}
)",
                               "varying lowp vec4 v_sum;\nvoid main() { gl_FragColor = v_sum; }");
    ASSERT_NE(program, nullptr);

    // Name, location and type expected for one predefined attribute. The locations run 0 to 3 in
    // the reverse of the order in which the shader declares them.
    struct Expected {
        const char* name;
        GLuint index;
        GLenum type;
    };
    for (const Expected& expected :
         {Expected{"a_position", 0, GL_FLOAT_VEC4}, Expected{"a_color", 1, GL_FLOAT_VEC4},
          Expected{"a_texCoord", 2, GL_FLOAT_VEC2}, Expected{"a_normal", 3, GL_FLOAT_VEC3}}) {
        SCOPED_TRACE(expected.name);
        const kumo::VertexAttrib* attrib = program->getVertexAttrib(expected.name);
        ASSERT_NE(attrib, nullptr);
        EXPECT_EQ(attrib->index, expected.index);
        EXPECT_EQ(attrib->type, expected.type);
        // GL's size counts array elements, not components, so a vec4 and a vec2 both report 1.
        EXPECT_EQ(attrib->size, 1);
        EXPECT_EQ(attrib->name, expected.name);
    }
    const kumo::VertexAttrib* extra = program->getVertexAttrib("a_extra");
    ASSERT_NE(extra, nullptr);
    // The attribute without a fixed place keeps whatever location the linker gave it, so the table
    // is compared with GL's own answer and not with a constant.
    EXPECT_EQ(static_cast<GLint>(extra->index),
              glGetAttribLocation(program->getProgram(), "a_extra"));
    // Locations 0 to 3 are taken by the four bound attributes, all of them in use, so this one has
    // to land at 4 or above.
    EXPECT_GT(extra->index, 3u);
    // The four predefined attributes plus a_extra.
    EXPECT_EQ(program->getVertexAttribs().size(), 5u);
    EXPECT_EQ(program->getVertexAttrib("a_missing"), nullptr);
}

TEST_F(GLProgramTest, UserUniformsLeaveOutBuiltInsAndStoreArraysByBareName) {
    GLProgram* program = build(R"(
attribute vec4 a_position;
uniform vec4 u_matrixPalette[180];
uniform float u_scale;
void main() {
    gl_Position = KM_MVPMatrix * a_position * u_scale + u_matrixPalette[int(a_position.z)];
}
)",
                               R"(
uniform float KM_alpha_value;
uniform vec4 u_color;
void main() {
    if (u_color.a <= KM_alpha_value) discard;
    gl_FragColor = u_color * texture2D(KM_Texture0, vec2(0.5)) + KM_Time;
}
)");
    ASSERT_NE(program, nullptr);

    // Counts u_matrixPalette, u_scale and u_color. KM_alpha_value is left out although the shader
    // declares it itself, so a declaration in the user's source does not make a KM_ uniform a user
    // uniform.
    EXPECT_EQ(program->getUserUniforms().size(), 3u);
    // GL lists an active array under its first element, as "u_matrixPalette[0]". The table drops
    // the suffix, so callers look it up as it is written in the shader.
    const kumo::Uniform* palette = program->getUniform("u_matrixPalette");
    ASSERT_NE(palette, nullptr);
    // The shader indexes the palette with a value known only at run time, so the compiler cannot
    // trim the array and all 180 elements stay active.
    EXPECT_EQ(palette->size, 180);
    EXPECT_EQ(palette->type, static_cast<GLenum>(GL_FLOAT_VEC4));
    EXPECT_EQ(palette->location, glGetUniformLocation(program->getProgram(), "u_matrixPalette"));

    const kumo::Uniform* color = program->getUniform("u_color");
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color->size, 1);
    EXPECT_EQ(color->type, static_cast<GLenum>(GL_FLOAT_VEC4));
    ASSERT_NE(program->getUniform("u_scale"), nullptr);
    EXPECT_EQ(program->getUniform("u_scale")->type, static_cast<GLenum>(GL_FLOAT));

    // Set by the engine, found only by asking GL.
    EXPECT_EQ(program->getUniform("KM_alpha_value"), nullptr);
    EXPECT_EQ(program->getUniform("KM_Time"), nullptr);
    EXPECT_GE(program->getUniformLocation("KM_alpha_value"), 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Checks what is already settled when build() returns: the test neither makes the program current
// nor sends a uniform before reading the sampler units and flags.
TEST_F(GLProgramTest, BuiltInLookupsSetFlagsAndSamplerUnits) {
    GLProgram* sampler = build(kPassThroughVertex, R"(
void main() {
    gl_FragColor = texture2D(KM_Texture0, vec2(0.5)) + texture2D(KM_Texture1, vec2(0.5)) +
                   texture2D(KM_Texture2, vec2(0.5)) + texture2D(KM_Texture3, vec2(0.5)) +
                   KM_SinTime;
}
)");
    ASSERT_NE(sampler, nullptr);
    for (int unit = 0; unit < 4; ++unit) {
        // Adding the unit to UNIFORM_SAMPLER0 relies on the four sampler enumerators being
        // consecutive. Unit 2, for instance, must read KM_Texture2 and find 2 in it.
        const GLint location = sampler->getBuiltInUniformLocation(
            static_cast<GLProgram::BuiltInUniform>(GLProgram::UNIFORM_SAMPLER0 + unit));
        ASSERT_GE(location, 0);
        EXPECT_EQ(kumo::test::uniformInt(sampler->getProgram(), location), unit);
    }
    const GLProgram::UniformFlags& flags = sampler->getUniformFlags();
    EXPECT_TRUE(flags.usesMVP);
    EXPECT_TRUE(flags.usesTime);  // KM_SinTime alone counts
    // P and MV stay off even though MVP is used: each flag follows the uniform the shader really
    // reads, not the matrices it is computed from.
    EXPECT_FALSE(flags.usesP);
    EXPECT_FALSE(flags.usesMV);
    EXPECT_FALSE(flags.usesRandom);
    // -1 is also what GL returns for a name it does not know, and the setters ignore negative
    // locations.
    EXPECT_EQ(sampler->getBuiltInUniformLocation(GLProgram::UNIFORM_P_MATRIX), -1);
}

// --- The uniform value cache ---------------------------------------------------------------

// Each setter is proved by writing GL directly between two equal calls: a skipped second call
// leaves the direct value in GL, a call that goes through replaces it.
struct SetterCase {
    // Looked up to get the location both callbacks receive. For the array this is its first
    // element.
    const char* uniform;
    const char* readName;    // the element read back: the last one of an array
    std::size_t components;  // 0: an int
    std::function<void(GLProgram*, GLint, float)> set;  // sends `v` through the cache
    std::function<void(GLint)> setDirectly;             // writes 99 past the cache
};

std::vector<GLfloat> filled(std::size_t count, float v) { return std::vector<GLfloat>(count, v); }

// One row for each setter under test. setDirectly writes to whichever program is current, so the
// program must be in use before a row is run.
const SetterCase kSetters[] = {
    {"u_int", "u_int", 0,
     [](GLProgram* p, GLint l, float v) { p->setUniformLocationWith1i(l, static_cast<GLint>(v)); },
     [](GLint l) { glUniform1i(l, 99); }},
    {"u_float", "u_float", 1,
     [](GLProgram* p, GLint l, float v) { p->setUniformLocationWith1f(l, v); },
     [](GLint l) { glUniform1f(l, 99.0f); }},
    {"u_vec2", "u_vec2", 2,
     [](GLProgram* p, GLint l, float v) { p->setUniformLocationWith2f(l, v, v); },
     [](GLint l) { glUniform2f(l, 99.0f, 99.0f); }},
    {"u_vec3", "u_vec3", 3,
     [](GLProgram* p, GLint l, float v) { p->setUniformLocationWith3f(l, v, v, v); },
     [](GLint l) { glUniform3f(l, 99.0f, 99.0f, 99.0f); }},
    {"u_vec4", "u_vec4", 4,
     [](GLProgram* p, GLint l, float v) { p->setUniformLocationWith4f(l, v, v, v, v); },
     [](GLint l) { glUniform4f(l, 99.0f, 99.0f, 99.0f, 99.0f); }},
    {"u_vec4Array", "u_vec4Array[1]", 4,
     [](GLProgram* p, GLint l, float v) {
         // Eight floats make two vec4s. The temporary vector lives until the call returns, so the
         // pointer is good for the length of the call and no longer.
         p->setUniformLocationWith4fv(l, filled(8, v).data(), 2);
     },
     [](GLint l) { glUniform4fv(l, 2, filled(8, 99.0f).data()); }},
    {"u_mat4", "u_mat4", 16,
     [](GLProgram* p, GLint l, float v) {
         // All sixteen elements are equal, so the row tests caching alone and would not notice a
         // transposed matrix.
         p->setUniformLocationWithMatrix4fv(l, filled(16, v).data(), 1);
     },
     [](GLint l) { glUniformMatrix4fv(l, 1, GL_FALSE, filled(16, 99.0f).data()); }},
};

// Every uniform, and both array elements, feed the colour. One that did not could be optimised
// away, and its location of -1 would stop the test at its ASSERT_GE.
constexpr const char* kEveryTypeFragment = R"(
uniform int u_int;
uniform float u_float;
uniform vec2 u_vec2;
uniform vec3 u_vec3;
uniform vec4 u_vec4;
uniform vec4 u_vec4Array[2];
uniform mat4 u_mat4;
void main() {
    gl_FragColor = vec4(float(u_int) + u_float) + vec4(u_vec2, u_vec3.xy) + vec4(u_vec3, 0.0) +
                   u_vec4 + u_vec4Array[0] + u_vec4Array[1] + u_mat4 * vec4(1.0);
}
)";

// Returns the last component, and for the array the last one of element 1, so a setter that sends
// too little is noticed. Integers come back as floats to let all rows share the same comparisons,
// which is exact for 3, 5 and 99.
float readBack(GLuint program, const SetterCase& setter) {
    const GLint location = glGetUniformLocation(program, setter.readName);
    if (setter.components == 0) {
        return static_cast<float>(kumo::test::uniformInt(program, location));
    }
    return kumo::test::uniformFloats(program, location, setter.components).back();
}

TEST_F(GLProgramTest, AnUnchangedValueIsNotSentTwice) {
    GLProgram* program = build(kPassThroughVertex, kEveryTypeFragment);
    ASSERT_NE(program, nullptr);
    // glUniform calls write to the current program, so the direct writes in the table would go
    // astray without this.
    program->use();
    const GLuint name = program->getProgram();
    for (const SetterCase& setter : kSetters) {
        SCOPED_TRACE(setter.uniform);
        const GLint location = program->getUniformLocation(setter.uniform);
        ASSERT_GE(location, 0);

        setter.set(program, location, 3.0f);
        EXPECT_EQ(readBack(name, setter), 3.0f);

        // From here GL holds 99 while the cache still holds 3. Sending 3 again is skipped and 99
        // stays; sending 5 differs from the cached 3 and goes through.
        setter.setDirectly(location);
        setter.set(program, location, 3.0f);
        EXPECT_EQ(readBack(name, setter), 99.0f) << "an unchanged value was sent";

        setter.set(program, location, 5.0f);
        EXPECT_EQ(readBack(name, setter), 5.0f) << "a changed value was not sent";
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// GL gives -1 for a uniform the shader lacks or does not use, so callers may set such a uniform
// without checking its location first.
TEST_F(GLProgramTest, NegativeLocationsAreIgnoredWithoutAGLCall) {
    GLProgram* program = build(kPassThroughVertex, kWhiteFragment);
    ASSERT_NE(program, nullptr);
    const GLfloat value[4] = {1, 2, 3, 4};
    // The return value says whether the value needs sending. The length is in bytes, here 16 for
    // four floats.
    EXPECT_FALSE(program->updateUniformLocation(-1, value, sizeof(value)));
    EXPECT_FALSE(program->updateUniformLocation(-7, value, sizeof(value)));
    program->setUniformLocationWith4f(-1, 1, 2, 3, 4);
    program->setUniformLocationWithMatrix4fv(-1, Mat4().m, 1);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A location that gets a value of another size compares and copies only what both hold:
// the size change itself counts as a change. AddressSanitizer watches the copies.
TEST_F(GLProgramTest, ValuesOfAnotherSizeAreChangesAndNeverOverRead) {
    // Never initialised, because updateUniformLocation only compares and remembers bytes.
    // Locations 3 and 4 stand for no real uniform.
    auto* program = new GLProgram();
    std::vector<GLfloat> small(4, 1.0f);
    std::vector<GLfloat> large(64, 1.0f);  // starts with the same bytes as `small`

    EXPECT_TRUE(program->updateUniformLocation(3, small.data(), 16));
    EXPECT_FALSE(program->updateUniformLocation(3, small.data(), 16));
    // The first 16 bytes equal the ones already held, so the growth from 16 to 256 bytes is all
    // that makes this a change.
    EXPECT_TRUE(program->updateUniformLocation(3, large.data(), 256));
    EXPECT_FALSE(program->updateUniformLocation(3, large.data(), 256));
    // Element 63, at bytes 252 to 255, so comparing only the first 16 bytes would miss it.
    large.back() = 2.0f;  // a change in the part the first copy never held
    EXPECT_TRUE(program->updateUniformLocation(3, large.data(), 256));
    // Shrinking is a change as well, although these 16 bytes match the start of the 256 held. The
    // next call repeats the same size and bytes, so it is not.
    EXPECT_TRUE(program->updateUniformLocation(3, small.data(), 16));
    EXPECT_FALSE(program->updateUniformLocation(3, small.data(), 16));

    // Locations are cached independently.
    EXPECT_TRUE(program->updateUniformLocation(4, small.data(), 16));
    program->release();
}

// --- Built-in uniforms ---------------------------------------------------------------------

constexpr const char* kAllMatricesVertex = R"(
attribute vec4 a_position;
void main() {
    gl_Position = KM_PMatrix * KM_MVMatrix * a_position + KM_MVPMatrix * a_position +
                  KM_Time + KM_SinTime + KM_CosTime + KM_Random01;
}
)";

// Compares element by element in the order of Mat4's own array, so the matrix must reach GL
// without being transposed. EXPECT_FLOAT_EQ allows a few units in the last place for rounding in
// the product.
void expectMatrix(GLuint program, GLint location, const Mat4& expected) {
    const std::vector<GLfloat> actual = kumo::test::uniformFloats(program, location, 16);
    for (int i = 0; i < 16; ++i) {
        EXPECT_FLOAT_EQ(actual[static_cast<std::size_t>(i)], expected.m[i]) << "element " << i;
    }
}

TEST_F(GLProgramTest, BuiltInMatricesComeFromTheDirectorAndTheModelView) {
    GLProgram* program = build(kAllMatricesVertex, kWhiteFragment);
    ASSERT_NE(program, nullptr);
    const GLProgram::UniformFlags& flags = program->getUniformFlags();
    // The shader uses each group of built-ins, so every matrix has a location to read and none is
    // skipped as unused.
    EXPECT_TRUE(flags.usesP && flags.usesMV && flags.usesMVP && flags.usesTime && flags.usesRandom);

    Director* director = kumo::test::identityDirector();
    Mat4 projection;
    Mat4::createOrthographicOffCenter(0, 640, 0, 1136, -1024, 1024, &projection);
    director->loadMatrix(Director::MatrixStackType::PROJECTION, projection);
    Mat4 modelView;
    modelView.translate(10, 20, 0);
    Mat4 expectedMVP;
    // Projection goes on the left, so a point meets the model-view first. The origin moves to (10,
    // 20, 0), and the projection takes x to 2 * 10 / 640 - 1 = -0.96875. Swapping the factors
    // would give another matrix.
    Mat4::multiply(projection, modelView, &expectedMVP);

    program->use();
    // Only the model-view is handed over; the projection is read from the director's stack. The
    // program has to be current by now, since uniforms go to the current program.
    program->setUniformsForBuiltins(modelView);
    const GLuint name = program->getProgram();
    expectMatrix(name, program->getBuiltInUniformLocation(GLProgram::UNIFORM_P_MATRIX), projection);
    expectMatrix(name, program->getBuiltInUniformLocation(GLProgram::UNIFORM_MV_MATRIX), modelView);
    expectMatrix(name, program->getBuiltInUniformLocation(GLProgram::UNIFORM_MVP_MATRIX),
                 expectedMVP);

    // Without an argument the top of the director's model-view stack is used.
    Mat4 stacked;
    stacked.translate(-5, 7, 0);
    director->loadMatrix(Director::MatrixStackType::MODELVIEW, stacked);
    program->setUniformsForBuiltins();
    expectMatrix(name, program->getBuiltInUniformLocation(GLProgram::UNIFORM_MV_MATRIX), stacked);
    // The director outlives this test, so both stacks go back to identity for whoever uses it
    // next.
    director->loadIdentityMatrix(Director::MatrixStackType::PROJECTION);
    director->loadIdentityMatrix(Director::MatrixStackType::MODELVIEW);
}

TEST_F(GLProgramTest, RandomValuesAreFourDrawsScaledIntoTheUnitInterval) {
    GLProgram* program = build(kAllMatricesVertex, kWhiteFragment);
    ASSERT_NE(program, nullptr);
    kumo::test::identityDirector();
    // The same seed makes std::rand repeat itself. The first run works out the expected numbers,
    // and the second seeding lets the program draw the same four.
    std::srand(1234);
    std::vector<float> expected;
    for (int i = 0; i < 4; ++i) {
        // The divisor is 2 to the power 31, so a draw of 1073741824 becomes 0.5.
        expected.push_back(static_cast<float>(std::rand()) / 2147483648.0f);
    }
    // Nothing that calls std::rand may come between this and setUniformsForBuiltins, or the
    // program would start further along the sequence.
    std::srand(1234);
    program->use();
    program->setUniformsForBuiltins(Mat4());
    const std::vector<GLfloat> random = kumo::test::uniformFloats(
        program->getProgram(), program->getBuiltInUniformLocation(GLProgram::UNIFORM_RANDOM01), 4);
    for (std::size_t i = 0; i < 4; ++i) {
        // Comparing index by index also fixes the order: the first draw goes to x and the fourth
        // to w.
        EXPECT_FLOAT_EQ(random[i], expected[i]) << i;
        EXPECT_GE(random[i], 0.0f);
        EXPECT_LT(random[i], 1.0f);
    }
}

// Time is the director's frame count times its frame interval.
TEST_F(GLProgramTest, TimeValuesFollowTheDirectorsFrames) {
    // A director left by an earlier test would bring its own frame count, so it is shut down
    // first. end() needs one more mainLoop() to take effect, hence the pair of calls.
    if (Director* existing = Director::getInstanceIfCreated()) {
        existing->end();
        existing->mainLoop();
    }
    // Installed before the director is created, so that none of its ticks see real time.
    host::VirtualClockScope clock{1'700'000'000'000'000'000};
    Director* director = Director::getInstance();
    director->setAnimationInterval(1.0 / 60.0);
    director->startAnimation();
    director->mainLoop();  // the first tick has no time and draws nothing
    for (int frame = 0; frame < 120; ++frame) {
        clock.clock().advanceFraction(1, 60);
        director->mainLoop();
    }
    // 121 calls to mainLoop() give 120 frames, as the first tick does not count. The values below
    // rest on this number, so a mismatch ends the test here.
    ASSERT_EQ(director->getTotalFrames(), 120u);

    GLProgram* program = build(kAllMatricesVertex, kWhiteFragment);
    ASSERT_NE(program, nullptr);
    program->use();
    program->setUniformsForBuiltins(Mat4());
    const GLuint name = program->getProgram();
    const auto read = [&](GLProgram::BuiltInUniform which) {
        return kumo::test::uniformFloats(name, program->getBuiltInUniformLocation(which), 4);
    };
    // 120 frames at 1/60 of a second each.
    const float t = 2.0f;
    // With t = 2 this is 0.2, 2, 4 and 8. The tolerance covers the rounding of 1/60.
    EXPECT_THAT(read(GLProgram::UNIFORM_TIME),
                ::testing::Pointwise(::testing::FloatNear(1e-5f),
                                     std::vector<float>{t / 10, t, t * 2, t * 4}));
    // Only the last component is a sine, about 0.909; the first three are plain fractions of the
    // time: 0.25, 0.5 and 1.
    EXPECT_THAT(read(GLProgram::UNIFORM_SIN_TIME),
                ::testing::Pointwise(::testing::FloatNear(1e-5f),
                                     std::vector<float>{t / 8, t / 4, t / 2, std::sin(t)}));
    // The same three fractions as for the sine, followed by cos(2), about -0.416.
    EXPECT_THAT(read(GLProgram::UNIFORM_COS_TIME),
                ::testing::Pointwise(::testing::FloatNear(1e-5f),
                                     std::vector<float>{t / 8, t / 4, t / 2, std::cos(t)}));

    // Shuts the director down while the virtual clock is still in place, so later tests do not
    // inherit its 120 frames.
    director->end();
    director->mainLoop();
}

}  // namespace
